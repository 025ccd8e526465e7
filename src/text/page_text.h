// page_text.h — the text of a page as the reader saw it, as UTF-8, for the
// outputs that hand it to other programs (clipboard, stdout, WebSocket,
// speech) and for copying a page on demand.
//
// The cells are walked over the page's grid exactly as the page loop and the
// history lay them out: commands, the marks ▲ ● ★ and line breaks set
// nothing; a ruby annotation is dropped, or kept in full-width parentheses
// after its base (漢字（かんじ）, consecutive annotated characters sharing one
// pair); the walk ends at the end mark ■, which the page loop never passes.
// A page is one line: it holds no line break.
#pragma once

#include <string>

enum class RubyStyle { dropped, paren };

// The text of the cells from `from` up to (not including) `until` that a page
// whose layout began at `from` would set, stopping where the grid of 16
// columns of 20 places is full. A reading before `from` does not count.
std::string page_text(int from, int until, RubyStyle style);

// The cells of the page being read that were set since `seen_from` (the cell
// after the last wait, or the page's top): what one wait hands on.
std::string reading_text(int seen_from, RubyStyle style);
// Page n of the history (1 .. page_count - 1) as the history viewer lays it
// out: the page being read up to the reading position.
std::string history_page_text(int page, RubyStyle style);
