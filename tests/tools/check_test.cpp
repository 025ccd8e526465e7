// velmora-check: each finding from a small game that holds that mistake, the
// compiler-format line, the JSON form and the exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/check/check.h"
#include "tools/game_fixture.h"

namespace {

// "file:line:column: severity code" for each finding: where and what, with
// the message left to the tests that read it.
std::vector<std::string> brief(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const Finding& f : findings) {
        std::string line = f.file + ":";
        if (f.line > 0) line += std::to_string(f.line) + ":" + std::to_string(f.column) + ":";
        const char* severity = f.severity == Severity::error     ? "error "
                               : f.severity == Severity::warning ? "warning "
                                                                 : "note ";
        out.push_back(line + " " + severity + f.code);
    }
    return out;
}

const std::string first = "data/000_0001.txt";

struct ScriptCase {
    const char* name;
    std::string script;  // data/000_0001.txt
    std::vector<std::string> expected;
    std::string second = "";  // data/000_0002.txt, when the case has it
};

class CheckScript : public ::testing::TestWithParam<ScriptCase> {};

// Each case runs in a game that also holds an undecodable picture, an undecodable sound and a
// 640x480 picture. The clean case expects no findings, so a picture or sound that no command names
// must not be reported; a case that names one gets the finding.
TEST_P(CheckScript, FindsWhatThePlayerWouldMeet) {
    GameFixture game;
    game.write(first, GetParam().script);
    game.write("data/bg_broke.jpg", "not a picture");
    game.write("data/se_broke.wav", "RIFF....WAVEnot a sound");
    game.write_picture("data/bg_small.jpg", 640, 480);
    // Written only for a case that jumps to it; in the others it would add an unreached-script
    // warning.
    if (!GetParam().second.empty()) game.write("data/000_0002.txt", GetParam().second);
    EXPECT_EQ(brief(check_game()), GetParam().expected) << GetParam().name;
}

// Stands in front of the expected positions; for a whole-file finding the text goes on with a
// space, as in d + " error utf8-script". It is built from first, which therefore has to be
// declared above it.
const std::string d = first + ":";

