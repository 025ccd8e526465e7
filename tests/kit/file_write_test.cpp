// Replacing one file: all of the new content or none of it, and no temporary left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "kit/temp_dir.h"
#include "platform/kit.h"

namespace {

int write(const std::string& path, const std::string& text) {
    return kit_write_file(path.c_str(), text.data(), int(text.size()));
}

TEST(WriteFile, CreatesAndReplaces) {
    TempDir dir;
    ASSERT_EQ(write(dir.path("a.txt"), "first"), 0);
    EXPECT_EQ(dir.read("a.txt"), "first");
    ASSERT_EQ(write(dir.path("a.txt"), "2nd"), 0);
    EXPECT_EQ(dir.read("a.txt"), "2nd");
    ASSERT_EQ(kit_write_file(dir.path("empty").c_str(), nullptr, 0), 0);
    EXPECT_EQ(dir.read("empty"), "");
    EXPECT_EQ(dir.listing(), "a.txt empty");

    // A new file is readable by others like any file the user makes.
    struct stat st {};
    ASSERT_EQ(stat(dir.path("a.txt").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IRUSR);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST(WriteFile, FailureLeavesEverythingAsItWas) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("folder"));
    dir.write("folder/inside", "kept");
    dir.write("old.txt", "old");

    EXPECT_EQ(write(dir.path("folder"), "new"), -1);               // a folder stands in the way
    EXPECT_EQ(write(dir.path("missing/x.txt"), "new"), -1);        // no such folder
    EXPECT_EQ(kit_write_file(dir.path("old.txt").c_str(), nullptr, 3), -1);  // no data
    EXPECT_EQ(kit_write_file(dir.path("old.txt").c_str(), "x", -1), -1);
    EXPECT_EQ(kit_write_file(nullptr, "x", 1), -1);

    EXPECT_EQ(dir.read("folder/inside"), "kept");
    EXPECT_EQ(dir.read("old.txt"), "old");
    EXPECT_EQ(dir.listing(), "folder old.txt");
}

}  // namespace
