// reports.h — one line on the terminal for every report the screen shows, so
// an author running the player from a terminal sees which file was missing,
// and one for a path in a save file that the player refused to open (the
// screen only shows the slot as NO DATA). Nothing else is written in a
// normal run.
#pragma once

#include <cstdio>

// "velmora: missing file data/bg_sky01.jpg" — beside "ファイルがありません…";
// for a path that is there but cannot be read, what it is instead
// ("velmora: data/se_door.wav: not a regular file" for a FIFO, a folder, a
// device). Paths are cut as kit_shown_path cuts them.
void report_missing_file(const char* path);
// "velmora: cannot open the script data/000_0002.txt" — beside "ファイルオープン失敗".
void report_script_open_failed(const char* path);
// "velmora: save_01.txt line 4: refused the path /etc/passwd (absolute)" — a
// path read from a file that the player will not open; the slot shows NO DATA.
void report_refused_path(const char* file, int line, const char* path, const char* why);
// "velmora: " (the name kit_program_name gives) and the formatted text as one
// line: control bytes (a newline in a file name, say) become '?', and the line
// ends in one newline.
void report_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the lines go: stderr, or a stream a test reads back (null: stderr).
void set_report_stream(std::FILE* stream);
