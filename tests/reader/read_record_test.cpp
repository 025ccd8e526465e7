// read.dat: the format read back exactly, every kind of damage read as
// "nothing read", the cap, and when the engine writes it.
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "reader/reader_fixture.h"

namespace {

namespace fs = std::filesystem;

// Two cells of a 500-cell script and the very last cell of a 100000-cell one, so both several bits
// in one entry and the upper end of the cell range go through the format. Cell numbers run up to
// and including the cell count.
ReadRecord sample_record() {
    ReadRecord r;
    EXPECT_TRUE(read_record_add(r, "data/000_0001.txt", 500, 1));
    EXPECT_TRUE(read_record_add(r, "data/000_0001.txt", 500, 300));
    EXPECT_TRUE(read_record_add(r, "data/000_0002.txt", 100000, 100000));
    return r;
}

// Appends the CRC-32 of the body, low byte first. The body must come without a checksum of its
// own: a caller that alters a finished file has to drop the last four bytes before calling this.
std::vector<uint8_t> with_checksum(std::vector<uint8_t> body) {
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), body.data(), uInt(body.size())));
    for (int i = 0; i < 4; ++i) body.push_back(uint8_t(crc >> (8 * i)));
    return body;
}

// The file of one script entry, written field by field.
std::vector<uint8_t> one_entry(const std::string& path, uint32_t cells, std::vector<uint8_t> bits,
                               int path_length = -1, uint32_t count = 1) {
    // Layout: four signature bytes, the script count, then per script a length byte, the path, the
    // cell count, the number of bit bytes and those bytes. The checksum closes the file.
    std::vector<uint8_t> b = {'V', 'R', 'D', '1'};
    // Low byte first whatever the host's byte order: 100001 goes in as A1 86 01 00.
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    u32(count);
    // A negative path_length writes the true length. Any other value is written as given while the
    // path keeps its real bytes, so 200 with "a.txt" claims more than the file holds.
    b.push_back(uint8_t(path_length < 0 ? int(path.size()) : path_length));
    b.insert(b.end(), path.begin(), path.end());
    u32(cells);
    u32(uint32_t(bits.size()));
    b.insert(b.end(), bits.begin(), bits.end());
    return with_checksum(b);
}

TEST(ReadRecordFile, ReadsBackWhatWasWritten) {
    const ReadRecord r = sample_record();
    const std::vector<uint8_t> bytes = serialize_read_record(r);
    EXPECT_EQ(bytes.size(), serialized_read_record_size(r));
    ReadRecord back;
    ASSERT_TRUE(parse_read_record(bytes.data(), bytes.size(), back));
    // 100000 belongs to the second script and the other two cells to the first, so path and cell
    // count have to be picked to match, or the lookup would miss.
    for (int cell : {1, 300, 100000}) {
        const char* path = cell == 100000 ? "data/000_0002.txt" : "data/000_0001.txt";
        const int cells = cell == 100000 ? 100000 : 500;
        EXPECT_TRUE(read_record_has(back, path, cells, cell)) << cell;
    }
    // Cell 2 lies in a known script but was never added, so neighbours of a read cell must stay
    // unread.
    EXPECT_FALSE(read_record_has(back, "data/000_0001.txt", 500, 2));
    EXPECT_FALSE(read_record_has(back, "data/000_0001.txt", 501, 1)) << "the script was changed since";
    EXPECT_FALSE(read_record_has(back, "data/000_0003.txt", 500, 1));
    EXPECT_EQ(serialize_read_record(back), bytes);
}

