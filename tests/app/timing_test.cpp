// mouse_in_rect, wait_ms and wait_mouse_release on the headless provider.
#include <gtest/gtest.h>

#include <climits>

#include "app/timing.h"
#include "harness/scenario.h"

// Checks the rectangle test and the two waits against a simulated mouse, clock and window, so
// waits are measured in exact pump counts. Each test creates a Scenario and starts the kit before
// setting input. Pump hooks change that input in the middle of a wait, since the call under test
// keeps control until it returns.
TEST(MouseInRect, BoundsAreInclusiveAndSigned) {
    Scenario s;
    ASSERT_EQ(kit_init(), 0);
    struct Case {
        int x, y, expected;
    } cases[] = {
        {60, 650, 1}, {61, 650, 0}, {60, 651, 0}, {0, 0, 1},
        {-1, 0, 0},   {0, -1, 0},   {30, 300, 1}, {-100000, 300, 0},
    };
    for (const Case& c : cases) {
        headless_set_mouse(c.x, c.y);
        EXPECT_EQ(mouse_in_rect(0, 0, 60, 650), c.expected) << "(" << c.x << ", " << c.y << ")";
    }
    // The point lies on the bottom right corner of a rectangle wholly below zero, so it counts as
    // inside only if the comparison is signed and inclusive.
    headless_set_mouse(-10, -10);
    EXPECT_EQ(mouse_in_rect(-20, -20, -10, -10), 1);
}

TEST(MouseInRect, NothingWhileTheWindowIsInactive) {
    Scenario s;
    ASSERT_EQ(kit_init(), 0);
    headless_set_mouse(30, 300);
    headless_set_active(false);
    EXPECT_EQ(mouse_in_rect(0, 0, 60, 650), 0);
    headless_set_active(true);
    EXPECT_EQ(mouse_in_rect(0, 0, 60, 650), 1);
}

TEST(WaitMs, NothingToWaitDoesNotPump) {
    Scenario s;
    ASSERT_EQ(kit_init(), 0);
    for (int ms : {0, -1, INT_MIN}) {
        wait_ms(ms);
        EXPECT_EQ(headless_pump_count(), 0) << ms;
    }
}

// The virtual clock moves 1 ms a pump, so a wait of n ms takes exactly n pumps,
// also when the 31-bit clock wraps to 0 during it.
TEST(WaitMs, WaitsTheTimeAskedAlsoAcrossTheClockWrap) {
    struct Case {
        // From INT_MAX - 100, 100 pumps reach INT_MAX, the next gives 0 and the remaining 399 end
        // at 399.
        int start, ms, end;
    } cases[] = {
        {1000, 500, 1500},
        {INT_MAX - 100, 500, 399},
        {INT_MAX, 1, 0},
        {0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " for " << c.ms);
        // A new Scenario for each case, as the pump count below must cover this wait alone.
        Scenario s;
        ASSERT_EQ(kit_init(), 0);
        headless_set_clock(c.start);
        wait_ms(c.ms);
        EXPECT_EQ(headless_clock(), c.end);
        EXPECT_EQ(headless_pump_count(), c.ms);
    }
}

TEST(WaitMs, ReturnsAsSoonAsTheWindowIsGone) {
    Scenario s;
    ASSERT_EQ(kit_init(), 0);
    headless_set_pump_hook([] {
        if (headless_pump_count() == 10) headless_destroy_window();
    });
    wait_ms(100000);
    EXPECT_EQ(headless_pump_count(), 10);
}

TEST(WaitMouseRelease, PumpsUntilTheLeftButtonIsUpOrTheWindowIsClosed) {
    Scenario s;
    ASSERT_EQ(kit_init(), 0);
    wait_mouse_release();
    EXPECT_EQ(headless_pump_count(), 0);

    // Right button alone is no reason to wait.
    headless_set_buttons(KIT_MOUSE_RIGHT);
    wait_mouse_release();
    EXPECT_EQ(headless_pump_count(), 0);

    headless_set_buttons(KIT_MOUSE_LEFT | KIT_MOUSE_RIGHT);
    headless_set_pump_hook([] {
        // Losing focus at pump 5 must not pass for a release: the wait lasts until the left button
        // goes up at pump 30.
        if (headless_pump_count() == 5) headless_set_active(false);
        if (headless_pump_count() == 30) headless_set_buttons(KIT_MOUSE_RIGHT);
    });
    wait_mouse_release();
    EXPECT_EQ(headless_pump_count(), 30);

    // A close request ends the program, as in every loop that waits.
    headless_set_buttons(KIT_MOUSE_LEFT);
    // The count carries on from 30, so the close comes ten pumps into this wait.
    headless_set_pump_hook([] {
        if (headless_pump_count() == 40) headless_request_close();
    });
    EXPECT_EQ(Scenario::run([] {
                  wait_mouse_release();
                  // Reached only if the wait returns; a result of 0 shows the program ended inside
                  // it.
                  return 1;
              }),
              0);
    EXPECT_EQ(headless_pump_count(), 40);
}
