#include "text/ruby.h"

void draw_ruby(int, int) {}
