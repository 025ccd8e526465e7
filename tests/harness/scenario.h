// scenario.h — runs the real engine on the headless provider in a scratch
// working directory, with fixture files written by the test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/shell.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"

class Scenario {
public:
    Scenario() {
        namespace fs = std::filesystem;
        old_dir_ = fs::current_path();
        char tmpl[] = "/tmp/velmora-test-XXXXXX";
        dir_ = mkdtemp(tmpl);
        fs::create_directories(dir_ / "data");
        fs::current_path(dir_);
        // What the player keeps for the reader (read.dat, saves of a game
        // folder that cannot be written) stays in the scratch folder too.
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_xdg_ = old, had_xdg_ = true;
        setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
        // And the reader's settings.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_config_ = old, had_config_ = true;
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        headless_reset();
        engine_reset();
    }
    ~Scenario() {
        kit_end();
        if (had_xdg_)
            setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        if (had_config_)
            setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::current_path(old_dir_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // Writes bytes to a path relative to the working directory. Japanese text
    // is written as Shift-JIS, converted with sjis() (harness/shift_jis.h).
    void write(const std::string& path, const std::string& bytes) {
        auto p = dir_ / path;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string read(const std::string& path) const {
        std::ifstream in(dir_ / path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Copies a file of the repository (for example "game/data/fademask.png").
    void copy_from_source(const std::string& from, const std::string& to) {
        std::filesystem::copy_file(std::filesystem::path(VELMORA_SOURCE_DIR) / from, dir_ / to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Runs fn; returns the status kit_exit was called with, or fn's own result.
    static int run(const std::function<int()>& fn) {
        try {
            return fn();
        } catch (const HeadlessExit& e) {
            return e.status;
        }
    }
    // The whole program: start-up and the page loop, until it ends.
    static int run_main_loop() { return run([] { return main_loop(); }); }

private:
    std::filesystem::path old_dir_;
    std::filesystem::path dir_;
    std::string old_xdg_;
    bool had_xdg_ = false;
    std::string old_config_;
    bool had_config_ = false;
};
