// script_cells.h — a scenario script as the player sees it: Shift-JIS bytes cut
// into cells (a lead byte takes its trail, CR takes its LF) and laid out on
// pages of 16 columns of 20 places, the last place only for closing
// punctuation. The generator pads pages with it and the game's tests check the
// committed scripts with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game_script {

struct Cell {
    uint8_t lead = 0, trail = 0;
    bool operator==(const Cell&) const = default;
};

constexpr Cell CR_LF{0x0D, 0x0A};
constexpr Cell END_MARK{0x81, 0xA1};     // ■
constexpr Cell CLICK_MARK{0x81, 0xA3};   // ▲
constexpr Cell NOOP_MARK{0x81, 0x9C};    // ●
constexpr Cell PAUSE_MARK{0x81, 0x9A};   // ★
constexpr uint8_t COMMAND_OPEN = '[';
constexpr uint8_t RUBY_OPEN = '{';
constexpr int COMMAND_CELLS = 14;
constexpr int RUBY_CELLS = 4;
constexpr int COLUMNS = 16;
constexpr int PLACES = 20;  // the 20th is the hanging place

inline bool is_two_byte_lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) || b == 0x0D;
}

// Cells exactly as the player's loader cuts them (a lead byte at the very end
// takes 0xFF, the end-of-file value, as its trail).
inline std::vector<Cell> cut_cells(const std::string& bytes) {
    std::vector<Cell> cells;
    for (size_t i = 0; i < bytes.size();) {
        uint8_t b = uint8_t(bytes[i]);
        if (is_two_byte_lead(b)) {
            uint8_t t = i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) : 0xFF;
            cells.push_back({b, t});
            i += 2;
        } else {
            cells.push_back({b, 0});
            i += 1;
        }
    }
    return cells;
}

inline bool is_hanging(const Cell& c) {
    if (c.lead != 0x81) return false;
    return c.trail == 0x6A || c.trail == 0x76 || c.trail == 0x78 || c.trail == 0x41 || c.trail == 0x42;
}

// Where one drawn character lands.
struct Placed {
    size_t cell;  // index into the cells (0-based)
    int page, column, place;
};

struct Layout {
    std::vector<Placed> chars;       // every drawn character, in order
    std::vector<size_t> page_first;  // cell index of the first cell of each page
    int pages = 0;                   // pages begun, the one in progress included
    int column = 0, place = 0;       // where the next character would go
    bool ended = false;              // stopped at ■
};

// Lays the cells out like the page loop: commands, ▲ ● ★ and ruby take no
// place, CR LF ends the column, the 20th place takes only closing punctuation.
// Stops at ■ or at the end of the cells.
inline Layout lay_out(const std::vector<Cell>& cells) {
    Layout out;
    size_t pos = 0;
    int page = 0, column = 0, place = 0;
    out.pages = 1;
    out.page_first.push_back(0);
    auto next_column = [&] {
        place = 0;
        if (++column == COLUMNS) {
            column = 0;
            ++page;
            // Commands and marks right after a full page run before it changes.
            while (pos < cells.size()) {
                const Cell& c = cells[pos];
                if (c.lead == COMMAND_OPEN) pos += COMMAND_CELLS;
                else if (c == CLICK_MARK || c == NOOP_MARK || c == PAUSE_MARK) pos += 1;
                else break;
            }
            if (pos < cells.size()) {
                ++out.pages;
                out.page_first.push_back(pos);
            }
        }
    };
    while (pos < cells.size()) {
        const Cell& c = cells[pos];
        if (c == END_MARK) {
            out.ended = true;
            break;
        }
        if (c.lead == COMMAND_OPEN) {
            pos += COMMAND_CELLS;
        } else if (c == CLICK_MARK || c == NOOP_MARK || c == PAUSE_MARK) {
            pos += 1;
        } else if (c == CR_LF) {
            pos += 1;
            next_column();
        } else if (c.lead == RUBY_OPEN) {
            if (place == PLACES - 1) next_column();
            else pos += RUBY_CELLS;
        } else if (place == PLACES - 1 && !is_hanging(c)) {
            next_column();
        } else {
            out.chars.push_back({pos, page, column, place});
            pos += 1;
            if (++place == PLACES) next_column();
        }
    }
    out.column = column;
    out.place = place;
    return out;
}

}  // namespace game_script
