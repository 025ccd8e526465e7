// The shared command-line scan: every form an option may take, the misuses,
// and a restart for each command line read in one process.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/command_options.h"

namespace {

enum { verbose, output, level, quiet };

const std::vector<OptionSpec> options = {
    {"verbose", 'v', false, verbose},
    {"output", 'o', true, output, "a folder"},
    {"level", 0, true, level},
    {nullptr, 'q', false, quiet},
};

// The scan written out: "-v" for an option without a value, "-o=x" for one
// with, "x" for an operand, "!problem" last when there is one.
std::string scanned(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"prog"};
    argv.insert(argv.end(), args);
    const ArgScan scan = scan_arguments(int(argv.size()), argv.data(), options);
    std::string out;
    for (const ArgItem& item : scan.items) {
        if (!out.empty()) out += " ";
        if (!item.option) out += item.value;
        else out += item.spelled + (item.option->takes_value ? "=" + item.value : "");
    }
    if (!scan.problem.empty()) out += (out.empty() ? "!" : " !") + scan.problem;
    return out;
}

}  // namespace

TEST(CommandOptions, ReadsEveryFormInOrder) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* want;
    };
    const Case cases[] = {
        {{}, ""},
        // Short options combine; a value ends the cluster or follows it.
        {{"-vq"}, "-v -q"},
        {{"-vo", "out"}, "-v -o=out"},
        {{"-vodir"}, "-v -o=dir"},
        {{"-o", "-v"}, "-o=-v"},  // a value may begin with '-'
        // Long values after "=" or as the next argument, empty ones too.
        {{"--output=a=b"}, "--output=a=b"},
        {{"--output", "x"}, "--output=x"},
        {{"--level="}, "--level="},
        // Operands keep their place among the options.
        {{"a", "-v", "b"}, "a -v b"},
        {{"-", ""}, "- "},
        // "--" ends the options; a second "--" is an operand.
        {{"-v", "--", "-q", "--", "--level"}, "-v -q -- --level"},
        {{"--"}, ""},
        // Misuse: the scan stops at the first, keeping what came before.
        {{"-v", "-x", "-q"}, "-v !unknown option '-x'"},
        {{"-vx"}, "-v !unknown option '-x'"},
        {{"--bogus=1"}, "!unknown option '--bogus=1'"},
        // No abbreviations, whatever follows them.
        {{"--verb"}, "!unknown option '--verb'"},
        {{"--verb=1"}, "!unknown option '--verb=1'"},
        {{"--lev"}, "!unknown option '--lev'"},
        {{"--verbose=yes"}, "!--verbose takes no value"},
        {{"a", "-o"}, "a !-o needs a folder"},
        {{"--output"}, "!--output needs a folder"},
        {{"--level"}, "!--level needs a value"},
        {{"--\x1b[2J"}, "!unknown option '--?[2J'"},
        {{"-v\x1b"}, "-v !unknown option '-?'"},
        {{"-é"}, "!unknown option '-é'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.args) shown += std::string("'") + a + "' ";
        EXPECT_EQ(scanned(c.args), c.want) << shown;
    }
}
