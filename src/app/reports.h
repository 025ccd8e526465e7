// reports.h — one line on the terminal for every report the screen shows, so
// an author running the player from a terminal sees which file was missing.
// Nothing else is written in a normal run.
#pragma once

#include <cstdio>

// "velmora: missing file data/bg_sky01.jpg" — beside "ファイルがありません…".
void report_missing_file(const char* path);
// "velmora: cannot open the script data/000_0002.txt" — beside "ファイルオープン失敗".
void report_script_open_failed(const char* path);
// "velmora: " (the name kit_program_name gives) and the formatted text as one
// line: control bytes (a newline in a file name, say) become '?', and the line
// ends in one newline.
void report_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the lines go: stderr, or a stream a test reads back (null: stderr).
void set_report_stream(std::FILE* stream);
