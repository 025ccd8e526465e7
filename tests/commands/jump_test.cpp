// The scenario jump: a new script from its first cell, or a report and no change.
#include "command_fixture.h"
#include "commands/sound.h"
#include "harness/shift_jis.h"
#include "text/glyph.h"
#include "text/page_loop.h"

using namespace fixture;

TEST_F(CommandTest, JumpLoadsTheScriptAndStartsItsPageRecordAgain) {
    scenario.write("data/000_0002.txt", "AB[frame_of.com]");
    std::strcpy(bg_path, "data/keep.jpg");
    // Seeds values that differ from what the jump must leave (0, 0, 1 and 1), so a field it fails
    // to reset shows up below.
    page_starts[1] = 1;
    page_starts[2] = 300;
    page_count = 3;
    resume_pos = 300;
    dim_flag = 0;

    Activity a = run("[000_0002.txt]");
    EXPECT_EQ(a.flips, 0);
    EXPECT_STREQ(script_path, "data/000_0002.txt");
    // Cells count from 1, so "AB[" puts 'A' in cell 1 and '[' in cell 3.
    EXPECT_EQ(script_cell(1).lead, 'A');
    EXPECT_EQ(script_cell(3).lead, '[');
    EXPECT_EQ(page_starts[1], 0);
    EXPECT_EQ(page_starts[2], 0);
    EXPECT_EQ(page_count, 1);
    EXPECT_EQ(resume_pos, 1);
    EXPECT_EQ(restart_flag, 1);
    EXPECT_EQ(script_pos, 1) << "the page loop moves script_pos, not the command";
    // Only the script changes.
    EXPECT_STREQ(bg_path, "data/keep.jpg");
    EXPECT_EQ(dim_flag, 0);
}

TEST_F(CommandTest, JumpToAMissingScriptReportsOnTheCurrentTargetAndChangesNothing) {
    // None of these equals what a successful jump leaves (0, 1 and 1), so a partial reset would be
    // caught.
    page_starts[1] = 1;
    page_count = 2;
    resume_pos = 40;
    const std::string path = script_path;

    // The report lands on whatever is the draw target: here a scratch surface.
    const int target = kit_make_surface(800, 600, 1);
    kit_set_draw_target(target);
    show_screen({0, 0, 0});
    // show_screen leaves the back buffer as the draw target; without selecting the scratch surface
    // again, the report would not land there.
    kit_set_draw_target(target);
    const auto screen = pixels(KIT_BACK_BUFFER);
    Activity a = run("[nosuch01.txt]");

    EXPECT_EQ(a.flips, 0);
    EXPECT_EQ(script_path, path);
    // "[nosuch01.txt]" is 14 bytes, which place_command stored as script_end; cell 2 holds the
    // first letter after the bracket.
    EXPECT_EQ(script_end, 14);  // the command's own script, as placed
    EXPECT_EQ(script_cell(2).lead, 'n');
    EXPECT_EQ(page_starts[1], 1);
    EXPECT_EQ(page_count, 2);
    EXPECT_EQ(resume_pos, 40);
    EXPECT_EQ(restart_flag, 0);
    EXPECT_EQ(pixels(KIT_BACK_BUFFER), screen);

    const auto drawn = pixels(target);
    const int expect = kit_make_surface(800, 600, 1);
    kit_set_draw_target(expect);
    kit_draw_text(0, 30, kit_color(255, 255, 255), sjis("ファイルオープン失敗").c_str());
    EXPECT_EQ(drawn, pixels(expect));
    // Two blank surfaces would also compare equal, so this rules out a report that drew nothing.
    EXPECT_NE(drawn, std::vector<uint32_t>(drawn.size(), 0u)) << "nothing was drawn";
}
