// velmora-convert: UTF-8 with any line ends to Shift-JIS with CR LF; every
// character Shift-JIS cannot hold refused with its line and column, and the
// output file written whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/scenario.h"
#include "harness/shift_jis.h"
#include "tools/convert/convert.h"

namespace {

struct Good {
    const char* name;
    std::string utf8;
    std::string expected;  // Shift-JIS
};

TEST(Convert, LineEndsBecomeCrLf) {
    const std::vector<Good> cases = {
        {"LF", "あ\nい\n", sjis("あ\r\nい\r\n")},
        {"CR LF stays one line end", "あ\r\nい", sjis("あ\r\nい")},
        {"a lone CR ends a line too", "あ\rい\r\r\n", sjis("あ\r\nい\r\n\r\n")},
        {"the byte order mark is dropped", "\xEF\xBB\xBF[bg_sky01.jpg]■", sjis("[bg_sky01.jpg]■")},
        {"half-width katakana and the marks", "ｶﾀﾝ{しお}潮▲●★■", sjis("ｶﾀﾝ{しお}潮▲●★■")},
        {"the wave dash of other systems", "〜", "\x81\x60"},
        {"empty", "", ""},
    };
    for (const Good& c : cases) {
        const Converted out = convert_script(c.utf8);
        EXPECT_TRUE(out.problems.empty()) << c.name;
        EXPECT_EQ(out.bytes, c.expected) << c.name;
    }
}

// "line:column count message" for each problem.
std::vector<std::string> brief(const Converted& out) {
    std::vector<std::string> lines;
    for (const ConvertProblem& p : out.problems)
        lines.push_back(std::to_string(p.line) + ":" + std::to_string(p.column) + " " + std::to_string(p.count) +
                        " " + p.message);
    return lines;
}

TEST(Convert, EachLineWithProblemsIsRefusedAtItsFirstWithTheirCount) {
    const Converted out = convert_script("漢字€\n[x]\xFF€\xFF\xFE\r\nok\r\xF0\x9F\x8E\xB5");
    EXPECT_EQ(brief(out), (std::vector<std::string>{
                              "1:3 1 '€' (U+20AC) has no Shift-JIS form",  // columns count characters, not bytes
                              "2:4 4 byte 0xFF is not UTF-8",
                              "4:1 1 '\xF0\x9F\x8E\xB5' (U+1F3B5) has no Shift-JIS form",
                          }));
    EXPECT_EQ(out.problem_lines, 3);
    EXPECT_TRUE(out.bytes.empty());
}

TEST(Convert, MegabytesOfBytesThatAreNotUtf8GiveOneProblemALine) {
    // Whole lines of garbage, a run of it after text, and garbage mixed with
    // characters Shift-JIS lacks: each line one problem, counted through.
    const std::string garbage(3 << 20, '\xFF');
    std::string mixed;
    for (int i = 0; i < 100000; ++i) mixed += "\x80€";
    const Converted out = convert_script(garbage + "\n" + "あい" + garbage + "\n" + mixed + "\nok");
    EXPECT_EQ(brief(out), (std::vector<std::string>{
                              "1:1 3145728 byte 0xFF is not UTF-8",
                              "2:3 3145728 byte 0xFF is not UTF-8",
                              "3:1 200000 byte 0x80 is not UTF-8",
                          }));

    // Past the lines listed, the rest are only counted.
    std::string many;
    for (size_t i = 0; i < listed_problem_lines + 500; ++i) many += "\xFE\n";
    const Converted counted = convert_script(many);
    EXPECT_EQ(counted.problems.size(), listed_problem_lines);
    EXPECT_EQ(counted.problem_lines, int64_t(listed_problem_lines) + 500);
}

// The command line in a scratch folder.
int run_convert(std::vector<std::string> args, std::string* errors = nullptr) {
    args.insert(args.begin(), "velmora-convert");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    const int status = convert_command(int(argv.size()), argv.data());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (errors) *errors = printed;
    return status;
}

size_t files_in(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(ConvertCommand, WritesWholeOrNotAtAll) {
    Scenario s;
    s.write("story.txt", "あ\nい");
    s.write("out.txt", "old");
    EXPECT_EQ(run_convert({"story.txt", "out.txt"}), 0);
    EXPECT_EQ(s.read("out.txt"), sjis("あ\r\nい"));

    s.write("bad.txt", "あ\nい€");
    std::string errors;
    EXPECT_EQ(run_convert({"bad.txt", "out.txt"}, &errors), 1);
    EXPECT_EQ(errors, "bad.txt:2:2: error: '€' (U+20AC) has no Shift-JIS form\nvelmora-convert: out.txt not written\n");
    EXPECT_EQ(s.read("out.txt"), sjis("あ\r\nい"));  // the earlier output stands

    // A folder that cannot be written: nothing written, no temporary left.
    std::filesystem::create_directories(s.dir() / "data");
    EXPECT_EQ(run_convert({"story.txt", "data/missing/out.txt"}), 1);
    EXPECT_EQ(run_convert({"no-such.txt", "out2.txt"}), 1);
    EXPECT_FALSE(std::filesystem::exists(s.dir() / "out2.txt"));
    EXPECT_EQ(files_in(s.dir()), 4u);  // data/, story.txt, out.txt, bad.txt

    EXPECT_EQ(run_convert({"story.txt"}), 2);
    EXPECT_EQ(run_convert({}), 2);
}

TEST(ConvertCommand, ReadsOnlyRegularFilesAndNoneTooLarge) {
    Scenario s;
    ASSERT_EQ(mkfifo((s.dir() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(s.dir() / "folder");
    s.write("huge.txt", "");
    std::filesystem::resize_file(s.dir() / "huge.txt", uintmax_t(convert_input_limit) + 1);  // sparse
    s.write("edge.txt", "");
    std::filesystem::resize_file(s.dir() / "edge.txt", uintmax_t(convert_input_limit));
    struct Case {
        std::string in, error;
    };
    const std::vector<Case> cases = {
        {"fifo", "velmora-convert: fifo is not a regular file\n"},  // would wait for a writer for ever
        {"folder", "velmora-convert: folder is not a regular file\n"},
        {"/dev/zero", "velmora-convert: /dev/zero is not a regular file\n"},  // never ends
        {"huge.txt", "velmora-convert: huge.txt is 16777217 bytes, over the 16 MB this tool reads (the player "
                     "reads at most 200,000 bytes of a script)\n"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(run_convert({c.in, "out.txt"}, &errors), 1) << c.in;
        EXPECT_EQ(errors, c.error) << c.in;
    }
    EXPECT_FALSE(std::filesystem::exists(s.dir() / "out.txt"));

    // Just at the limit the file is read: its NUL bytes are text.
    EXPECT_EQ(run_convert({"edge.txt", "out.txt"}), 0);
    EXPECT_EQ(std::filesystem::file_size(s.dir() / "out.txt"), uintmax_t(convert_input_limit));
}

}  // namespace
