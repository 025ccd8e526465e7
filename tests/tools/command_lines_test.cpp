// The author tools' command lines: the forms every program of the house
// reads alike, and the misuses that end a tool with status 2 and one line
// naming the problem before the usage line. None of these reaches a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/check/check.h"
#include "tools/convert/convert.h"
#include "tools/proof/proof.h"

namespace {

using Command = int (*)(int, char**);

// What one command left behind: its return value and the full text of each stream, kept apart so a
// test can also demand that the other stream stayed empty.
struct ToolRun {
    int status;
    std::string out, err;
};

// Calls the command as a plain function inside the test process, with both streams captured around
// the call. The arguments come by value because the list is changed and its strings are lent out
// as writable memory.
ToolRun run(const char* name, Command command, std::vector<std::string> args) {
    // The name takes the place of argv[0]. It must go in before the pointers are gathered, since
    // an insertion moves the strings and would leave earlier pointers dangling.
    args.insert(args.begin(), name);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ToolRun r;
    r.status = command(int(argv.size()), argv.data());
    r.out = ::testing::internal::GetCapturedStdout();
    r.err = ::testing::internal::GetCapturedStderr();
    return r;
}

TEST(ToolCommandLines, HelpAndMisuse) {
    struct Case {
        const char* tool;
        Command command;
        std::vector<std::string> args;
        const char* problem;  // nullptr: the help on stdout, status 0
    };
    // Arguments count from left to right, and the first help or misuse met decides: '--help'
    // before '--bogus' gives the help, after it the error. Letters in one cluster follow the same
    // rule, so '-hx' is help while '-fh' stops at 'f'. After '--' even '-h' is a file name.
    const Case cases[] = {
        {"velmora-check", check_command, {"-h"}, nullptr},
        {"velmora-check", check_command, {"--json", "--help", "--bogus"}, nullptr},
        {"velmora-check", check_command, {"--bogus", "--help"}, "unknown option '--bogus'"},
        {"velmora-check", check_command, {"-hx"}, nullptr},
        {"velmora-check", check_command, {"-x"}, "unknown option '-x'"},
        {"velmora-check", check_command, {"--str"}, "unknown option '--str'"},
        {"velmora-check", check_command, {"--json=yes"}, "--json takes no value"},
        {"velmora-check", check_command, {"a", "--", "b"}, "one game folder only"},
        {"velmora-proof", proof_command, {"-o"}, "-o needs a folder"},
        {"velmora-proof", proof_command, {"--output"}, "--output needs a folder"},
        {"velmora-proof", proof_command, {"--output="}, "--output needs a folder"},
        {"velmora-proof", proof_command, {"-oout", "-h"}, nullptr},
        {"velmora-proof", proof_command, {"--output=out", "--scale", "0.5", "--help"}, nullptr},
        {"velmora-proof", proof_command, {"--scale=2"}, "--scale takes a number above 0 and at most 1"},
        {"velmora-proof", proof_command, {"--max-pages"}, "--max-pages needs a number"},
        {"velmora-proof", proof_command, {"--frames=1"}, "--frames takes no value"},
        {"velmora-proof", proof_command, {"--typesetting"}, "--typesetting needs exact or jlreq"},
        {"velmora-proof", proof_command, {"--typesetting=JLREQ"}, "--typesetting takes exact or jlreq"},
        {"velmora-proof", proof_command, {"-ho"}, nullptr},  // the help comes before -o's missing value
        {"velmora-proof", proof_command, {"-fh"}, "unknown option '-f'"},
        {"velmora-convert", convert_command, {"a.txt", "--help"}, nullptr},
        {"velmora-convert", convert_command, {"a.txt"}, "needs IN.txt and OUT.txt"},
        {"velmora-convert", convert_command, {"--", "-h"}, "needs IN.txt and OUT.txt"},
        {"velmora-convert", convert_command, {"a", "b", "c"}, "one IN.txt and one OUT.txt only"},
        {"velmora-convert", convert_command, {"-v", "a", "b"}, "unknown option '-v'"},
    };
    for (const Case& c : cases) {
        std::string shown = c.tool;
        // Quotes keep the argument borders visible in a failure's trace: velmora-check 'a' '--'
        // 'b'.
        for (const std::string& a : c.args) shown += " '" + a + "'";
        SCOPED_TRACE(shown);
        const ToolRun r = run(c.tool, c.command, c.args);
        const std::string usage = std::string("usage: ") + c.tool;
        if (!c.problem) {
            EXPECT_EQ(r.status, 0);
            // Searching backwards from position 0 can match only at the very start, so text before
            // the usage gives npos and fails.
            EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const size_t first_end = r.err.find('\n');
        // Fatal, unlike the other checks: without a line end, first_end + 1 would wrap round to 0
        // and the checks below would look at the wrong text.
        ASSERT_NE(first_end, std::string::npos) << r.err;
        // For '-x' this line is "velmora-check: unknown option '-x'", 34 characters, so the usage
        // must begin at index 35.
        EXPECT_EQ(r.err.substr(0, first_end), std::string(c.tool) + ": " + c.problem);
        // Then the usage line, and nothing more.
        EXPECT_EQ(r.err.find(usage, first_end + 1), first_end + 1) << r.err;
        // The next line end must be the last character, which rules out both a third line and an
        // unfinished second one.
        EXPECT_EQ(r.err.find('\n', first_end + 1), r.err.size() - 1) << r.err;
    }
}

}  // namespace
