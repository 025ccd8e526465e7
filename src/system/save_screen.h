// save_screen.h — choosing a slot to save into or to empty.
#pragma once

void open_save_screen();
