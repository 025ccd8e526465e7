// Saves killed with SIGKILL, at every step of the file layer in turn and at
// random moments while the engine saves over and over: after the next start
// every slot is wholly old or wholly new, no file is torn, and nothing but the
// slot files is left in the game folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "harness/child_process.h"
#include "harness/shift_jis.h"
#include "platform/files/file_calls.h"
#include "system/menu.h"
#include "system/save_files.h"
#include "system/system_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string script = page_of(sjis("あい")) + page_of(sjis("うえ")) + sjis("■");

// A save of generation g: every one of the slot's three files tells g.
void set_generation(int g) {
    kit_set_draw_target(menu_snapshot);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_fill_box(0, 0, 800, 600, kit_color(g & 255, g >> 8 & 255, 77));
    kit_set_draw_target(KIT_BACK_BUFFER);
    page_count = 3;
    page_starts[1] = g;
    page_starts[2] = g + 1;
    resume_pos = g + 1;
}

struct SlotFiles {
    std::optional<std::string> state, list, thumbnail;
    bool operator==(const SlotFiles&) const = default;
};

class KillSaveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    void TearDown() override { kit_delete_image(menu_snapshot), menu_snapshot = -1; }

    // A start of the program over the same folder, as after a kill.
    void start() {
        kit_end();
        headless_reset();
        engine_reset();
        file_seams_reset();
        scene.write("data/000_0001.txt", script);
        ASSERT_EQ(start_up(), 0);
        menu_snapshot = kit_make_surface(800, 600, 0);
    }

    std::optional<std::string> file(const std::string& name) const {
        if (!fs::exists(scene.dir() / name)) return std::nullopt;
        return scene.read(name);
    }
    SlotFiles slot_files(int n) const {
        const std::string d = std::to_string(n);
        return {file("save_0" + d + ".txt"), file("save_list_0" + d + ".txt"), file("save0" + d + ".bmp")};
    }
    void put_slot_files(int n, const SlotFiles& f) {
        const std::string d = std::to_string(n);
        const std::pair<std::string, const std::optional<std::string>*> files[] = {
            {"save_0" + d + ".txt", &f.state}, {"save_list_0" + d + ".txt", &f.list}, {"save0" + d + ".bmp", &f.thumbnail}};
        for (const auto& [name, bytes] : files) {
            fs::remove(scene.dir() / name);
            if (*bytes) scene.write(name, **bytes);
        }
    }
    // Whatever is in the game folder beside data/ and the slot files.
    std::string strays() const {
        std::string out;
        for (const auto& e : fs::directory_iterator(scene.dir())) {
            const std::string name = e.path().filename();
            bool known = name == "data";
            for (char n : {'1', '2', '3'})
                for (const std::string& slot_file :
                     {std::string("save_0") + n + ".txt", std::string("save_list_0") + n + ".txt",
                      std::string("save0") + n + ".bmp"})
                    known = known || name == slot_file;
            if (!known) out += name + " ";
        }
        return out;
    }
    // Something of a save under way: its record or a temporary.
    bool save_under_way() const {
        for (const auto& e : fs::directory_iterator(scene.dir())) {
            const std::string ext = e.path().extension();
            if (ext == ".commit" || ext == ".new") return true;
        }
        return false;
    }

    // The generation every file of slot n tells, -1 when they disagree or one
    // is torn, 0 when the slot has no files.
    int generation_of(int n) const {
        const SlotFiles f = slot_files(n);
        if (!f.state && !f.list && !f.thumbnail) return 0;
        if (!f.state || !f.list || !f.thumbnail || f.thumbnail->size() != 1440054) return -1;
        const uint8_t* px = reinterpret_cast<const uint8_t*>(f.thumbnail->data()) + 54;
        if (px[0] != 77) return -1;
        const int from_picture = px[2] | px[1] << 8;
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = f.state->find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(f.state->substr(at, end - at));
        if (lines.size() != 11 || lines[7] != "2") return -1;
        const int g = std::stoi(lines[8]) - 1;
        if ((g & 0xFFFF) != from_picture) return -1;
        if (*f.list != std::to_string(g) + "\r\n" + std::to_string(g + 1) + "\r\n") return -1;
        return g;
    }

    // The engine saving into the three slots in turn, over and over, killed
    // at a random moment; then the next start. Tells how many kills fell
    // inside a save.
    void random_kills(int rounds) {
        using clock = std::chrono::steady_clock;
        const auto t0 = clock::now();
        for (int n = 1; n <= 3; ++n) {
            set_generation(n);
            ASSERT_EQ(write_slot_files(n), 0);
        }
        const auto save_time = (clock::now() - t0) / 3;
        std::mt19937 random(20260102);
        int inside_a_save = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                // Saving without pause; the parent hears when the first save is made.
                close(ready[0]);
                for (int k = 0;; ++k) {
                    set_generation(1000 * (round + 1) + k);
                    write_slot_files(1 + k % 3);
                    if (k == 0) (void)!write(ready[1], "r", 1);
                }
            }
            close(ready[1]);
            char c;
            (void)!read(ready[0], &c, 1);
            close(ready[0]);
            std::this_thread::sleep_for(save_time * std::uniform_real_distribution<double>(0.0, 3.0)(random));
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            inside_a_save += save_under_way();
            ASSERT_NO_FATAL_FAILURE(start());
            for (int n = 1; n <= 3; ++n) EXPECT_GT(generation_of(n), 0) << "slot " << n << " mixed or torn";
            EXPECT_EQ(strays(), "");
        }
        std::printf("%d of %d kills fell inside a save (one save takes %lld us here)\n", inside_a_save, rounds,
                    (long long)std::chrono::duration_cast<std::chrono::microseconds>(save_time).count());
        RecordProperty("kills_inside_a_save", inside_a_save);
    }

    SystemScenario scene;
};

