// convert.h — an author's UTF-8 script turned into the player's Shift-JIS
// (code page 932) with CR LF line ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A script the player can use is at most 200,000 bytes; an input this much
// larger is no script, and is refused before anything is read.
constexpr int64_t convert_input_limit = int64_t(16) << 20;
// Lines with problems listed one by one; the rest are only counted, so that
// a long file of garbage neither floods the terminal nor fills the memory.
constexpr size_t listed_problem_lines = 1000;

// The first problem of one line.
struct ConvertProblem {
    int line = 0, column = 0;  // from 1; the column counts characters
    std::string message;       // UTF-8
    int64_t count = 1;         // problems on the line, this one included
};

struct Converted {
    std::string bytes;                     // the Shift-JIS script, when problem_lines is 0
    std::vector<ConvertProblem> problems;  // one per line with any, the first listed_problem_lines of them
    int64_t problem_lines = 0;             // lines with a problem, listed or not
};

// LF, CR LF and a lone CR all end a line and become CR LF; a UTF-8 byte order
// mark at the start is dropped. Bytes that are not UTF-8, and characters
// Shift-JIS cannot hold, are problems: each line with any gives one, at its
// first, with the count of the line's problems (and nothing is converted
// then). Takes time in proportion to the text, whatever it holds.
Converted convert_script(const std::string& utf8);

// How reading an input file went.
enum class InputRead {
    read,         // the whole file is in the string
    failed,       // it cannot be opened or read (errno tells why)
    not_regular,  // a folder, a FIFO, a device: nothing is read from it
    too_large,    // over convert_input_limit: nothing is read
};

// Reads the file at path whole, without blocking on a FIFO or a device and
// never more than convert_input_limit bytes. size receives the file's size
// on disk when it could be measured.
InputRead read_input(const std::string& path, std::string& out, int64_t& size);

// Converts the file at in_path and writes out_path whole or not at all (a
// temporary beside it, renamed over it). Problems are printed to err as
// "in_path:line:column: error: ...". 0 when written, 1 when refused or when
// a file cannot be read or written.
int convert_file(const std::string& in_path, const std::string& out_path, std::FILE* err);

// The command line of velmora-convert (its main): IN.txt OUT.txt. 0 when
// written, 1 when refused or a file could not be read or written, 2 for a
// usage problem.
int convert_command(int argc, char** argv);
