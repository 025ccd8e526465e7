#include "app/shell.h"

int main() { return main_loop(); }