// A save, then a deletion, each killed before every change it makes in turn.
TEST_F(KillSaveTest, KillAtEveryStepLeavesTheSlotWhollyOldOrWhollyNew) {
    set_generation(1);
    ASSERT_EQ(write_slot_files(1), 0);
    set_generation(2);
    ASSERT_EQ(write_slot_files(2), 0);
    const SlotFiles old1 = slot_files(1), old2 = slot_files(2);
    for (bool deletion : {false, true}) {
        SCOPED_TRACE(deletion ? "deletion" : "save");
        std::vector<SlotFiles> outcomes;
        for (long n = 1;; ++n) {
            SCOPED_TRACE("killed at change " + std::to_string(n));
            ASSERT_LT(n, 100);
            put_slot_files(1, old1);
            set_generation(3);
            const int signal = run_in_child([&] {
                file_kill_at_change(n);
                if (deletion) write_empty_slot(1);
                else write_slot_files(1);
            });
            // What the next start does for the slots (the random kills below
            // run the whole start-up).
            slot_folder_chosen = false;
            settle_slots();
            outcomes.push_back(slot_files(1));
            EXPECT_EQ(strays(), "");
            EXPECT_TRUE(slot_files(2) == old2);
            if (signal == 0) break;
            ASSERT_EQ(signal, SIGKILL);
        }
        const SlotFiles made = outcomes.back();
        ASSERT_FALSE(made == old1);
        int olds = 0, news = 0;
        for (const SlotFiles& o : outcomes) {
            EXPECT_TRUE(o == old1 || o == made);
            olds += o == old1;
            news += o == made;
        }
        EXPECT_GE(olds, 8);  // every temporary, then the record, in turn
        EXPECT_GE(news, 3);  // the renames and what follows them
        if (deletion) {
            EXPECT_TRUE(made.thumbnail == old1.thumbnail);  // a deletion keeps the old picture
            EXPECT_EQ(made.list, "1\r\n");
        } else {
            EXPECT_EQ(generation_of(1), 3);
        }
    }
}

// What a save killed under an earlier version left (1.4 MB a thumbnail) is
// gone after the next start; the reader's other files stay.
TEST_F(KillSaveTest, StartUpRemovesTheTemporariesOfEarlierVersions) {
    set_generation(5);
    ASSERT_EQ(write_slot_files(2), 0);
    const SlotFiles slot2 = slot_files(2);
    scene.write("save02.bmp.tmp-Xy12Ab", std::string(1440054, 'x'));
    scene.write("save_02.txt.tmp-000000", "state");
    scene.write("save_list_03.txt.tmp-a1b2c3", "1\r\n");
    scene.write("notes.txt", "the reader's own");
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(strays(), "notes.txt ");
    EXPECT_TRUE(slot_files(2) == slot2);
}

TEST_F(KillSaveTest, TenRandomKillsWhileSaving) { random_kills(10); }

// Not part of the default run: build/test_system --gtest_also_run_disabled_tests
//   --gtest_filter='*HundredRandomKills*'
TEST_F(KillSaveTest, DISABLED_HundredRandomKillsWhileSaving) { random_kills(100); }

}  // namespace
