// velmora-convert IN.txt OUT.txt: an author's UTF-8 script (LF or CR LF) to
// the player's Shift-JIS with CR LF; refuses, with line and column, every
// character Shift-JIS cannot hold, and then writes nothing.
#include <cstdio>
#include <string>

#include "tools/convert/convert.h"

int convert_command(int argc, char** argv) {
    const char usage[] =
        "usage: velmora-convert IN.txt OUT.txt\n"
        "Converts a UTF-8 script (LF or CR LF lines) to Shift-JIS with CR LF lines.\n";
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    return convert_file(argv[1], argv[2], stderr);
}