// Columns count cells from 1, not bytes: an LF right after あ is at 1:2 though it is the third
// byte, and 0x82 with the CR after it is one cell, which leaves the LF alone at 1:2. A command
// takes one cell per character, so after the 14 of [bg_broke.jpg] the next starts at 1:15.
// Literals with a NUL carry their length, or they would end there. The lambda names cases by index
// because the readable names hold spaces and commas, which googletest does not accept in a test
// name.
INSTANTIATE_TEST_SUITE_P(
    Findings, CheckScript,
    ::testing::Values(
        ScriptCase{"clean", sjis("あ{しお}潮[bg_sky01.jpg][se_bell1.wav][frame_on.com]\r\n★●▲■\r\n"), {}},
        // Bytes.
        ScriptCase{"lead byte without a valid trail, which swallows the CR",
                   std::string("\x82\r\n", 3) + sjis("■"),
                   {d + "1:1: error sjis-bad-trail", d + "1:2: error lone-lf"}},
        ScriptCase{"lead byte at the end of the file", sjis("あ") + "\x82",
                   {d + "1:2: error sjis-cut-at-end", d + "1:3: warning no-end-mark"}},
        ScriptCase{"bytes the loader takes as odd cells", "\x80\xA0\xFD" + sjis("ｱ■"),
                   {d + "1:1: error sjis-odd-byte", d + "1:2: error sjis-odd-byte", d + "1:3: error sjis-odd-byte"}},
        ScriptCase{"a code without a character", "\x85\x40" + sjis("■"), {d + "1:1: warning sjis-undefined"}},
        ScriptCase{"a tab", "a\tb" + sjis("■"), {d + "1:2: warning control-byte"}},
        // Line ends: an LF alone also ends the line, as the editor shows it.
        ScriptCase{"LF without CR", sjis("あ\nい\r\n■"), {d + "1:2: error lone-lf"}},
        ScriptCase{"CR without LF", "a\rb" + sjis("■"), {d + "1:2: error lone-cr"}},
        ScriptCase{"CR at the end of the file", "a\r", {d + "1:2: error lone-cr", d + "1:3: warning no-end-mark"}},
        // Commands.
        ScriptCase{"cut off by the end of the file", sjis("あ[bg_sky"),
                   {d + "1:2: error command-cut-off", d + "1:9: warning no-end-mark"}},
        ScriptCase{"a bracket meant as text", sjis("「[ここは括弧の中です]」です■"), {d + "1:2: error bracket-as-text"}},
        ScriptCase{"a double-byte character in the name", sjis("[bg_skyあ1.jpg]■"),
                   {d + "1:1: error missing-file", d + "1:8: error command-char"}},
        ScriptCase{"no closing bracket", sjis("[bg_sky01.jpg)■"), {d + "1:14: error command-unclosed"}},
        ScriptCase{"a name one character too long", sjis("[frame_onn.com]■"), {d + "1:1: error command-length"}},
        ScriptCase{"another separator", sjis("[frame_on_com]■"), {d + "1:10: warning command-separator"}},
        ScriptCase{"a type code in upper case", sjis("[bg_sky01.JPG]■"), {d + "1:11: error unknown-type"}},
        ScriptCase{"an unknown com operation", sjis("[frame_no.com]■"), {d + "1:2: error unknown-com"}},
        // Files the commands name.
        ScriptCase{"a missing picture, sound and script",
                   sjis("[bg_sky02.jpg]\r\n[se_none1.wav]\r\n[000_0003.txt]■"),
                   {d + "1:1: error missing-file", d + "2:1: error missing-file", d + "3:1: error missing-file"}},
        ScriptCase{"files that do not decode", sjis("[bg_broke.jpg][se_broke.wav]■"),
                   {d + "1:1: error undecodable", d + "1:15: error undecodable"}},
        ScriptCase{"a background of the wrong size", sjis("[bg_small.jp2]■"), {d + "1:1: warning background-size"}},
        ScriptCase{"a name that climbs out of data/", sjis("[../x/abc.jpg]■"), {d + "1:2: error path-refused"}},
        ScriptCase{"a NUL byte in the name", std::string("[bg\0sky01.jpg]", 14) + sjis("■"),
                   {d + "1:2: error path-refused", d + "1:4: warning control-byte", d + "1:4: error command-char"}},
        ScriptCase{"a script path with a line break, which no save can hold",
                   std::string("[ab\rc\ndefg.txt]") + sjis("■"),
                   {d + "1:1: error script-path-save", d + "1:1: error missing-file", d + "1:4: error lone-cr",
                    d + "1:4: error command-char", d + "1:5: error lone-lf"}},
        // Ruby.
        ScriptCase{"a reading of one character", sjis("{し}潮■"), {d + "1:1: error ruby-malformed"}},
        ScriptCase{"a reading across a line break", sjis("{し\r\nお}潮■"), {d + "1:1: error ruby-malformed"}},
        ScriptCase{"ruby cut off by the end of the file", sjis("あ{しお"),
                   {d + "1:2: error ruby-cut-off", d + "1:5: warning no-end-mark"}},
        ScriptCase{"another closing cell", sjis("{しお)潮■"), {d + "1:4: error ruby-close"}},
        ScriptCase{"a reading of three characters, which shows as broken text", sjis("{らぶん}こ■"),
                   {d + "1:4: error ruby-close"}},
        ScriptCase{"a ruby beside a line break", sjis("{しお}\r\nあ■"), {d + "1:5: warning ruby-base"}},
        ScriptCase{"a ruby beside a command", sjis("{しお}[frame_on.com]潮■"), {d + "1:5: warning ruby-base"}},
        // The pause and the no-op mark between two characters of text.
        ScriptCase{"marks inside prose", sjis("星★空、丸●印■"),
                   {d + "1:2: note mark-in-text", d + "1:6: note mark-in-text"}},
        ScriptCase{"marks beside a line break, a mark or a command, or at the end",
                   sjis("あ\r\n★い▲●う[frame_on.com]★え●\r\n★■"), {}},
        // A script saved as UTF-8: said once, beside what its bytes make.
        ScriptCase{"UTF-8 with bytes that are no Shift-JIS", "\xE3\x81\x82\r\n",
                   {d + " error utf8-script", d + "1:2: error sjis-bad-trail", d + "1:3: error lone-lf",
                    d + "2:1: warning no-end-mark"}},
        ScriptCase{"UTF-8 whose bytes all make Shift-JIS characters", "\xE6\x97\xA5\xE6\x9C\xAC",
                   {d + " error utf8-script", d + "1:5: warning no-end-mark"}},
        // The end of the text.
        ScriptCase{"no end mark", sjis("あ"), {d + "1:2: warning no-end-mark"}},
        ScriptCase{"text after the end mark", sjis("あ■い"), {d + "1:3: warning unreadable-cells"}},
        ScriptCase{"only line breaks and spaces after the end mark", sjis("あ■\r\n　 \r\n"), {}},
        ScriptCase{"text after a jump", sjis("[000_0002.txt]あ■"), {d + "1:15: warning unreadable-cells"},
                   sjis("続き■")},
        ScriptCase{"the cells past what the player keeps",
                   std::string(size_t(script_capacity), 'a') + sjis("■"),
                   {d + "1:100001: error script-too-long", d + "1:100001: warning no-end-mark"}}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return "case" + std::to_string(info.index); });

