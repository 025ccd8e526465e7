// scripted_reading.h — the one scripted reader of the engine's tests: it acts
// when the engine waits (it has presented no frame for a while: some loop
// waits for input), or when the test says, and may record every frame the
// engine presents (one hash a frame), for replaying readings and looking at
// the engine along the way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/providers/headless/headless.h"
#include "platform/kit.h"

// The frame as shown: the colour channels of the front buffer, hashed a pixel
// pair at a time (FNV-style multiply, then a shift so high bits feed back).
inline uint64_t frame_hash() {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(KIT_FRONT_BUFFER, &w, &h);
    uint64_t hash = 0xcbf29ce484222325ull ^ (uint64_t(uint32_t(w)) << 32 | uint32_t(h));
    if (!px) return hash;
    const size_t n = size_t(w) * size_t(h);
    size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const uint64_t pair = uint64_t(px[i] & 0xFFFFFFu) << 32 | (px[i + 1] & 0xFFFFFFu);
        hash = (hash ^ pair) * 0x100000001b3ull;
        hash ^= hash >> 29;
    }
    if (i < n) hash = ((hash ^ (px[i] & 0xFFFFFFu)) * 0x100000001b3ull) ^ (hash >> 29);
    return hash;
}

// Thrown from the pump hook once the reader has done everything and the
// engine waits again.
struct ReadingDone {};

// One thing the reader does. It starts when the engine has been idle (many
// pumps without a frame: some loop waits for input), or at once, or after a
// number of frames since the previous step, or once a condition holds; it
// holds its input for `hold` pumps before the next step may start.
struct ReaderAction {
    enum class When { idle, now, after_frames, ready } when = When::idle;
    int frames = 0;                          // for after_frames
    int x = -1, y = -1;                      // pointer; -1 leaves it
    int buttons = -1;                        // -1 leaves them
    std::vector<std::pair<int, bool>> keys;  // key code, held
    int wheel = 0;                           // steps turned, + up
    int hold = 4;
    std::function<void()> look;              // runs as the step starts, before its input
    std::function<bool()> ready;             // for When::ready

    static ReaderAction input(When when, int x, int y, int buttons, std::vector<std::pair<int, bool>> keys = {},
                              int wheel = 0, int hold = 4) {
        ReaderAction a;
        a.when = when;
        a.x = x, a.y = y, a.buttons = buttons;
        a.keys = std::move(keys);
        a.wheel = wheel;
        a.hold = hold;
        return a;
    }
};

class ScriptedReading {
public:
    // The default idle: more pumps than any fade, pause, sound fade or load
    // takes without a frame. Readings without those may use less.
    explicit ScriptedReading(int idle_pumps = 6000) : idle_pumps_(idle_pumps) {}

    ScriptedReading& add(ReaderAction a) {
        actions_.push_back(std::move(a));
        return *this;
    }
    // A press and release of the left button at (x, y), once the engine waits.
    ScriptedReading& click(int x, int y, ReaderAction::When when = ReaderAction::When::idle) {
        add(ReaderAction::input(when, x, y, KIT_MOUSE_LEFT));
        return add(ReaderAction::input(ReaderAction::When::now, -1, -1, 0));
    }
    ScriptedReading& key_press(int code) {
        add(ReaderAction::input(ReaderAction::When::idle, -1, -1, -1, {{code, true}}));
        return add(ReaderAction::input(ReaderAction::When::now, -1, -1, -1, {{code, false}}));
    }
    ScriptedReading& hover(int x, int y, ReaderAction::When when = ReaderAction::When::idle, int frames = 0) {
        ReaderAction a = ReaderAction::input(when, x, y, 0);
        a.frames = frames;
        return add(std::move(a));
    }
    ScriptedReading& hold_key(int code, bool held, ReaderAction::When when = ReaderAction::When::idle) {
        return add(ReaderAction::input(when, -1, -1, -1, {{code, held}}));
    }
    ScriptedReading& wheel(int steps, ReaderAction::When when = ReaderAction::When::idle, int frames = 0) {
        ReaderAction a = ReaderAction::input(when, -1, -1, -1, {}, steps);
        a.frames = frames;
        return add(std::move(a));
    }
    // Looks at the engine once it waits, touching no input.
    ScriptedReading& look(std::function<void()> fn, ReaderAction::When when = ReaderAction::When::idle) {
        ReaderAction a = ReaderAction::input(when, -1, -1, -1, {}, 0, 0);
        a.look = std::move(fn);
        return add(std::move(a));
    }
    // The next step starts once ready() holds (checked at every pump).
    ScriptedReading& when_ready(std::function<bool()> ready, ReaderAction a) {
        a.when = ReaderAction::When::ready;
        a.ready = std::move(ready);
        return add(std::move(a));
    }

    // How a run with the reader ended.
    enum class Ended {
        returned,     // fn came back by itself
        reader_done,  // every step ran and the engine waited again
        exited,       // the program ended (exit_status())
    };

    // Runs fn with this reader on the pump hook, recording nothing.
    Ended run(const std::function<void()>& fn) {
        headless_set_pump_hook([this] { on_pump(); });
        Ended ended = Ended::returned;
        try {
            fn();
        } catch (const ReadingDone&) {
            ended = Ended::reader_done;
        } catch (const HeadlessExit& e) {
            exit_status_ = e.status;
            ended = Ended::exited;
        }
        headless_set_pump_hook({});
        return ended;
    }

    // Runs fn with this reader and records every frame; the frames' hashes in order.
    std::vector<uint64_t> record(const std::function<void()>& fn) {
        std::vector<uint64_t> frames;
        headless_set_flip_hook([this, &frames] {
            frames.push_back(frame_hash());
            if (each_frame_) each_frame_();
        });
        run(fn);
        headless_set_flip_hook({});
        return frames;
    }
    // Runs at every presented frame, after it was recorded.
    void each_frame(std::function<void()> fn) { each_frame_ = std::move(fn); }
    bool finished() const { return next_ >= actions_.size(); }
    int exit_status() const { return exit_status_; }

private:
    void on_pump() {
        const int flips = headless_flip_count();
        if (flips != last_flips_) {
            last_flips_ = flips;
            quiet_ = 0;
        } else {
            ++quiet_;
        }
        if (hold_ > 0) {
            --hold_;
            return;
        }
        if (next_ >= actions_.size()) {
            if (quiet_ >= idle_pumps_) throw ReadingDone{};
            return;
        }
        const ReaderAction& a = actions_[next_];
        if (a.when == ReaderAction::When::idle && quiet_ < idle_pumps_) return;
        if (a.when == ReaderAction::When::after_frames && flips - flips_at_last_ < a.frames) return;
        if (a.when == ReaderAction::When::ready && !a.ready()) return;
        ++next_;
        quiet_ = 0;
        hold_ = a.hold;
        flips_at_last_ = flips;
        if (a.look) a.look();
        if (a.x >= 0) headless_set_mouse(a.x, a.y);
        if (a.buttons >= 0) headless_set_buttons(a.buttons);
        for (const auto& [code, held] : a.keys) headless_set_key(code, held);
        if (a.wheel != 0) headless_add_wheel(a.wheel);
    }

    int idle_pumps_;
    std::function<void()> each_frame_;
    std::vector<ReaderAction> actions_;
    size_t next_ = 0;
    int hold_ = 0;
    int quiet_ = 0;
    int last_flips_ = -1;
    int flips_at_last_ = 0;
    int exit_status_ = -1;
};
