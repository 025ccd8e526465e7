// A long read: 1,000 page turns with pictures and music, and a save and a
// load every ten turns across the three slots. At the end the heap is where
// it was after the first 100 turns (within 1 MB), and no descriptor, file,
// picture or sound is left open that was not open then.
#include <dirent.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands/sound.h"
#include "harness/shift_jis.h"
#include "platform/files/file_calls.h"
#include "platform/kit_internal.h"
#include "system/load_screen.h"
#include "system/menu.h"
#include "system/save_files.h"
#include "system/system_fixture.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers make every frame many times slower and keep their own heap:
// a shorter read, and no heap figures.
constexpr int turns_total = 150, turns_before_baseline = 50, turns_per_cycle = 10;
constexpr bool heap_measured = false;
#else
constexpr int turns_total = 1000, turns_before_baseline = 100, turns_per_cycle = 10;
constexpr bool heap_measured = true;
#endif

// Pages of one character each (16 columns, all but the first empty), with a
// picture cut in every 20 pages and the music started again every 40.
std::string soak_script(int pages) {
    std::string s;
    for (int p = 0; p < pages; ++p) {
        if (p % 20 == 0) s += p % 40 == 0 ? "[bg_dawn1.jp2]" : "[bg_room1.jp2]";
        if (p % 40 == 0) s += "[BGM_0001.wav]";
        s += sjis("あ");
        for (int c = 0; c < 16; ++c) s += "\r\n";
    }
    return s + sjis("■");
}

struct Usage {
    size_t heap = 0;  // bytes in use, from the heap and in mapped blocks
    int descriptors = 0, files = 0, pictures = 0, sounds = 0;
};

int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

Usage usage_now() {
    Usage u;
    const struct mallinfo2 m = mallinfo2();
    u.heap = m.uordblks + m.hblkhd;
    u.descriptors = open_descriptors();
    u.files = file_handles_open();
    // Handles count up from 1; a fresh one marks the end of those given so far.
    const int top = kit_make_surface(1, 1, 0);
    kit_delete_image(top);
    for (int h = 1; h < top; ++h) {
        int w = 0, hh = 0;
        u.pictures += kit_image_size(h, &w, &hh) == 0;
    }
    for (int h = 1; h < 100000; ++h) u.sounds += kit_sound_volume(h) != -1;
    return u;
}

struct SoakDone {};

class Soak {
public:
    void on_pump() {
        // Quiet: no frame shown, no other work done, no file open (a script
        // loading pumps after every cell with its file open), the music's
        // volume still (a fade changes it every 10 ms).
        const int flips = headless_flip_count();
        const uint64_t work = kit_work_count();
        const int volume = kit_sound_volume(bgm_sound);
        const bool still = flips == last_flips_ && work == last_work_ && volume == last_volume_;
        quiet_ = still && file_handles_open() == 0 ? quiet_ + 1 : 0;
        last_flips_ = flips;
        last_work_ = work;
        last_volume_ = volume;
        if (hold_ > 0) {
            if (--hold_ == 0) headless_set_buttons(0);
            return;
        }
        // Quiet for longer than a step of any fade or pause: the engine waits
        // for the reader at the end of a page.
        if (quiet_ < 100) return;
        quiet_ = 0;
        if (turns == turns_before_baseline && !baseline_taken) {
            baseline = usage_now();
            baseline_taken = true;
        }
        if (turns == turns_total) {
            at_end = usage_now();
            throw SoakDone{};
        }
        if (turns % turns_per_cycle == turns_per_cycle / 2 && cycles < turns / turns_per_cycle + 1) {
            save_and_ask_load();
            return;  // the press below turns the page, then the load runs
        }
        headless_set_buttons(KIT_MOUSE_LEFT);
        hold_ = 3;
        ++turns;
    }

    int turns = 0, cycles = 0, failed_saves = 0;
    bool baseline_taken = false;
    Usage baseline, at_end;

private:
    // What the save screen does on a yes, then what the load screen does on one.
    void save_and_ask_load() {
        const int slot = 1 + cycles % 3;
        menu_snapshot = kit_make_image(800, 600);
        kit_set_draw_target(KIT_FRONT_BUFFER);
        kit_copy_target_to_image(0, 0, 800, 600, menu_snapshot);
        kit_set_draw_target(KIT_BACK_BUFFER);
        failed_saves += write_slot_files(slot) != 0;
        kit_delete_image(menu_snapshot);
        menu_snapshot = -1;
        load_request = slot;
        ++cycles;
    }

    int quiet_ = 0, last_flips_ = -1, hold_ = 0;
    uint64_t last_work_ = 0;
    int last_volume_ = -1;
};

TEST(Soak, LongReadWithSavesAndLoadsKeepsMemoryAndHandles) {
    SystemScenario scene;
    for (const char* name : {"bg_dawn1.jpg", "bg_room1.jpg", "BGM_0001.wav", "fademask.png", "frame_nomal.png"}) {
        scene.copy_from_source(std::string("game/data/") + name, std::string("data/") + name);
        // Dated an hour back, as a game's files are: the kit keeps a decoded
        // picture only once its file has stopped changing, and that must not
        // happen to fall between the two measurements.
        std::filesystem::last_write_time(scene.dir() / "data" / name,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    ASSERT_NO_FATAL_FAILURE(scene.start(soak_script(turns_total + turns_total / turns_per_cycle + 40)));
    headless_set_key(KIT_KEY_LSHIFT, true);  // characters without their fade
    headless_set_pump_limit(20'000'000);
    Soak soak;
    headless_set_pump_hook([&] { soak.on_pump(); });
    try {
        page_loop();
    } catch (const SoakDone&) {
    }
    headless_set_pump_hook({});

    EXPECT_EQ(soak.turns, turns_total);
    EXPECT_EQ(soak.cycles, turns_total / turns_per_cycle);
    EXPECT_EQ(soak.failed_saves, 0);
    ASSERT_TRUE(soak.baseline_taken);
    EXPECT_STREQ(bgm_path, "data/BGM_0001.wav");
    EXPECT_GT(kit_sound_playing(bgm_sound), 0);
    const Usage& b = soak.baseline;
    const Usage& e = soak.at_end;
    std::printf("after %d turns: heap %zu, descriptors %d, files %d, pictures %d, sounds %d\n", turns_before_baseline,
                b.heap, b.descriptors, b.files, b.pictures, b.sounds);
    std::printf("after %d turns: heap %zu, descriptors %d, files %d, pictures %d, sounds %d\n", turns_total, e.heap,
                e.descriptors, e.files, e.pictures, e.sounds);
    if (heap_measured) {
        EXPECT_LE(e.heap, b.heap + (1u << 20));
    }
    EXPECT_EQ(e.descriptors, b.descriptors);
    EXPECT_EQ(e.files, 0);
    EXPECT_EQ(b.files, 0);
    EXPECT_EQ(e.pictures, b.pictures);
    EXPECT_EQ(e.sounds, b.sounds);
}

}  // namespace
