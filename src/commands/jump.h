// jump.h — continuing the story in another script file.
#pragma once

// Loads the script at path from cell 1 and asks the page loop to begin it
// again; when it cannot be opened, reports that and changes nothing else.
void jump_to_script(const char* path);
// "ファイルオープン失敗" at (0, 30) in white on the current draw target, and
// the script's path on the terminal.
void report_open_failure(const char* path);
