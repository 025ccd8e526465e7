// reports.cpp — the terminal's copy of the screen's reports.
#include "app/reports.h"

#include <cstdarg>

#include "platform/kit.h"

namespace {

// Every report goes through report_line, which formats it, replaces control bytes and writes it to
// this stream or stderr. The other report functions only choose the wording and shorten paths with
// kit_shown_path. The stream is borrowed: nothing here closes it, so it must stay open while set.
std::FILE* report_stream = nullptr;  // null: stderr

constexpr int line_capacity = 4096;

}  // namespace

void set_report_stream(std::FILE* stream) { report_stream = stream; }

void report_line(const char* format, ...) {
    char text[line_capacity];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 4095 bytes plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Runs after formatting, so bytes brought in by the arguments are covered too. Bytes from 0x80
    // up pass, which keeps UTF-8 names whole.
    for (char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) *p = '?';
    }
    std::FILE* out = report_stream ? report_stream : stderr;
    std::fprintf(out, "%s: %s\n", kit_program_name(), text);
    std::fflush(out);
}

void report_missing_file(const char* path) {
    const KitShownPath shown = kit_shown_path(path);
    switch (kit_file_problem(path)) {
        case KIT_FILE_NOT_REGULAR: report_line("%s: not a regular file", shown.text); break;
        case KIT_FILE_UNREADABLE: report_line("%s: not readable", shown.text); break;
        default: report_line("missing file %s", shown.text); break;
    }
}

void report_script_open_failed(const char* path) {
    report_line("cannot open the script %s", kit_shown_path(path).text);
}

void report_refused_path(const char* file, int line, const char* path, const char* why) {
    report_line("%s line %d: refused the path %s (%s)", file ? file : "", line, kit_shown_path(path ? path : "").text,
                why ? why : "");
}