TEST(ReadRecordFile, AnyDamageMeansNothingRead) {
    const std::vector<uint8_t> good = serialize_read_record(sample_record());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The one_entry cases and the script named twice carry a correct checksum, so the parser has
    // to refuse them for their contents. The signature case is summed again for the same reason.
    // The flipped bit keeps the old sum, and byte 20 falls inside the first path, which fills
    // bytes 9 to 25.
    std::vector<Case> cases = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"one more byte", [&] { auto b = good; b.push_back(0); return b; }()},
        {"a bit flipped", [&] { auto b = good; b[20] ^= 0x10; return b; }()},
        {"another kind of file", [&] { auto b = good; b[3] = '2'; return with_checksum({b.begin(), b.end() - 4}); }()},
        {"a script counted that is not there", one_entry("a.txt", 10, {1}, -1, 2)},
        {"an empty path", one_entry("", 10, {1})},
        {"a path too long", one_entry(std::string(32, 'a'), 10, {1})},
        {"a zero byte in the path", one_entry(std::string("a\0b", 3), 10, {1})},
        {"a path longer than the file", one_entry("a.txt", 10, {1}, 200)},
        {"no cells", one_entry("a.txt", 0, {})},
        {"more cells than a script holds", one_entry("a.txt", 100001, {1})},
        {"more bits than cells", one_entry("a.txt", 10, {1, 2, 3})},
        {"a script named twice", [] {
             // Two identical entries, each sound alone: path "a", 8 cells, one bit byte with cell
             // 1 set. Only the repetition is wrong.
             std::vector<uint8_t> b = {'V', 'R', 'D', '1', 2, 0, 0, 0};
             for (int i = 0; i < 2; ++i) {
                 const std::vector<uint8_t> e = {1, 'a', 8, 0, 0, 0, 1, 0, 0, 0, 2};
                 b.insert(b.end(), e.begin(), e.end());
             }
             return with_checksum(b);
         }()},
    };
    std::vector<uint8_t> huge = one_entry("a.txt", 10, {1});
    huge.resize(read_record_cap + 1);
    cases.push_back({"larger than the cap", huge});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts out filled, so the check below shows that a failed parse empties the record and
        // does not leave old scripts in it.
        ReadRecord r = sample_record();
        EXPECT_FALSE(parse_read_record(c.bytes.data(), c.bytes.size(), r));
        EXPECT_TRUE(r.scripts.empty());
    }
    ReadRecord r;
    EXPECT_TRUE(parse_read_record(one_entry("a.txt", 10, {2}).data(), one_entry("a.txt", 10, {2}).size(), r))
        << "the hand-built form is right, so the cases above fail for their own fault";
    // Cell n is bit n counted from the lowest, and bit 0 is not a cell: the byte 2 has bit 1 set,
    // which is cell 1.
    EXPECT_TRUE(read_record_has(r, "a.txt", 10, 1));
}

TEST(ReadRecordFile, EveryBitFlippedAndEveryCutIsDamage) {
    ReadRecord small;
    read_record_add(small, "data/000_0001.txt", 40, 17);
    const std::vector<uint8_t> good = serialize_read_record(small);
    // The cuts run from an empty file to one byte short of the whole. CRC-32 detects any single
    // flipped bit, including one in the stored checksum itself.
    for (size_t i = 0; i < good.size(); ++i) {
        ReadRecord r;
        EXPECT_FALSE(parse_read_record(good.data(), i, r)) << "cut to " << i;
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> b = good;
            b[i] ^= uint8_t(1 << bit);
            EXPECT_FALSE(parse_read_record(b.data(), b.size(), r)) << "byte " << i << " bit " << bit;
        }
    }
}

TEST(ReadRecordFile, NeverGrowsPastTheCap) {
    ReadRecord r;
    char path[32];
    int added = 0;
    // Marking the last cell makes each entry as large as it can be: bit 100000 sits in byte 12500,
    // so a script takes 12501 bit bytes plus its path and counts. The loop ends at the first add
    // that is refused.
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(path, sizeof path, "data/%08d.txt", i);
        if (!read_record_add(r, path, 100000, 100000)) break;
        ++added;
    }
    EXPECT_GT(added, 300);
    EXPECT_LT(added, 1000);
    EXPECT_LE(serialized_read_record_size(r), read_record_cap);
    EXPECT_TRUE(read_record_add(r, "data/00000000.txt", 100000, 5)) << "a bit in a script kept costs nothing";
    ReadRecord back;
    const std::vector<uint8_t> bytes = serialize_read_record(r);
    EXPECT_TRUE(parse_read_record(bytes.data(), bytes.size(), back));
}

// ---------------------------------------------------------------- the engine