TEST(Check, AScriptTooLargeIsReportedAndReadNoFurtherThanThePlayerReads) {
    GameFixture game;
    // Sparse files: the first 100,000 cells are text, then zeros to 1.9 GB.
    game.write(first, sjis(std::string(size_t(script_capacity), 'a') + "\r\n"));
    std::filesystem::resize_file(game.dir() / first, 1'900'000'000);
    std::vector<Finding> findings = check_game();
    // A NUL read as a cell would bring a control-byte warning, so two findings alone show that the
    // zeros past cell 100,000 were not looked at. The CR is cell 100,001, the first one too many.
    EXPECT_EQ(brief(findings), (std::vector<std::string>{d + "1:100001: error script-too-long",
                                                         d + "1:100001: warning no-end-mark"}));
    EXPECT_NE(findings[0].message.find("1900000000 bytes"), std::string::npos) << findings[0].message;

    // From 2 GiB on, the player cannot measure the file and reads none of it.
    std::filesystem::resize_file(game.dir() / first, uintmax_t(1) << 31);
    findings = check_game();
    // 2^31 is 2,147,483,648, one more than a signed 32-bit integer can hold. The finding now has
    // no position, and no-end-mark is gone because there are no cells to judge.
    EXPECT_EQ(brief(findings), std::vector<std::string>{d + " error script-too-long"});
    EXPECT_NE(findings[0].message.find("2147483648 bytes"), std::string::npos) << findings[0].message;
}

TEST(Check, MissingFileReadsAsTheIssueShowsIt) {
    GameFixture game;
    game.write(first, sjis("あいう\r\nえおかきく[bg_sky02.jpg]■"));
    const std::vector<Finding> findings = check_game();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(format_finding(findings[0], ""),
              "data/000_0001.txt:2:6: error: [bg_sky02.jpg] names a file that does not exist: data/bg_sky02.jpg");
    // The prefix goes before the file name only, once and unchanged, so the caller supplies the
    // slash; the data/ path inside the message stays as it is.
    EXPECT_EQ(format_finding(findings[0], "game/"), "game/" + format_finding(findings[0], ""));
}

TEST(Check, FollowsTheJumpsAndWarnsOfScriptsNothingReaches) {
    GameFixture game;
    game.write(first, sjis("一[000_0002.txt]■"));
    game.write("data/000_0002.txt", sjis("二[000_0004.txt][000_0003.txt]"));  // the first jump fails, the second leads on
    game.write("data/000_0003.txt", sjis("三[000_0001.txt]■"));               // and back: each script once
    game.write("data/000_0009.txt", "\x80");                                 // not reached, so not checked
    game.write("data/ch2/0001.txt", sjis("■"));
    // The jump that fails does not end the walk: 000_0003 is still reached, or it would be listed
    // here. It leads back to the start, which ends the walk since each script is read once. The
    // byte 0x80 in 000_0009 would be a sjis-odd-byte error in a checked script, yet only the
    // unreached warning appears. ch2/0001.txt shows that folders under data/ are searched too.
    EXPECT_EQ(brief(check_game()), (std::vector<std::string>{
                                       "data/000_0002.txt:1:2: error missing-file",
                                       "data/000_0009.txt:1:1: warning unreached-script",
                                       "data/ch2/0001.txt:1:1: warning unreached-script",
                                   }));
}

TEST(Check, FixedPicturesMissingBrokenOrWronglySized) {
    GameFixture game;
    game.write(first, sjis("■"));
    std::filesystem::remove(game.dir() / "data/frame_nomal.png");
    game.write("data/history.jpg", "broken");
    game.write_picture("data/yes_no_dialog.png", 100, 100);
    game.write_picture("data/fademask.png", 100, 600);
    game.write_picture("data/system_left.png", 800, 600);
    // The list comes in order of file name, not in the order the files were changed. All are
    // warnings, so none of them makes a check without --strict fail.
    EXPECT_EQ(brief(check_game()), (std::vector<std::string>{
                                       "data/fademask.png: warning fixed-picture-size",
                                       "data/frame_nomal.png: warning fixed-picture-missing",
                                       "data/history.jpg: warning fixed-picture-broken",
                                       "data/system_left.png: warning fixed-picture-size",
                                       "data/yes_no_dialog.png: warning fixed-picture-size",
                                   }));
}

TEST(Check, NoFirstScript) {
    GameFixture game;
    // The fixture writes no script by itself, so the check has nothing to begin with; it reports
    // that once, without a position, and adds no other finding.
    EXPECT_EQ(brief(check_game()), std::vector<std::string>{"data/000_0001.txt: error missing-file"});
}

TEST(CheckText, FileNamesCannotPassForAnotherLineOrSteerTheTerminal) {
    // Holds a newline, an ESC sequence, U+009B as valid UTF-8, a stray 0xFF and the character 章.
    // U+009B is escaped although its bytes are well formed, because a terminal may take it as the
    // start of a control sequence, like ESC [; the printable character passes unchanged. The
    // prefix is escaped by the same rule, as its tab shows.
    const Finding f{"data/a\nb\x1B[2J\xC2\x9B\xFF\xE7\xAB\xA0.txt", 0, 0, Severity::warning, "unreached-script", "m"};
    EXPECT_EQ(format_finding(f, "my\tgame/"),
              "my\\tgame/data/a\\nb\\x1B[2J\\xC2\\x9B\\xFF\xE7\xAB\xA0.txt: warning: m");
}

TEST(CheckJson, EscapesAndKeepsItUtf8) {
    EXPECT_EQ(json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_EQ(json_string("\xE2\x96\xA0 ok"), "\"\xE2\x96\xA0 ok\"");
    // A byte that is not UTF-8, a cut sequence, an overlong form, a surrogate.
    EXPECT_EQ(json_string("\xFF|\xE2\x96|\xC0\xAF|\xED\xA0\x80"),
              "\"\\ufffd|\\ufffd\\ufffd|\\ufffd\\ufffd|\\ufffd\\ufffd\\ufffd\"");
    // The first message already holds a backslash escape, which has to survive: its backslash is
    // doubled, so a JSON reader gets \x82 back as text. The second has no position and keeps line
    // and column as 0 rather than leaving them out.
    const std::vector<Finding> findings = {
        {"data/000_0001.txt", 2, 6, Severity::error, "missing-file", "[\\x82] \"x\""},
        {"data/fademask.png", 0, 0, Severity::warning, "fixed-picture-size", "size"}};
    EXPECT_EQ(findings_json(findings, "g/"),
              "[\n"
              "  {\"file\": \"g/data/000_0001.txt\", \"line\": 2, \"column\": 6, \"severity\": \"error\", "
              "\"code\": \"missing-file\", \"message\": \"[\\\\x82] \\\"x\\\"\"},\n"
              "  {\"file\": \"g/data/fademask.png\", \"line\": 0, \"column\": 0, \"severity\": \"warning\", "
              "\"code\": \"fixed-picture-size\", \"message\": \"size\"}\n"
              "]\n");
    EXPECT_EQ(findings_json({}, ""), "[]\n");
}

TEST(CheckJson, MessagesShowBrokenBytesByTheirValues) {
    GameFixture game;
    // The name takes only the first byte of the cell 0x82 0x0D.
    game.write(first, std::string("[bg\x82\x0D") + "sky01.jpg]" + sjis("■"));
    std::string all;
    for (const Finding& f : check_game()) all += f.message + "\n";
    // The quoted command shows both bytes of the cell, the path only the 0x82 that the name takes;
    // the CR is left out.
    EXPECT_NE(all.find("[bg\\x82\\x0Dsky01.jpg] names a file that does not exist: data/bg\\x82sky01.jpg"),
              std::string::npos)
        << all;
    // The messages carry broken bytes as plain \x text, so the JSON step finds nothing to replace
    // and the byte values are not lost.
    EXPECT_EQ(json_string(all).find("\\ufffd"), std::string::npos);
}

// The command line: exit statuses and the --json and --strict switches.
int run_check(std::vector<std::string> args, std::string* out = nullptr, std::string* errors = nullptr) {
    // Stands for argv[0]. It is inserted before the pointers are taken, since inserting later
    // could move the strings they point to.
    args.insert(args.begin(), "velmora-check");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = check_command(int(argv.size()), argv.data());
    // Both captures are ended even when the caller wants neither text; googletest allows only one
    // capture of a stream at a time, so the next call would fail.
    std::string printed = ::testing::internal::GetCapturedStdout();
    std::string printed_errors = ::testing::internal::GetCapturedStderr();
    if (out) *out = printed;
    if (errors) *errors = printed_errors;
    return status;
}

TEST(CheckCommand, ExitStatuses) {
    GameFixture game;
    const std::string dir = game.dir().string();
    game.write(first, sjis("あ■"));
    EXPECT_EQ(run_check({dir}), 0);
    game.write(first, sjis("あ"));  // a warning
    EXPECT_EQ(run_check({dir}), 0);
    EXPECT_EQ(run_check({"--strict", dir}), 1);
    game.write(first, sjis("[bg_sky02.jpg]■"));  // an error
    std::string out;
    EXPECT_EQ(run_check({dir}, &out), 1);
    EXPECT_EQ(out, dir + "/data/000_0001.txt:1:1: error: [bg_sky02.jpg] names a file that does not exist: "
                         "data/bg_sky02.jpg\n");
    EXPECT_EQ(run_check({"--json", dir}, &out), 1);
    // rfind with position 0 can match only at the start, so this tests the beginning of the output
    // without fixing the message.
    EXPECT_EQ(out.rfind("[\n  {\"file\": \"" + dir + "/data/000_0001.txt\", \"line\": 1", 0), 0u) << out;
    // Status 2 keeps a wrong call apart from a game with errors: an unknown switch, a second
    // folder, a folder that does not exist.
    EXPECT_EQ(run_check({"--bogus"}), 2);
    EXPECT_EQ(run_check({dir, dir}), 2);
    EXPECT_EQ(run_check({dir + "/no-such-folder"}), 2);
}

TEST(CheckCommand, NotesNeverFailAndAreCounted) {
    GameFixture game;
    const std::string dir = game.dir().string();
    game.write(first, sjis("星★空■"));
    std::string out, errors;
    // Strict mode turns warnings into a failure but not notes.
    EXPECT_EQ(run_check({"--strict", dir}, &out, &errors), 0);
    EXPECT_EQ(out.find(dir + "/data/000_0001.txt:1:2: note: "), 0u) << out;
    // The count is on stderr, and the noun follows the number: 0 errors but 1 note.
    EXPECT_EQ(errors, "velmora-check: 0 errors, 0 warnings, 1 note\n");
}

TEST(CheckCommand, TheMp3DecodersOwnMessagesOnlyWithVerbose) {
    GameFixture game;
    const std::string dir = game.dir().string();
    // An MP3 whose frames give way to a long stretch of junk.
    game.copy_from_source("game/data/se_wave1.mp3", "data/se_wave1.mp3");
    std::string mp3 = game.read("data/se_wave1.mp3").substr(0, 2000);
    mp3 += std::string(300000, '\0');
    game.write("data/se_junk1.mp3", mp3);
    game.write(first, sjis("[se_junk1.mp3]■"));
    std::string quiet, verbose;
    run_check({dir}, nullptr, &quiet);
    run_check({"--verbose", dir}, nullptr, &verbose);
    EXPECT_EQ(quiet.find("MPEG"), std::string::npos) << quiet;
    // Without this half, the quiet check would also pass if the junk drew no message from the
    // decoder at all.
    EXPECT_NE(verbose.find("MPEG"), std::string::npos) << verbose;
}

}  // namespace
