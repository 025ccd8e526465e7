// Whole readings replayed on the headless kit with the program's ordinary
// inputs only (left button, Return, Space, left Shift, the pointer), every
// presented frame compared with a committed record: nothing the reader does
// with these inputs may look different unless the record is rewritten on
// purpose. The readings walk every character class, mark, command and menu
// path. Rewrite the record with VELMORA_UPDATE_GOLDEN=1.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "golden/golden_readings.h"

namespace {

using golden::Reading;
using golden::commands_reading;
using golden::menu_reading;
using golden::text_reading;

const std::string record_path = std::string(VELMORA_SOURCE_DIR) + "/tests/golden/frames.txt";

// ---------------------------------------------------------------- the record

using Record = std::map<std::string, std::vector<uint64_t>>;

Record read_record() {
    Record record;
    std::ifstream in(record_path);
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("reading ", 0) == 0) {
            std::istringstream(line.substr(8)) >> name;
            record[name];
            continue;
        }
        record[name].push_back(std::strtoull(line.c_str(), nullptr, 16));
    }
    return record;
}

void write_record(const Record& record) {
    std::ofstream out(record_path);
    out << "# Every frame of the readings in golden_frames_test.cpp, one hash a frame.\n"
           "# Rewritten by running the test binary with VELMORA_UPDATE_GOLDEN=1.\n";
    for (const auto& [name, frames] : record) {
        out << "reading " << name << " " << frames.size() << "\n";
        char hex[17];
        for (uint64_t h : frames) {
            std::snprintf(hex, sizeof hex, "%016" PRIx64, h);
            out << hex << "\n";
        }
    }
}

void expect_as_recorded(const Reading& r) {
    if (const char* update = std::getenv("VELMORA_UPDATE_GOLDEN"); update && *update == '1') {
        Record record = read_record();
        record[r.name] = r.frames;
        write_record(record);
        GTEST_SKIP() << "record of " << r.name << " rewritten: " << record_path;
    }
    const Record record = read_record();
    auto it = record.find(r.name);
    ASSERT_NE(it, record.end()) << "no recorded frames";
    const std::vector<uint64_t>& want = it->second;
    size_t first_difference = 0;
    while (first_difference < want.size() && first_difference < r.frames.size() &&
           want[first_difference] == r.frames[first_difference])
        ++first_difference;
    EXPECT_EQ(r.frames.size(), want.size()) << "frames presented";
    EXPECT_EQ(first_difference, std::min(want.size(), r.frames.size())) << "first frame that differs";
}

TEST(GoldenFrames, TextReadingLooksAsRecorded) { expect_as_recorded(text_reading()); }
TEST(GoldenFrames, CommandsReadingLooksAsRecorded) { expect_as_recorded(commands_reading()); }
TEST(GoldenFrames, MenuReadingLooksAsRecorded) { expect_as_recorded(menu_reading()); }

}  // namespace