class ReadRecordTest : public ::testing::Test {
protected:
    // One page of text, then the end mark.
    void start() { scene.start(page_of(sjis("あ")) + sjis("■")); }
    // Reads the first page to its wait and past it; true when that page is
    // known as read afterwards.
    bool first_page_read_after_passing_it() {
        // The click moves past the first page's wait, and the engine then rests on the second
        // page. page_top_pos names the page that current_page_read asks about, so it is set back
        // to 1, the first page's start.
        ScriptedReading reader(300);
        reader.click(400, 300);
        read_with(reader);
        page_top_pos = 1;
        return current_page_read();
    }
    void write_dat(const std::vector<uint8_t>& bytes) {
        fs::create_directories(read_dat().parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the engine can open it.
        std::ofstream(read_dat(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    TextScenario scene;
};

TEST_F(ReadRecordTest, MissingDamagedOrOversizedFilesMeanNothingReadAndAreReplaced) {
    std::vector<uint8_t> damaged = serialize_read_record(sample_record());
    // Byte 10 is inside the first path and the checksum is left as it was, so the two no longer
    // agree.
    damaged[10] ^= 1;
    std::vector<uint8_t> oversized(read_record_cap + 100, 0);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;  // null: no file
    };
    for (const Case& c : {Case{"missing", nullptr}, Case{"damaged", &damaged}, Case{"oversized", &oversized}}) {
        SCOPED_TRACE(c.name);
        start();
        if (c.bytes) write_dat(*c.bytes);
        page_top_pos = 1;
        EXPECT_FALSE(current_page_read());
        EXPECT_TRUE(first_page_read_after_passing_it());
        // Writes now, without waiting for the once-a-second limit, so the file can be parsed
        // straight away.
        read_record_flush();
        ReadRecord back;
        const std::string bytes = scene.read(fs::relative(read_dat(), scene.dir()).string());
        EXPECT_TRUE(parse_read_record(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back))
            << "a sound record replaces it";
        kit_end();
    }
}

TEST_F(ReadRecordTest, WrittenAtMostOnceASecondAndOnTheWayOut) {
    start();
    page_top_pos = 1;
    mark_current_page_read();
    read_record_tick();
    ASSERT_TRUE(fs::exists(read_dat())) << "the first change is written at the next wait";
    const std::vector<uint8_t> first_bytes = [] {
        std::ifstream in(read_dat(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();

    // Another page read 999 ms later: kept back.
    headless_set_clock(headless_clock() + 999);
    // A different page start, so there is something new to save. The virtual clock only has to
    // reach 1000 ms after the first write: 999 here and 1 more below.
    page_top_pos = 10;
    mark_current_page_read();
    read_record_tick();
    std::ifstream in(read_dat(), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), first_bytes);
    EXPECT_TRUE(read_record_dirty);
    // A second after the write: written.
    headless_set_clock(headless_clock() + 1);
    read_record_tick();
    EXPECT_FALSE(read_record_dirty);

    // Closing the window writes what is left at once.
    page_top_pos = 12;
    mark_current_page_read();
    // Less than a second has passed since the last write, so a tick would still hold this page
    // back. The 0 is the exit status; had page_loop simply returned, close_program would have
    // handed on -2.
    EXPECT_EQ(close_program(), 0);
    start();  // the program again
    page_top_pos = 12;
    EXPECT_TRUE(current_page_read());
}

TEST_F(ReadRecordTest, TheWindowGoneWritesItToo) {
    start();
    page_top_pos = 1;
    mark_current_page_read();
    // No close request is made here: the window disappears under the engine, and page_loop has to
    // notice that and still save the page.
    headless_destroy_window();
    EXPECT_EQ(Scenario::run([] { return page_loop(); }), 0);
    start();
    page_top_pos = 1;
    EXPECT_TRUE(current_page_read());
}

TEST_F(ReadRecordTest, WithoutAFolderOfItsOwnTheRecordLastsTheRunOnly) {
    start();
    scene.write("blocker", "a file where the reader's folder would go");
    // The variable now names a plain file, so no folder can be created beneath it and the record
    // has no path to be written to.
    setenv("XDG_DATA_HOME", (scene.dir() / "blocker").c_str(), 1);  // the scenario puts it back
    EXPECT_EQ(read_record_path(), "");
    EXPECT_TRUE(first_page_read_after_passing_it());
    // With no path the flush still clears the dirty flag, so later ticks do not keep trying a
    // write that cannot succeed.
    read_record_flush();
    EXPECT_FALSE(read_record_dirty) << "nothing left to try";
}

TEST_F(ReadRecordTest, AChangedScriptIsUnreadAgain) {
    start();
    ASSERT_TRUE(first_page_read_after_passing_it());
    read_record_flush();
    // A line break counts as one cell, so the first script has 16 x 2 + 1 = 33 cells and this one
    // 34. The stored entry is for 33 and no longer matches.
    scene.start(page_of(sjis("い")) + sjis("う■"));  // the author's new version: one cell more
    page_top_pos = 1;
    EXPECT_FALSE(current_page_read());
}

}  // namespace
