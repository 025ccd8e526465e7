// page_text.cpp — a page's text as UTF-8 over the grid the page loop uses.
#include "text/page_text.h"

#include <climits>

#include "platform/kit.h"
#include "text/glyph.h"
#include "text/page_steps.h"
#include "text/script.h"

namespace {

constexpr int columns = 16, places = 20;  // the hanging place is the 20th

bool is_mark(const ScriptCell& c, int trail) { return c.lead == 0x81 && c.trail == trail; }

std::string utf8_of(const ScriptCell& c) {
    char out[16];
    kit_sjis_to_utf8(cell_text(c), out, sizeof out);
    return out;
}

// The reading of a ruby annotation at pos ("{" r1 r2 closing), without the
// ideographic spaces that pad a one-character reading.
std::string reading_of(int pos) {
    std::string reading;
    for (int i = 1; i <= 2; ++i) {
        const ScriptCell& c = script_cell(pos + i);
        if (!is_mark(c, 0x40)) reading += utf8_of(c);
    }
    return reading;
}

// Builds the line: characters as they are set, readings held back until the
// run of annotated characters ends.
struct Line {
    RubyStyle style;
    std::string text;
    std::string pending_reading;  // of the annotation met since the last character
    std::string run_reading;      // of the run of annotated characters just set

    void close_run() {
        if (!run_reading.empty()) text += "\xEF\xBC\x88" + run_reading + "\xEF\xBC\x89";  // （ ）
        run_reading.clear();
    }
    void annotate(const std::string& reading) {
        if (style == RubyStyle::paren) pending_reading = reading;
    }
    void set(const ScriptCell& c) {
        if (pending_reading.empty()) close_run();
        text += utf8_of(c);
        run_reading += pending_reading;
        pending_reading.clear();
    }
    std::string done() {
        close_run();
        return text;
    }
};

}  // namespace

std::string page_text(int from, int until, RubyStyle style) {
    Line line{style, {}, {}, {}};
    int pos = from;
    for (int column = 0; column < columns; ++column) {
        for (int place = 0; place < places; ++place) {
            // The page loop's steps: cells that take no place, then the one
            // that takes this place or moves on to the next column.
            StepThen then = StepThen::same_place;
            while (then == StepThen::same_place) {
                if (pos >= until) return line.done();
                const ScriptCell& c = script_cell(pos);
                const PageStep step = page_step(c, place == places - 1);
                if (step.kind == StepKind::end_mark) return line.done();  // nothing after it is ever set
                if (step.taken && step.kind == StepKind::ruby) line.annotate(reading_of(pos));
                if (step.taken && step.kind == StepKind::character) line.set(c);
                pos += step.cells;
                then = step.then;
            }
            if (then == StepThen::next_column) break;
        }
    }
    return line.done();
}

std::string reading_text(int seen_from, RubyStyle style) { return page_text(seen_from, script_pos, style); }

std::string history_page_text(int page, RubyStyle style) {
    if (page < 1 || page >= page_count || page >= page_starts_capacity) return "";
    // The page being read is shown up to the reading position, the cell there included.
    const int until = page == page_count - 1 ? script_pos + 1 : INT_MAX;
    return page_text(page_starts[page], until, style);
}
