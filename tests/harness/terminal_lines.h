// terminal_lines.h — what the program's terminal reports (app/reports.h)
// wrote while one of these lived, read back instead of going to stderr.
#pragma once

#include <cstdio>
#include <string>

#include "app/reports.h"

class TerminalLines {
public:
    TerminalLines() : file_(std::tmpfile()) { set_report_stream(file_); }
    ~TerminalLines() {
        set_report_stream(nullptr);
        std::fclose(file_);
    }
    TerminalLines(const TerminalLines&) = delete;
    TerminalLines& operator=(const TerminalLines&) = delete;

    // Everything written so far; the next call starts from nothing again.
    std::string take() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        for (int c; (c = std::fgetc(file_)) != EOF;) out += char(c);
        std::fclose(file_);
        file_ = std::tmpfile();
        set_report_stream(file_);
        return out;
    }

private:
    std::FILE* file_;
};
