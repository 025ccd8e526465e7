// Files replaced as one set through a commit record: a kill at any step, a
// torn record, a failing or read-only folder, leftovers of earlier versions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "harness/child_process.h"
#include "kit/temp_dir.h"
#include "platform/files/file_calls.h"
#include "platform/kit.h"

namespace {

// A set of three members, as a slot is, in a scratch folder.
struct Set {
    TempDir dir;
    std::string pic = dir.path("s.bmp"), state = dir.path("s.txt"), list = dir.path("s_list.txt"),
                record = dir.path("s.commit");
    const char* members[3] = {pic.c_str(), state.c_str(), list.c_str()};
    KitFileSet set{record.c_str(), members, 3};

    using Contents = std::optional<std::string>[3];
    int commit(const std::string& a, const std::string& b, const std::string& c) {
        const KitFileWrite files[] = {{pic.c_str(), a.data(), int(a.size())},
                                      {state.c_str(), b.data(), int(b.size())},
                                      {list.c_str(), c.data(), int(c.size())}};
        return kit_commit_files(set, files, 3);
    }
    std::optional<std::string> read(const std::string& path) const {
        if (!std::filesystem::exists(path)) return std::nullopt;
        return dir.read(std::filesystem::path(path).filename());
    }
    // "old", "new", "none" (no member at all) or "mixed".
    std::string outcome(const std::string& old_a, const std::string& new_a, const std::string& old_b,
                        const std::string& new_b) const {
        auto a = read(pic), b = read(state), c = read(list);
        if (a == old_a && b == old_b && c == old_b) return "old";
        if (a == new_a && b == new_b && c == new_b) return "new";
        if (!a && !b && !c) return "none";
        return "mixed";
    }
};

const std::string big_old(150000, 'o'), big_new(200000, 'n');

TEST(FileSet, CommitReplacesEveryMemberAndLeavesNothingElse) {
    Set s;
    ASSERT_EQ(s.commit("p1", "t1", "l1"), 0);
    ASSERT_EQ(s.commit("p2", "t2", "l2"), 0);
    EXPECT_EQ(s.dir.read("s.bmp") + s.dir.read("s.txt") + s.dir.read("s_list.txt"), "p2t2l2");
    EXPECT_EQ(s.dir.listing(), "s.bmp s.txt s_list.txt");

    // Two of three: the third keeps its content.
    const KitFileWrite two[] = {{s.state.c_str(), "t3", 2}, {s.list.c_str(), "", 0}};
    ASSERT_EQ(kit_commit_files(s.set, two, 2), 0);
    EXPECT_EQ(s.dir.read("s.bmp") + s.dir.read("s.txt") + s.dir.read("s_list.txt"), "p2t3");

    // Writes outside the set, twice the same member, or nothing: refused, nothing changed.
    const std::string stranger = s.dir.path("other.txt");
    const KitFileWrite outside[] = {{stranger.c_str(), "x", 1}};
    const KitFileWrite twice[] = {{s.state.c_str(), "a", 1}, {s.state.c_str(), "b", 1}};
    EXPECT_EQ(kit_commit_files(s.set, outside, 1), EINVAL);
    EXPECT_EQ(kit_commit_files(s.set, twice, 2), EINVAL);
    EXPECT_EQ(kit_commit_files(s.set, two, 0), EINVAL);
    const char* far_members[] = {"/elsewhere/s.txt"};
    EXPECT_EQ(kit_settle_files({s.record.c_str(), far_members, 1}), EINVAL);
    EXPECT_EQ(s.dir.listing(), "s.bmp s.txt s_list.txt");
}

TEST(FileSet, FolderInAMembersPlaceFailsBeforeAnythingChanges) {
    Set s;
    ASSERT_EQ(s.commit("p1", "t1", "l1"), 0);
    std::filesystem::remove(s.list);
    std::filesystem::create_directory(s.list);
    EXPECT_EQ(s.commit("p2", "t2", "l2"), EISDIR);
    EXPECT_EQ(s.dir.read("s.bmp") + s.dir.read("s.txt"), "p1t1");
    EXPECT_EQ(s.dir.listing(), "s.bmp s.txt s_list.txt");
}

// A failing folder (read-only, refused, full): the error comes back and the
// members stay as they were, with nothing left beside them.
TEST(FileSet, FailingChangesLeaveTheOldSet) {
    for (int error : {EROFS, EACCES, ENOSPC}) {
        SCOPED_TRACE(error);
        Set s;
        ASSERT_EQ(s.commit("p1", "t1", "l1"), 0);
        file_fail_changes_under(s.dir.path("").c_str(), error);
        EXPECT_EQ(s.commit("p2", "t2", "l2"), error);
        EXPECT_EQ(kit_folder_writable(s.dir.path("").c_str()), error);
        file_seams_reset();
        EXPECT_EQ(s.dir.read("s.bmp") + s.dir.read("s.txt") + s.dir.read("s_list.txt"), "p1t1l1");
        EXPECT_EQ(s.dir.listing(), "s.bmp s.txt s_list.txt");
        EXPECT_EQ(kit_folder_writable(s.dir.path("").c_str()), 0);
        EXPECT_EQ(s.dir.listing(), "s.bmp s.txt s_list.txt");
    }
}

// The real thing, without a seam: a folder another user cannot write.
TEST(FileSet, FolderWritableAsTheUserWhoRunsIt) {
    TempDir dir;
    chmod(dir.path("").c_str(), 0755);
    const int signal = run_in_child([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);  // nobody
        _exit(kit_folder_writable(dir.path("").c_str()) == EACCES ? 0 : 4);
    });
    EXPECT_EQ(signal, 0);
    EXPECT_EQ(kit_folder_writable(dir.path("").c_str()), 0);
    dir.write(".velmora-write-test", "left by a killed run");
    EXPECT_EQ(kit_folder_writable(dir.path("").c_str()), 0);
    EXPECT_EQ(dir.listing(), "");
    EXPECT_EQ(kit_folder_writable(dir.path("missing").c_str()), ENOENT);
}

