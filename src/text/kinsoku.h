// kinsoku.h — the line-breaking classes of Japanese text: which characters may
// not begin a column, which may not end one, and which may hang below it.
#pragma once

#include "text/script.h"

// Closing brackets, 、。，．・：；？！, iteration marks, ー, small kana and the
// hyphens ‐ ～: never the first character of a column.
bool never_starts_column(const ScriptCell& c);
// Opening brackets: never the last character of a column.
bool never_ends_column(const ScriptCell& c);
// 、 and 。: may stand in the place below the column's last one.
bool hangs_below_column(const ScriptCell& c);
// ―― …… ‥‥: the second of a pair is not parted from the first.
bool inseparable(const ScriptCell& before, const ScriptCell& c);
