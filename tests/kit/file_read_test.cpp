// Reading files through the kit: handles, bytes, lines, numbers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "kit/temp_dir.h"
#include "platform/files/file_calls.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"

namespace {

struct LineRead {
    int result;
    std::string text;  // what the buffer holds afterwards
};

struct LineCase {
    const char* name;
    std::string file;
    int limit;
    std::vector<LineRead> reads;
};

// Every case ends with a read at the end of the file: -1 and the buffer keeps
// the previous line.
const LineCase line_cases[] = {
    {"crlf_ends_lines", "ab\r\ncd\r\n", 30, {{2, "ab"}, {2, "cd"}, {-1, "cd"}}},
    {"last_line_without_crlf", "ab\r\ncd", 30, {{2, "ab"}, {2, "cd"}, {-1, "cd"}}},
    {"empty_lines", "\r\n\r\nx", 30, {{0, ""}, {0, ""}, {1, "x"}, {-1, "x"}}},
    {"lone_cr_is_a_byte", "a\rb\r\n", 30, {{3, "a\rb"}, {-1, "a\rb"}}},
    {"lone_lf_is_a_byte", "a\nb", 30, {{3, "a\nb"}, {-1, "a\nb"}}},
    {"lf_cr_is_no_line_end", "a\n\rb", 30, {{4, "a\n\rb"}, {-1, "a\n\rb"}}},
    {"pair_not_split_at_the_limit", "ab\x82\xA0" "c\r\n", 4,
     {{2, "ab"}, {3, "\x82\xA0" "c"}, {-1, "\x82\xA0" "c"}}},
    {"pair_fits_exactly", "a\x82\xA0\r\n", 4, {{3, "a\x82\xA0"}, {-1, "a\x82\xA0"}}},
    {"second_lead_range", "a\xE0\x40\xFC\x40", 4, {{3, "a\xE0\x40"}, {2, "\xFC\x40"}, {-1, "\xFC\x40"}}},
    {"half_width_kana_is_one_byte", "\xB1\xB1\xB1", 3, {{2, "\xB1\xB1"}, {1, "\xB1"}, {-1, "\xB1"}}},
    {"full_buffer_continues", "abcdefg\r\nh", 4, {{3, "abc"}, {3, "def"}, {1, "g"}, {1, "h"}, {-1, "h"}}},
    {"line_of_exactly_limit_minus_one", "abc\r\nd", 4, {{3, "abc"}, {1, "d"}, {-1, "d"}}},
    {"lone_lead_at_end_of_file", "a\x82", 10, {{2, "a\x82"}, {-1, "a\x82"}}},
    {"lead_before_crlf_keeps_the_line_end", "\x82\r\nb", 10, {{1, "\x82"}, {1, "b"}, {-1, "b"}}},
    {"limit_one_stores_only_the_terminator", "ab", 1, {{0, ""}, {0, ""}}},
    {"limit_one_still_consumes_a_line_end", "\r\n", 1, {{0, ""}, {-1, ""}}},
    {"empty_file", "", 30, {{-1, "untouched"}}},
};

class ReadLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, ReadsLinesInTurn) {
    TempDir dir;
    const LineCase& c = GetParam();
    int h = kit_file_open(dir.write("f.txt", c.file).c_str());
    ASSERT_GT(h, 0);
    char buffer[64] = "untouched";
    for (size_t i = 0; i < c.reads.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        EXPECT_EQ(kit_file_read_line(buffer, c.limit, h), c.reads[i].result);
        EXPECT_EQ(std::string(buffer), c.reads[i].text);
    }
    kit_file_close(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadLine, RefusesWhatCannotBeStored) {
    TempDir dir;
    int h = kit_file_open(dir.write("f.txt", "ab\r\n").c_str());
    char buffer[8] = "keep";
    EXPECT_EQ(kit_file_read_line(buffer, 0, h), -1);
    EXPECT_EQ(kit_file_read_line(buffer, -5, h), -1);
    EXPECT_EQ(kit_file_read_line(nullptr, 8, h), -1);
    EXPECT_EQ(kit_file_read_line(buffer, 8, 0), -1);
    EXPECT_EQ(kit_file_read_line(buffer, 8, -1), -1);
    EXPECT_STREQ(buffer, "keep");
    // Nothing was consumed by the refused reads.
    EXPECT_EQ(kit_file_read_line(buffer, 8, h), 2);
    EXPECT_STREQ(buffer, "ab");
    kit_file_close(h);
}

TEST(ReadByte, GivesFFPastTheEndAndZeroForInvalidHandles) {
    TempDir dir;
    int h = kit_file_open(dir.write("f.bin", "AB").c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_file_read_byte(h), 'A');
    EXPECT_EQ(kit_file_read_byte(h), 'B');
    EXPECT_EQ(kit_file_read_byte(h), 0xFF);
    EXPECT_EQ(kit_file_read_byte(h), 0xFF);
    kit_file_seek(h, 1);
    EXPECT_EQ(kit_file_read_byte(h), 'B');
    kit_file_seek(h, 1000);
    EXPECT_EQ(kit_file_read_byte(h), 0xFF);
    kit_file_seek(h, -3);
    EXPECT_EQ(kit_file_read_byte(h), 'A');
    kit_file_close(h);
    for (int invalid : {0, -1, 12345, h}) EXPECT_EQ(kit_file_read_byte(invalid), 0) << invalid;
}

TEST(FileOpen, MissingFilesAndFolders) {
    TempDir dir;
    EXPECT_EQ(kit_file_open(dir.path("missing.txt").c_str()), 0);
    EXPECT_EQ(kit_file_size(dir.path("missing.txt").c_str()), -1);
    EXPECT_EQ(kit_file_open(dir.path("").c_str()), 0);  // the folder itself
    EXPECT_EQ(kit_file_size(dir.path("").c_str()), -1);
    EXPECT_EQ(kit_file_open(""), 0);
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);  // must not hang waiting for a writer
    EXPECT_EQ(kit_file_open(dir.path("pipe").c_str()), 0);
    EXPECT_EQ(kit_file_size(dir.path("pipe").c_str()), -1);
    EXPECT_EQ(kit_file_open(nullptr), 0);
    EXPECT_EQ(kit_file_size(nullptr), -1);
    for (const char* device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
        EXPECT_EQ(kit_file_open(device), 0) << device;
        EXPECT_EQ(kit_file_size(device), -1) << device;
        EXPECT_EQ(kit_file_exists(device), 0) << device;
    }
    for (const std::string& path : {dir.path("pipe"), dir.path(""), dir.path("missing.txt")})
        EXPECT_EQ(kit_file_exists(path.c_str()), 0) << path;