// A kill before any change of a replacement, and then, when the replacement
// was committed, a kill before any change of the settle that finishes it:
// after the next settle the set is wholly old or wholly new, and nothing
// else is in the folder.
TEST(FileSet, KillAtEveryStepLeavesTheSetWhollyOldOrWhollyNew) {
    for (bool first_save : {false, true}) {
        SCOPED_TRACE(first_save ? "first save" : "over an old save");
        const std::string before = first_save ? "none" : "old";
        int olds = 0, news = 0;
        long steps = 0;
        std::string last = before;
        for (long n = 1; steps == 0; ++n) {
            SCOPED_TRACE("killed at change " + std::to_string(n));
            ASSERT_LT(n, 100);
            Set s;
            if (!first_save) {
                ASSERT_EQ(s.commit(big_old, "old", "old"), 0);
            }
            const int signal = run_in_child([&] {
                file_seams_reset();
                file_kill_at_change(n);
                s.commit(big_new, "new", "new");
            });
            if (signal == 0) steps = n - 1;
            else ASSERT_EQ(signal, SIGKILL);
            // A record (whole or torn) is there: the settle itself killed at
            // each of its steps, then run whole.
            const bool recorded = std::filesystem::exists(s.record);
            std::string outcome;
            for (long m = 1; recorded; ++m) {
                ASSERT_LT(m, 100);
                if (run_in_child([&] {
                        file_seams_reset();
                        file_kill_at_change(m);
                        kit_settle_files(s.set);
                    }) == 0)
                    break;
                ASSERT_TRUE(std::filesystem::exists(s.record)) << "settle killed at " << m;
            }
            EXPECT_EQ(kit_settle_files(s.set), 0);
            outcome = s.outcome(big_old, big_new, "old", "new");
            EXPECT_TRUE(outcome == before || outcome == "new") << outcome;
            if (last == "new" || signal == 0) {
                EXPECT_EQ(outcome, "new") << "once committed, a save stays made";
            }
            last = outcome;
            olds += outcome == before;
            news += outcome == "new";
            EXPECT_EQ(s.dir.listing(), outcome == "none" ? "" : "s.bmp s.txt s_list.txt");
        }
        // Both outcomes were met, so the kills fell on both sides of the commit.
        EXPECT_GT(olds, 5);
        EXPECT_GT(news, 3);
        EXPECT_GE(steps, 15);
    }
}

TEST(FileSet, SettleFinishesAWholeRecordAndDiscardsATornOne) {
    const std::string whole_body = "velmora file set\ns.txt\ns_list.txt\n";
    auto record_of = [](const std::string& body) {
        // The same checksum the kit writes: CRC-32 as zlib has it, worked out here bit by bit.
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char ch : body) {
            crc ^= ch;
            for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        char tail[64];
        std::snprintf(tail, sizeof tail, "end %zu %08x\n", body.size(), ~crc);
        return body + tail;
    };
    const std::string whole = record_of(whole_body);
    const struct {
        const char* name;
        std::string record;
        bool finished;
    } cases[] = {
        {"whole", whole, true},
        {"cut short", whole.substr(0, whole.size() - 3), false},
        {"without its last line", whole_body, false},
        {"a byte changed", std::string(whole).replace(20, 1, 1, 'X'), false},
        {"names a stranger", record_of("velmora file set\n../s.txt\n"), false},
        {"wrong heading", record_of("another set\ns.txt\n"), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set s;
        ASSERT_EQ(s.commit("p", "old", "old"), 0);
        s.dir.write("s.txt.new", "new");
        s.dir.write("s_list.txt.new", "new");
        s.dir.write("s.commit", c.record);
        EXPECT_EQ(kit_settle_files(s.set), 0);
        EXPECT_EQ(s.dir.read("s.txt") + s.dir.read("s_list.txt"), c.finished ? "newnew" : "oldold");
        EXPECT_EQ(s.dir.listing(), "s.bmp s.txt s_list.txt");
    }
}

TEST(FileSet, SettleRemovesTheTemporariesOfEarlierVersionsOnly) {
    Set s;
    ASSERT_EQ(s.commit("p", "t", "l"), 0);
    for (const char* stray : {"s.bmp.tmp-a1B2c3", "s.txt.tmp-XXXXXX", "s_list.txt.tmp-000000"})
        s.dir.write(stray, std::string(1000, 'x'));
    for (const char* kept : {"s.txt.tmp-short", "s.txt.tmp-toolong1", "other.txt.tmp-abcdef", "notes.txt"})
        s.dir.write(kept, "kept");
    std::filesystem::create_directory(s.dir.path("s.txt.tmp-folder"));
    EXPECT_EQ(kit_settle_files(s.set), 0);
    EXPECT_EQ(s.dir.listing(),
              "notes.txt other.txt.tmp-abcdef s.bmp s.txt s.txt.tmp-folder s.txt.tmp-short s.txt.tmp-toolong1 "
              "s_list.txt");
}

}  // namespace
