// convert.h — an author's UTF-8 script turned into the player's Shift-JIS
// (code page 932) with CR LF line ends.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct ConvertProblem {
    int line = 0, column = 0;  // from 1; the column counts characters
    std::string message;       // UTF-8
};

struct Converted {
    std::string bytes;                     // the Shift-JIS script, when problems is empty
    std::vector<ConvertProblem> problems;  // every character that cannot be converted
};

// LF, CR LF and a lone CR all end a line and become CR LF; a UTF-8 byte order
// mark at the start is dropped. Bytes that are not UTF-8, and characters
// Shift-JIS cannot hold, are problems (all of them are listed, and nothing
// is converted then).
Converted convert_script(const std::string& utf8);

// Converts the file at in_path and writes out_path whole or not at all (a
// temporary beside it, renamed over it). Problems are printed to err as
// "in_path:line:column: error: ...". 0 when written, 1 when refused or when
// a file cannot be read or written.
int convert_file(const std::string& in_path, const std::string& out_path, std::FILE* err);

// The command line of velmora-convert (its main): IN.txt OUT.txt. 0 when
// written, 1 when refused or a file could not be read or written, 2 for a
// usage problem.
int convert_command(int argc, char** argv);
