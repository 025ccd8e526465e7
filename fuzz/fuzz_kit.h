// fuzz_kit.h — what the harnesses share: a scratch game folder, the engine
// started once on the headless provider with drawing skipped, and a reader
// that always moves the text on.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"

// Makes a fresh scratch folder (on tmpfs when there is one) with a data/
// folder inside, makes it the working directory, and points the reader's
// own folder (read.dat, saves of an unwritable folder) into it. Once a process.
inline const std::string& fuzz_scratch() {
    static const std::string dir = [] {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string tmpl = std::string(base) + "/velmora-fuzz-XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) {
            std::perror("velmora fuzz: scratch folder");
            std::abort();
        }
        std::filesystem::create_directories(tmpl + "/data");
        std::filesystem::current_path(tmpl);
        setenv("XDG_DATA_HOME", (tmpl + "/xdg").c_str(), 1);
        // The folder goes when the process ends normally (libFuzzer's exit
        // after -runs or -max_total_time, the replay's end).
        static const struct Cleanup {
            std::string path;
            ~Cleanup() {
                std::error_code ec;
                std::filesystem::current_path("/", ec);
                std::filesystem::remove_all(path, ec);
            }
        } cleanup{tmpl};
        return tmpl;
    }();
    return dir;
}

// Writes bytes to a path relative to the scratch folder; false when it cannot.
inline bool fuzz_write(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Ends a harness's run of the engine from inside a pump.
struct FuzzRunDone {};

// The reader who always moves on: Return toggles at every pump, so every
// click wait sees it held and every page wait sees the count change. With
// hurry, left Shift is held too, but for one pump in four (when nothing is
// held, so a wait for any new press ends), so most characters are set at
// once. The pointer rests mid-window, away from the menu strip. stop() is
// asked at every pump; a true ends the run (FuzzRunDone is thrown), as does
// the budget of pumps.
template <class Stop>
void fuzz_reader_always_advancing(int64_t pump_budget, bool hurry, Stop stop) {
    headless_set_mouse(400, 300);
    headless_set_buttons(0);
    headless_set_key(KIT_KEY_LSHIFT, false);
    const int64_t until = headless_pump_count() + pump_budget;
    headless_set_pump_hook([until, hurry, stop, pump = int64_t(0)]() mutable {
        ++pump;
        headless_set_key(KIT_KEY_RETURN, pump % 2 == 1);
        if (hurry) headless_set_key(KIT_KEY_LSHIFT, pump % 4 != 0);
        if (headless_pump_count() >= until || stop()) throw FuzzRunDone{};
    });
}

// Runs fn, which may end by FuzzRunDone or by the program's own exit.
template <class Fn>
void fuzz_run(Fn fn) {
    try {
        fn();
    } catch (const FuzzRunDone&) {
    } catch (const HeadlessExit&) {
    }
    headless_set_pump_hook({});
}
