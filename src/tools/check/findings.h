// findings.h — what the checker reports: one problem at one place, as a line
// in the compiler format editors understand, or as JSON for editor plugins.
#pragma once

#include <string>
#include <vector>

// A note tells of something the player does that the author may not expect;
// it never fails a run, --strict or not.
enum class Severity { note, warning, error };

struct Finding {
    std::string file;  // relative to the game folder, e.g. "data/000_0002.txt"
    int line = 0;      // from 1; 0 for a finding about a whole file
    int column = 0;    // from 1, in cells (characters)
    Severity severity = Severity::error;
    std::string code;     // short stable name, e.g. "missing-file"
    std::string message;  // UTF-8
};

// Sorted by file in the order given, then by line and column; the order of
// findings at the same place is kept.
void sort_findings(std::vector<Finding>& findings, const std::vector<std::string>& file_order);

int count_of(const std::vector<Finding>& findings, Severity severity);

// "PREFIXfile:line:column: error: message" (without line and column for a
// finding about a whole file). prefix is the game folder as the user named
// it, with its slash, so that the path leads from where the tool was run.
// Control bytes and bytes that are not UTF-8 in the path are escaped
// ("\n", "\x1B"), so a file's name can never pass for another line or steer
// the terminal.
std::string format_finding(const Finding& finding, const std::string& prefix);
// A JSON array of objects with file, line, column, severity, code and
// message, one object a line. Always valid UTF-8: a byte that is not UTF-8
// becomes U+FFFD.
std::string findings_json(const std::vector<Finding>& findings, const std::string& prefix);
// A JSON string literal of text, quotes included.
std::string json_string(const std::string& text);
// text with its control bytes (C0, DEL and the C1 controls) and its bytes that
// are not UTF-8 written as escapes: "\n", "\t", "\r", "\xNN".
std::string printable_path(const std::string& text);
