// The reader's own folder: where it lies, how games are told apart, and what
// happens when it cannot be made.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "harness/scenario.h"
#include "system/user_folder.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer getenv returned; had_
        // tells a variable that was unset from one set to an empty string.
        if (const char* old = getenv(name)) had_ = true, old_ = old;
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~EnvVar() {
        if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
    }
private:
    // Kept as a bare pointer, so the name must outlive the object; the tests pass literals.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(UserFolder, LiesUnderXdgDataHomeAndIsMade) {
    Scenario s;
    std::string root = (s.dir() / "xdg").string();
    EnvVar xdg("XDG_DATA_HOME", root.c_str());
    std::string folder = user_folder();
    std::string game = user_folder_game_name(std::filesystem::current_path().string());
    EXPECT_EQ(folder, root + "/velmora/" + game + "/");
    // The test never creates xdg itself, so user_folder() has to make the parents as well.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(UserFolder, FallsBackToHomeWhenXdgIsUnsetOrRelative) {
    Scenario s;
    std::string home = (s.dir() / "home").string();
    EnvVar h("HOME", home.c_str());
    // The null entry unsets the variable; the cast gives both entries one type for the list.
    for (const char* xdg : {(const char*)nullptr, "relative/path"}) {
        EnvVar x("XDG_DATA_HOME", xdg);
        // Searching from position 0 can match only at the start, so 0 means the path has this
        // prefix.
        EXPECT_EQ(user_folder().rfind(home + "/.local/share/velmora/", 0), 0u);
    }
}

TEST(UserFolder, GameNamesAreSafeAndTellFoldersApart) {
    std::string a = user_folder_game_name("/games/My Story");
    std::string b = user_folder_game_name("/other/My Story");
    // Both paths end in the same name, so the difference must come from the rest of the path.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 9), "My_Story-");
    // Dots become underscores, so ".." cannot act as a parent directory.
    EXPECT_EQ(user_folder_game_name("/x/..").substr(0, 3), "__-");
    EXPECT_EQ(user_folder_game_name("/").substr(0, 5), "game-");
}

TEST(UserFolder, EmptyWhenItCannotBeMade) {
    Scenario s;
    // A regular file cannot hold subfolders, so creation fails whatever the user's permissions.
    s.write("blocker", "a file where the folder would go");
    std::string root = (s.dir() / "blocker").string();
    EnvVar xdg("XDG_DATA_HOME", root.c_str());
    EXPECT_EQ(user_folder(), "");
}

}  // namespace
