// The advance waits driven by a scripted reader: which inputs advance, the
// two changes of wait_page, the release limit, the inactive window and the
// close request.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "harness/shift_jis.h"
#include "text/text_fixture.h"
#include "text/waits.h"

namespace {

// The reader's input from a given pump on (pumps counted from the wait's start).
struct Input {
    int keys = 0;  // bit 0 Return, 1 keypad Enter, 2 Space, 3 left Shift
    int buttons = 0;
    bool active = true;
    bool close = false;
};
constexpr int RET = 1, PAD = 2, SPC = 4, SHIFT = 8;

void apply(const Input& in) {
    headless_set_key(KIT_KEY_RETURN, in.keys & RET);
    headless_set_key(KIT_KEY_NUMPAD_ENTER, in.keys & PAD);
    headless_set_key(KIT_KEY_SPACE, in.keys & SPC);
    headless_set_key(KIT_KEY_LSHIFT, in.keys & SHIFT);
    headless_set_buttons(in.buttons);
    headless_set_active(in.active);
    if (in.close) headless_request_close();
}

struct Outcome {
    int pumps;    // pumps until the wait returned; -1 when it did not within the limit
    int status;   // the exit status when the program ended, else -2
};

// Runs wait with the input timeline (pump number -> input, 0 = before the wait).
Outcome run_wait(void (*wait)(), const std::map<int, Input>& timeline, int limit = 2000) {
    auto at = timeline.find(0);
    apply(at != timeline.end() ? at->second : Input{});
    int pumps = 0;
    headless_set_pump_hook([&] {
        ++pumps;
        auto it = timeline.find(pumps);
        if (it != timeline.end()) apply(it->second);
        if (pumps > limit) throw StopLoop{};
    });
    Outcome out{-1, -2};
    try {
        out.status = Scenario::run([&] {
            wait();
            return -2;
        });
        if (out.status == -2) out.pumps = pumps;
    } catch (const StopLoop&) {
    }
    headless_set_pump_hook({});
    return out;
}

class WaitTest : public ::testing::Test {
protected:
    void SetUp() override { scene.start(sjis("■")); }
    TextScenario scene;
};

TEST_F(WaitTest, PageTurnsAfterTheInputCountChangesTwice) {
    struct Case {
        const char* name;
        std::map<int, Input> timeline;
        int pumps;
    };
    const Input none{}, button{0, KIT_MOUSE_LEFT}, ret{RET}, space_ret{SPC | RET};
    const std::vector<Case> cases = {
        {"press then release", {{5, button}, {9, none}}, 9},
        {"held from before: release then press", {{0, ret}, {5, none}, {9, ret}}, 9},
        {"a second key on top counts as a change", {{0, Input{SPC}}, {5, space_ret}, {9, Input{SPC}}}, 9},
        {"keypad Enter", {{5, Input{PAD}}, {9, none}}, 9},
        {"changes while inactive are not seen",
         {{0, Input{0, 0, false}}, {3, Input{RET, 0, false}}, {6, Input{0, 0, false}}, {10, none},
          {12, ret}, {15, none}},
         15},
        {"right button and Shift are no advance",
         {{5, Input{SHIFT, KIT_MOUSE_RIGHT}}, {9, none}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int flips = headless_flip_count();
        EXPECT_EQ(run_wait(wait_page, c.timeline, 100).pumps, c.pumps);
        EXPECT_EQ(headless_flip_count(), flips + 1) << "one flip as it begins";
    }
}

TEST_F(WaitTest, ClickWaitAdvancesOnAnyInputAndWaitsBrieflyForTheButton) {
    struct Case {
        const char* name;
        std::map<int, Input> timeline;
        int pumps;  // the present as it begins pumps once
    };
    const Input none{}, button{0, KIT_MOUSE_LEFT};
    const std::vector<Case> cases = {
        {"Return held passes at once", {{0, Input{RET}}}, 2},
        {"keypad Enter", {{4, Input{PAD}}}, 4},
        {"Space has no release wait", {{4, Input{SPC}}}, 4},
        {"left Shift skips without a pass", {{0, Input{SHIFT}}}, 1},
        {"left Shift while inactive does not skip", {{0, Input{SHIFT, 0, false}}}, -1},
        {"button: waits for the release", {{4, button}, {30, none}}, 30},
        {"button held: at most 500 ms", {{4, button}}, 4 + 501},
        {"inactive window takes no input", {{0, Input{RET, KIT_MOUSE_LEFT, false}}}, -1},
        {"right button is no advance", {{4, Input{0, KIT_MOUSE_RIGHT}}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_wait(wait_click, c.timeline, 1000).pumps, c.pumps);
    }
}

TEST_F(WaitTest, CloseRequestEndsTheProgramFromAWait) {
    struct Case {
        const char* name;
        void (*wait)();
        std::map<int, Input> timeline;
    };
    const std::vector<Case> cases = {
        {"page wait", wait_page, {{5, Input{0, 0, true, true}}}},
        {"click wait", wait_click, {{5, Input{0, 0, true, true}}}},
        // Closed from the task bar while another window has the focus.
        {"inactive: the click wait", wait_click, {{5, Input{0, 0, false, true}}}},
        {"inactive: the page wait", wait_page, {{5, Input{0, 0, false, true}}}},
        {"the release wait", wait_click, {{4, Input{0, KIT_MOUSE_LEFT}}, {6, Input{0, KIT_MOUSE_LEFT, false, true}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!headless_window_open()) scene.start(sjis("■"));
        EXPECT_EQ(run_wait(c.wait, c.timeline, 300).status, 0);
        EXPECT_FALSE(headless_window_open());
    }
}

}  // namespace
