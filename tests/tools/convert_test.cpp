// velmora-convert: UTF-8 with any line ends to Shift-JIS with CR LF; every
// character Shift-JIS cannot hold refused with its line and column, and the
// output file written whole or not at all.
#include <gtest/gtest.h>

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

TEST(Convert, EveryCharacterShiftJisCannotHoldIsRefusedWhereItStands) {
    const Converted out = convert_script("漢字€\n[x]\xFF€\r\nok\r\xF0\x9F\x8E\xB5");
    ASSERT_EQ(out.problems.size(), 4u);
    const std::vector<std::string> expected = {
        "1:3 '€' (U+20AC) has no Shift-JIS form",  // columns count characters, not bytes
        "2:4 byte 0xFF is not UTF-8",
        "2:5 '€' (U+20AC) has no Shift-JIS form",
        "4:1 '\xF0\x9F\x8E\xB5' (U+1F3B5) has no Shift-JIS form",
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const ConvertProblem& p = out.problems[i];
        EXPECT_EQ(std::to_string(p.line) + ":" + std::to_string(p.column) + " " + p.message, expected[i]);
    }
    EXPECT_TRUE(out.bytes.empty());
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

}  // namespace