    EXPECT_EQ(kit_file_size(dir.write("empty", "").c_str()), 0);
    EXPECT_EQ(kit_file_size(dir.write("five", "12345").c_str()), 5);
    int h = kit_file_open(dir.path("empty").c_str());
    EXPECT_GT(h, 0);
    EXPECT_EQ(kit_file_read_byte(h), 0xFF);
    kit_file_close(h);
}

// A file is read only as far as its reader goes: opening, probing and sizing
// read nothing, and a read limit ends the file for every read.
TEST(FileRead, NothingIsReadBeyondWhatIsAskedFor) {
    TempDir dir;
    const std::string huge = dir.write("huge.txt", "ab\r\n");
    ASSERT_EQ(truncate(huge.c_str(), 2LL << 30), 0);  // 2 GiB, all but 4 bytes a hole of zeros
    const uint64_t before = file_bytes_read();
    EXPECT_EQ(kit_file_exists(huge.c_str()), 1);
    EXPECT_EQ(kit_file_size(huge.c_str()), -1);  // beyond what a size can tell
    const int h = kit_file_open(huge.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(file_bytes_read(), before);

    char line[64];
    EXPECT_EQ(kit_file_read_line(line, sizeof line, h), 2);
    EXPECT_STREQ(line, "ab");
    EXPECT_LE(file_bytes_read() - before, 64u * 1024);
    // An endless line of zeros ends at the limit.
    kit_file_set_read_limit(h, 1000);
    int total = 0, n = 0;
    while ((n = kit_file_read_line(line, sizeof line, h)) != -1) total += n;
    EXPECT_EQ(total, 1000 - 4);
    kit_file_seek(h, 999);
    EXPECT_EQ(kit_file_read_byte(h), 0);
    EXPECT_EQ(kit_file_read_byte(h), 0xFF);
    kit_file_seek(h, 2000);
    EXPECT_EQ(kit_file_read_byte(h), 0xFF);
    kit_file_set_read_limit(h, 5000);  // a limit only ever shrinks the file
    EXPECT_EQ(kit_file_read_byte(h), 0xFF);
    EXPECT_LE(file_bytes_read() - before, 64u * 1024);
    kit_file_close(h);
}

// Lines and bytes read alike wherever the chunks the file is read in begin
// and end: CR LF pairs and Shift-JIS pairs are put across every boundary.
TEST(FileRead, ChunkBoundariesAreInvisible) {
    TempDir dir;
    std::string bytes;
    std::vector<std::string> lines;
    unsigned seed = 7;
    while (bytes.size() < 200000) {
        seed = seed * 1103515245u + 12345u;
        std::string l(seed % 97, 'a' + char(seed % 26));
        if (seed % 3 == 0) l += "\x82\xA0";
        // Line ends and pairs land on a boundary (64 KiB) in turn.
        const size_t boundary = (bytes.size() / 65536 + 1) * 65536;
        if (boundary - bytes.size() < 200 && seed % 2 == 0) l = std::string(boundary - bytes.size() - 1, 'x') + "\x82\xA0";
        lines.push_back(l);
        bytes += l + "\r\n";
    }
    const std::string path = dir.write("f.txt", bytes);
    const int h = kit_file_open(path.c_str());
    ASSERT_GT(h, 0);
    char buffer[300];
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(kit_file_read_line(buffer, sizeof buffer, h), int(lines[i].size())) << "line " << i;
        ASSERT_EQ(std::string(buffer), lines[i]) << "line " << i;
    }
    EXPECT_EQ(kit_file_read_line(buffer, sizeof buffer, h), -1);
    for (int offset : {0, 65535, 65536, 65537, 131071, 131072, int(bytes.size()) - 1, 70000, 10}) {
        kit_file_seek(h, offset);
        EXPECT_EQ(kit_file_read_byte(h), uint8_t(bytes[size_t(offset)])) << offset;
    }
    kit_file_close(h);
}

