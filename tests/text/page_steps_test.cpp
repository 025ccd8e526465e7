// The page loop's stepping rules as the loop and the author tools share them:
// what each cell takes and where the loop goes, in a middle place of a column
// and in the lowest one, where only what may hang is set.
#include <gtest/gtest.h>

#include <string>

#include "harness/shift_jis.h"
#include "text/page_steps.h"

namespace {

ScriptCell cell_of(const std::string& bytes) {
    return ScriptCell{static_cast<unsigned char>(bytes[0]),
                      static_cast<unsigned char>(bytes.size() > 1 ? bytes[1] : 0), 0};
}

}  // namespace

TEST(PageSteps, WhatEachCellTakesAndWhereTheLoopGoes) {
    using K = StepKind;
    using T = StepThen;
    struct Case {
        std::string cell;  // Shift-JIS
        bool lowest;
        K kind;
        int cells;  // 0: left where it is
        T then;
    };
    const Case cases[] = {
        {sjis("あ"), false, K::character, 1, T::next_place},
        {sjis("あ"), true, K::character, 0, T::next_place},  // begins the next column
        {sjis("、"), true, K::character, 1, T::next_place},
        {sjis("」"), true, K::character, 1, T::next_place},
        {sjis("。"), true, K::character, 1, T::next_place},
        {sjis("「"), true, K::character, 0, T::next_place},
        {sjis("■"), false, K::end_mark, 0, T::next_place},
        {"[", false, K::command, 14, T::same_place},
        {"[", true, K::command, 14, T::same_place},
        {"{", false, K::ruby, 4, T::same_place},
        {"{", true, K::ruby, 0, T::next_column},  // moves on with its base
        {"\r\n", true, K::line_break, 1, T::next_column},
        {sjis("▲"), true, K::click_wait, 1, T::same_place},
        {sjis("●"), false, K::no_op, 1, T::same_place},
        {sjis("★"), true, K::pause, 1, T::same_place},
        {"\r", false, K::character, 1, T::next_place},  // a lone CR is no line break
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.cell) + (c.lowest ? " in the lowest place" : ""));
        const PageStep s = page_step(cell_of(c.cell), c.lowest);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.taken, c.cells > 0);
        EXPECT_EQ(s.cells, c.cells);
        EXPECT_EQ(s.then, c.then);
    }
    // Only what takes no place runs between two pages.
    for (K kind : {K::command, K::click_wait, K::no_op, K::pause}) EXPECT_TRUE(takes_no_place(kind));
    for (K kind : {K::end_mark, K::line_break, K::ruby, K::character}) EXPECT_FALSE(takes_no_place(kind));
}