TEST(FileOpen, HandlesAreDistinctAndRunOut) {
    TempDir dir;
    std::string path = dir.write("f.txt", "x");
    std::vector<int> handles;
    for (;;) {
        int h = kit_file_open(path.c_str());
        if (h == -1) break;
        ASSERT_NE(h, 0);
        handles.push_back(h);
        ASSERT_LT(handles.size(), 100000u);
    }
    EXPECT_GE(handles.size(), 64u);
    EXPECT_EQ(std::set<int>(handles.begin(), handles.end()).size(), handles.size());
    // Out of handles beats a missing file: the caller must not take the file for absent.
    EXPECT_EQ(kit_file_open(dir.path("missing").c_str()), -1);

    // A freed slot serves again, and the old handle does not reach the new file.
    int old = handles.back();
    kit_file_close(old);
    int again = kit_file_open(dir.write("g.txt", "y").c_str());
    ASSERT_GT(again, 0);
    EXPECT_NE(again, old);
    EXPECT_EQ(kit_file_read_byte(old), 0);
    EXPECT_EQ(kit_file_read_byte(again), 'y');
    kit_file_close(old);  // a second close of a stale handle leaves the new file open
    EXPECT_EQ(kit_file_read_byte(again), 0xFF);
    handles.back() = again;

    kit_file_close(0);
    kit_file_close(-1);
    for (int h : handles) kit_file_close(h);
    int h = kit_file_open(path.c_str());
    EXPECT_GT(h, 0);
    kit_file_close(h);
}

TEST(FileOpen, EndingTheKitClosesEveryFile) {
    TempDir dir;
    headless_reset();
    ASSERT_EQ(kit_init(), 0);
    int h = kit_file_open(dir.write("f.txt", "x").c_str());
    ASSERT_GT(h, 0);
    kit_end();
    EXPECT_EQ(kit_file_read_byte(h), 0);
    headless_reset();
}

TEST(ParseInt, Lenient) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},          {"  42", 42},        {"\t7", 7},
        {"-13", -13},        {"+5", 5},           {"12ab", 12},
        {"1 2", 1},          {"", 0},             {"abc", 0},
        {"-", 0},            {" - 3", 0},         {"007", 7},
        {"2147483647", INT_MAX},                  {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},                  {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},     {"1\r\n", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(kit_parse_int(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(kit_parse_int(nullptr), 0);
}

}  // namespace
