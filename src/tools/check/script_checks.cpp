// script_checks.cpp — one script as the player reads it: its bytes and line
// ends, its commands and ruby, and how its text ends.
#include <cstdio>
#include <string>

#include "tools/check/check_parts.h"

namespace {

// Judges one script in the way the player reads it. check_script looks at the encoding, has
// walk_script turn the cells into steps, checks the bytes of each cell up to the last one read,
// and hands commands, rubies and marks to their own checks; check_end then judges where the
// reading stopped and what lies beyond. Positions are cell numbers from 1 up to kept(), and
// finding_at turns them into line and column. A check returns early when a finding makes its later
// questions pointless, so one slip is not told several times.
std::string hex(int b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b & 0xFF);
    return text;
}

// "'A'" for a printable byte, "0x0D" for any other.
std::string byte_shown(int b) {
    if (b >= 0x20 && b < 0x7F) return std::string("'") + char(b) + "'";
    return hex(b);
}

std::string quoted(const ScriptCell& c) { return std::string("'").append(display_cell(c)).append("'"); }

// The gap from 0xA0 to 0xDF holds the half-width katakana, which are one byte each: 0x82 needs a
// trail, 0xB1 is a character alone.
bool is_sjis_lead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// 0x7F is the hole in the range: no character has it as its second byte.
bool is_sjis_trail(int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
// Single bytes that Shift-JIS gives no character.
bool is_odd_byte(int b) { return b == 0x80 || b == 0xA0 || b >= 0xFD; }

// ■ ▲ ● ★, a line break, "[" and "{": cells that steer the page loop.
bool is_control_cell(const ScriptCell& c) {
    const StepKind kind = step_kind(c);
    return is_end_mark(c) || kind != StepKind::character || ends_line(c);
}

// Words a cell for the ruby messages, which is why a '{' is called another ruby. The end mark and
// the line break are asked about before step_kind, and an ordinary character is shown as itself.
std::string cell_kind_name(const ScriptCell& c) {
    if (is_end_mark(c)) return "the end mark \xE2\x96\xA0";
    if (ends_line(c)) return "a line break";
    switch (step_kind(c)) {
        case StepKind::command: return "a command";
        case StepKind::ruby: return "another ruby";
        case StepKind::click_wait: return "the click-wait mark \xE2\x96\xB2";
        case StepKind::no_op: return "the mark \xE2\x97\x8F";
        case StepKind::pause: return "the pause mark \xE2\x98\x85";
        default: return quoted(c);
    }
}

// Cells an author may leave after the end of the text without losing anything.
bool is_blank(const ScriptCell& c) {
    // The pair 0x81 0x40 is the full-width space. The end mark counts as blank as well, so an end
    // mark left after a jump brings no warning.
    return ends_line(c) || cell_is(c, ' ', 0) || cell_is(c, 0x81, 0x40) || is_end_mark(c);
}

// ---------------------------------------------------------------- bytes and line ends

void check_cell_bytes(const ScriptText& s, int i, std::vector<Finding>& out) {
    // The branches below exclude each other, so a cell gets at most one finding here.
    const ScriptCell& c = s.cells[size_t(i)];
    // Past the end of the file the loader reads 0xFF as the trail.
    const bool trail_past_end = size_t(s.offsets[size_t(i)]) + 1 >= s.bytes.size();
    // CR LF in one cell is the proper line break and leaves at once; any other cell that begins
    // with CR is an error.
    if (c.lead == 0x0D) {
        if (c.trail == 0x0A) return;
        // With 10 bytes read, a cell at offset 9 has its trail past the end (9 + 1 >= 10). That
        // trail comes from the loader, so it must not be shown as a byte of the script.
        if (trail_past_end) {
            out.push_back(finding_at(s, i, Severity::error, "lone-cr",
                                     "CR without LF at the end of the file: the loader takes it as a character, "
                                     "not a column break"));
        } else {
            out.push_back(finding_at(s, i, Severity::error, "lone-cr",
                                     "CR without LF: the loader joins it with the next byte (" + byte_shown(c.trail) +
                                         ") into one cell, so that character is lost and no column break follows"));
        }
        return;
    }
    // The cut at the end is asked about first: 0xFF is no valid trail, so the next test would
    // otherwise blame a byte the file does not hold.
    if (is_sjis_lead(c.lead)) {
        if (trail_past_end) {
            out.push_back(finding_at(s, i, Severity::error, "sjis-cut-at-end",
                                     "the file ends inside a character: lead byte " + hex(c.lead) +
                                         " has no trail byte (the loader completes it with 0xFF)"));
        } else if (!is_sjis_trail(c.trail)) {
            std::string what = "bytes " + hex(c.lead) + " " + hex(c.trail) +
                               " are not a Shift-JIS character: the lead byte needs a trail of 0x40-0x7E or "
                               "0x80-0xFC, and the loader takes the next byte into its cell all the same";
            // For the bytes 82 0D 0A the first cell takes 82 0D, and the LF left over begins the
            // next cell, where it is reported as a lone LF too.
            if (c.trail == 0x0D) what += " (here the CR of a line break, which is lost)";
            out.push_back(finding_at(s, i, Severity::error, "sjis-bad-trail", what));
        } else if (!has_character(c)) {
            // The pair has the right form, so the cells after it still line up and only this
            // character is missing: a warning, not an error.
            out.push_back(finding_at(s, i, Severity::warning, "sjis-undefined",
                                     "bytes " + hex(c.lead) + " " + hex(c.trail) +
                                         " are no character of Shift-JIS (code page 932): the player draws nothing"));
        }
        return;
    }
    // An LF that follows a CR is the trail of that cell, so one found as a lead stands alone. It
    // is tested before the control bytes, whose range would take it in.
    if (c.lead == 0x0A) {
        out.push_back(finding_at(s, i, Severity::error, "lone-lf",
                                 "LF without CR: the player sets it as a character, not a column break "
                                 "(save the script with CR LF line ends)"));
    } else if (is_odd_byte(c.lead)) {
        out.push_back(finding_at(s, i, Severity::error, "sjis-odd-byte",
                                 "byte " + hex(c.lead) +
                                     " is not a Shift-JIS character: the loader sets it as a cell of its own"));
    } else if (c.lead < 0x20 || c.lead == 0x7F) {
        out.push_back(finding_at(s, i, Severity::warning, "control-byte",
                                 "control byte " + hex(c.lead) + " (" + display_cell(c) +
                                     ") stands as a character and takes a place"));
    }
}

// ---------------------------------------------------------------- commands

// A name or type cell must be a one-byte printable ASCII character: the
// player reads only the first byte of a cell.
bool is_command_char(const ScriptCell& c) { return c.trail == 0 && c.lead >= 0x20 && c.lead < 0x7F; }

// Expects '[' at pos, the name at 1 to 8 cells after it, '.' at 9, the type code at 10 to 12 and
// ']' at 13. Brackets that look like plain text or have the wrong length are settled first, and
// each ends the check. A bad character, a missing ']' or a wrong separator is reported without
// returning, because the command can still be read: command_at then takes it apart, and
// check_command_files looks at what it names.
void check_command(const ScriptText& s, int pos, MediaFiles& media, std::vector<Finding>& out) {
    // The cells after '['. With 20 cells kept, a '[' at 9 leaves 11 and is cut off; one at 8
    // leaves 12, which just reaches the end of the type code.
    const int left = s.kept() - pos;
    if (left < 12) {
        out.push_back(finding_at(s, pos, Severity::error, "command-cut-off",
                                 "'[' begins a 14-cell command, but the script ends " + std::to_string(left) +
                                     " cells later: the player ignores it"));
        return;
    }
    // left does not count the '[' itself, so left + 1 cells remain to be shown when the script
    // ends before the ']'.
    const std::string shown = display_cells(s, pos, std::min(command_width, left + 1));
    int bad = 0;
    // Finds the first bad cell only. Cell 9 is left to the separator test, and 0 can mean none
    // because pos + k is at least 2.
    for (int k = 1; k <= 12 && bad == 0; ++k) {
        if (k != 9 && !is_command_char(s.cell(pos + k))) bad = pos + k;
    }
    // The test of left comes first, so that a cell past the end is not looked at.
    const bool closed = left >= 13 && cell_is(s.cell(pos + 13), ']', 0);
    // It takes both signs to call this text: a cell no command could hold, and no ']' in its
    // place. Either one alone is treated as a command with a slip in it.
    if (bad != 0 && !closed) {
        out.push_back(finding_at(s, pos, Severity::error, "bracket-as-text",
                                 "'[' always begins a 14-cell command, and this one reads \"" + shown +
                                     "\": write the full-width \xEF\xBC\xBB to show a bracket in the text"));
        return;
    }
    if (!closed) {
        // A ']' close by on the same line: the name or the type code has the
        // wrong length, and every cell after it is read one off.
        for (int k = 1; k <= command_width + 6 && pos + k <= s.kept() && !ends_line(s.cell(pos + k)); ++k) {
            // A ']' at offset k closes k + 1 cells: after a name of seven characters it stands at
            // 12, and the message says 13. The search goes on to offset 20, which also finds names
            // that are too long, and ends at a line break.
            if (k == command_width - 1 || !cell_is(s.cell(pos + k), ']', 0)) continue;
            out.push_back(finding_at(s, pos, Severity::error, "command-length",
                                     std::string("\"").append(display_cells(s, pos, k + 1)) + "\" is " +
                                         std::to_string(k + 1) +
                                         " cells long: a command is exactly 14, '[', a name of eight characters, "
                                         "'.', a type code of three and ']'"));
            return;
        }
    }
    if (bad != 0) {
        const ScriptCell& c = s.cell(bad);
        // Offsets 1 to 8 are the name. Offset 9 cannot come here, since the loop skipped it, so
        // the rest are 10 to 12, the type code.
        const char* part = bad - pos <= 8 ? "name" : "type code";
        out.push_back(finding_at(s, bad, Severity::error, "command-char",
                                 std::string("the command's ") + part + " holds " + quoted(c) +
                                     ", not a one-byte character: the player reads only its first byte (" +
                                     hex(c.lead) + ")"));
    }
    if (!closed) {
        // left is exactly 12 here, as smaller values returned at the top. The ']' would be the
        // first cell past the end, and the finding points there.
        if (left < 13) {
            out.push_back(finding_at(s, s.kept() + 1, Severity::error, "command-unclosed",
                                     "the script ends before the closing ']' of \"" + shown + "\""));
        } else {
            out.push_back(finding_at(s, pos + 13, Severity::error, "command-unclosed",
                                     "the 14th cell of \"" + shown + "\" is " + quoted(s.cell(pos + 13)) +
                                         ", not ']': a command is '[', a name of eight characters, '.', a type "
                                         "code of three and ']'"));
        }
    }
    if (!cell_is(s.cell(pos + 9), '.', 0)) {
        out.push_back(finding_at(s, pos + 9, Severity::warning, "command-separator",
                                 "the 10th cell of \"" + shown + "\" is " + quoted(s.cell(pos + 9)) +
                                     ", not '.' (the player does not read it)"));
    }
    CommandInfo command;
    command_at(s, pos, command);
    // An unknown type ends the check, as without a type there is no telling which file the name
    // stands for.
    if (command.kind == CommandKind::unknown_type) {
        std::string codes;
        for (int i = 0; i < command_type_count(); ++i) codes += std::string(i ? " " : "") + command_type_code(i);
        // Points at the first cell of the type code, as the unknown operation below points at the
        // first cell of the name.
        out.push_back(finding_at(s, pos + 10, Severity::error, "unknown-type",
                                 "unknown type code '" + display_bytes(command.text.type, 3) +
                                     "': the player ignores the command (type codes, in lower case: " + codes + ")"));
        return;
    }
    if (command.kind == CommandKind::unknown_built_in) {
        std::string names;
        for (int i = 0; i < built_in_count(); ++i) names += std::string(i ? " " : "") + built_in_name(i);
        out.push_back(finding_at(s, pos + 1, Severity::error, "unknown-com",
                                 "unknown com operation '" + display_bytes(command.text.name, 8) +
                                     "': the player ignores the command (operations: " + names + ")"));
        return;
    }
    // A known built-in names no file, so nothing is left to check.
    if (command.kind != CommandKind::built_in) check_command_files(s, pos, command, media, out);
}

// ---------------------------------------------------------------- ruby

void check_ruby(const ScriptText& s, int pos, std::vector<Finding>& out) {
    // With 20 cells kept, a '{' at 17 has its closing cell at 20 and passes; one at 18 is cut off.
    if (pos + 3 > s.kept()) {
        out.push_back(finding_at(s, pos, Severity::error, "ruby-cut-off",
                                 "'{' takes the next three cells (a reading of two and a closing cell), but the "
                                 "script ends first"));
        return;
    }
    const ScriptCell& first = s.cell(pos + 1);
    const ScriptCell& second = s.cell(pos + 2);
    const ScriptCell& closing = s.cell(pos + 3);
    // A reading that is too short shows itself here: in {A}B the cells taken are A, '}' and B, so
    // the '}' stands where the second character belongs and B is lost as the closing cell.
    const bool reading_closed_early = cell_is(first, '}', 0) || cell_is(second, '}', 0);
    // Marks, commands and line breaks taken into the ruby do not act as such, so one among the
    // three cells points to a reading of the wrong length.
    if (reading_closed_early || is_control_cell(first) || is_control_cell(second) || is_control_cell(closing)) {
        out.push_back(finding_at(s, pos, Severity::error, "ruby-malformed",
                                 "'{' takes the next two cells as its reading and the third as its closing cell: "
                                 "here the reading is " + cell_kind_name(first) + " and " + cell_kind_name(second) +
                                     ", and the closing cell " + cell_kind_name(closing) +
                                     " (a ruby has exactly two characters of reading)"));
        return;
    }
    // No return after this finding: the closing cell is dropped whatever it is, so the base is
    // still the cell after it.
    if (!cell_is(closing, '}', 0)) {
        out.push_back(finding_at(s, pos + 3, Severity::error, "ruby-close",
                                 "the ruby's closing cell is " + quoted(closing) +
                                     ", not '}': the player drops it unread and sets what follows as text, so a "
                                     "reading of more than two characters shows as broken text (a ruby has "
                                     "exactly two characters of reading)"));
    }
    const ScriptCell& base = s.cell(pos + 4);
    // In {AB}C the base is C, four cells after '{'. A line break, a mark, a command or another
    // ruby there leaves the reading with nothing to stand beside.
    if (pos + 4 > s.kept() || is_control_cell(base)) {
        out.push_back(finding_at(s, pos + 4, Severity::warning, "ruby-base",
                                 "the ruby stands beside no character: what follows it is " + cell_kind_name(base)));
    }
}

// ---------------------------------------------------------------- marks and encoding

// A character set in a place, not a mark, a command or a line break.
bool is_prose(const ScriptText& s, const ReadingStep& step) {
    return step.kind == StepKind::character && !is_end_mark(s.cell(step.pos)) && !is_control_cell(s.cell(step.pos));
}

// ★ and ● between two characters of text were most likely meant as text.
void check_mark_in_prose(const ScriptText& s, const std::vector<ReadingStep>& steps, size_t k,
                         std::vector<Finding>& out) {
    // The bounds come first because k - 1 would wrap around at 0. Neighbours are steps, not cells,
    // so a mark beside a command or a line break is taken as meant and brings no note.
    if (k == 0 || k + 1 >= steps.size() || !is_prose(s, steps[k - 1]) || !is_prose(s, steps[k + 1])) return;
    const int pos = steps[k].pos;
    if (steps[k].kind == StepKind::pause) {
        out.push_back(finding_at(s, pos, Severity::note, "mark-in-text",
                                 "\xE2\x98\x85 is the pause mark: the text waits half a second here and no star "
                                 "is shown (for a star in the text, write \xE2\x98\x86)"));
    } else {
        // The caller passes only pauses and no-ops, so this branch is the ● mark.
        out.push_back(finding_at(s, pos, Severity::note, "mark-in-text",
                                 "\xE2\x97\x8F is a mark the player passes over: no circle is shown (for a circle "
                                 "in the text, write \xE2\x97\x8B or \xE2\x97\x8E)"));
    }
}

// A script saved as UTF-8: its bytes all make UTF-8 and some of them more
// than ASCII. Shift-JIS text is hardly ever valid UTF-8 (its lead bytes
// 0x81-0x9F are UTF-8's continuation bytes), so this tells the two apart even
// where some of the bytes happen to make Shift-JIS characters too.
bool looks_like_utf8(const ScriptText& s) {
    bool beyond_ascii = false;
    const char* text = reinterpret_cast<const char*>(s.bytes.data());
    const size_t size = s.bytes.size();
    // Where the player stops reading, the last character may be cut.
    constexpr size_t longest = 4;
    // True when the file is longer than the part that was read.
    const bool cut = s.file_bytes > int64_t(size);
    for (size_t i = 0; i < size;) {
        const size_t n = utf8_length(text + i, size - i);
        // A byte that fits no character rules UTF-8 out, except in the last three bytes of a cut
        // script: E3 81 left at the end may be the start of a three-byte character whose last byte
        // was not read.
        if (n == 0) return cut && size - i < longest && beyond_ascii;
        beyond_ascii = beyond_ascii || n > 1;
        i += n;
    }
    // Plain ASCII is the same in both encodings, so it is not reported.
    return beyond_ascii;
}

void check_encoding(const ScriptText& s, std::vector<Finding>& out) {
    if (!looks_like_utf8(s)) return;
    out.push_back(Finding{s.path, 0, 0, Severity::error, "utf8-script",
                          "this file is UTF-8, not Shift-JIS: the player shows its Japanese text as other "
                          "characters; convert it with velmora-convert (velmora-convert IN.txt OUT.txt)"});
}

// ---------------------------------------------------------------- length and end

void check_end(const ScriptText& s, const ScriptWalk& walk, std::vector<Finding>& out) {
    if (s.count() > script_capacity) {
        // Stands at the first dropped cell. The check goes on, because the part that is kept still
        // needs an end of its own.
        out.push_back(finding_at(s, script_capacity + 1, Severity::error, "script-too-long",
                                 "the script is " + std::to_string(s.file_bytes) + " bytes long: the player keeps "
                                 "its first " + std::to_string(script_capacity) +
                                     " cells (a character or a CR LF each) and drops the rest, from here on"));
    }
    // The walk used up its cells, so nothing can lie beyond the stop and the search below is
    // skipped.
    if (walk.stop == WalkStop::end_of_cells) {
        out.push_back(finding_at(s, s.kept() + 1, Severity::warning, "no-end-mark",
                                 "the script has no end mark \xE2\x96\xA0: the text runs to its last cell and "
                                 "stops there"));
        return;
    }
    // A jump takes 14 cells and an end mark one: for a stop at 30 the search begins at 44 or at
    // 31.
    const int after = walk.stop == WalkStop::jump ? walk.stop_pos + command_width : walk.stop_pos + 1;
    int first_unread = 0;
    // Blank cells are passed over, so empty lines after the end bring no warning. 0 means nothing
    // was found, as positions begin at 1.
    for (int i = after; i <= s.kept() && first_unread == 0; ++i) {
        if (!is_blank(s.cell(i))) first_unread = i;
    }
    if (first_unread == 0) return;
    const TextPos at = s.where(walk.stop_pos);
    const std::string where = std::to_string(at.line) + ":" + std::to_string(at.column);
    const std::string reason = walk.stop == WalkStop::jump
                                   ? "the jump to " + display_bytes(walk.next_script) + " at " + where
                                   : "the end mark \xE2\x96\xA0 at " + where;
    // Counts from the first cell that is not blank to the last one kept, blanks between them
    // included: with 50 kept and the first at 41 it says 10.
    out.push_back(finding_at(s, first_unread, Severity::warning, "unreadable-cells",
                             "the " + std::to_string(s.kept() - first_unread + 1) + " cells from here on come after " +
                                 reason + " and can never be read"));
}

}  // namespace

// Checks also pass kept() + 1 when something is absent at the end, so where() has to give a place
// for that position too.
Finding finding_at(const ScriptText& script, int pos, Severity severity, std::string code, std::string message) {
    const TextPos at = script.where(pos);
    return Finding{script.path, at.line, at.column, severity, std::move(code), std::move(message)};
}

void check_script(const ScriptText& s, MediaFiles& media, std::vector<Finding>& out) {
    // Reported alone: neither the encoding nor the cells are looked at for such a file.
    if (s.unmeasurable) {
        out.push_back(Finding{s.path, 0, 0, Severity::error, "script-too-long",
                              "the script is " + std::to_string(s.file_bytes) +
                                  " bytes long, 2 GiB or more: the player cannot measure it and shows it as an "
                                  "empty script (it keeps at most " + std::to_string(script_capacity) +
                                  " cells, about " + std::to_string(script_read_limit / 1000) + " KB)"});
        return;
    }
    check_encoding(s, out);
    const ScriptWalk walk = walk_script(s);
    // The cells the player reads: up to the ■, or through the jump's 14 cells.
    int last_read = s.kept();
    // The end mark needs no byte check of its own, so the range stops just before it.
    if (walk.stop == WalkStop::end_mark) last_read = walk.stop_pos - 1;
    // A jump can lack its ']' at the end of the script: with the jump at 8 and 20 cells kept, its
    // 14 cells would run to 21, and the limit brings that back to 20.
    if (walk.stop == WalkStop::jump) last_read = std::min(s.kept(), walk.stop_pos + command_width - 1);
    // Bytes beyond last_read are left out, since the player does not reach them; check_end tells
    // of those cells in one warning instead.
    for (int i = 1; i <= last_read; ++i) check_cell_bytes(s, i, out);
    // Goes by index because check_mark_in_prose needs the steps on both sides.
    for (size_t k = 0; k < walk.steps.size(); ++k) {
        const ReadingStep& step = walk.steps[k];
        if (step.kind == StepKind::command) check_command(s, step.pos, media, out);
        if (step.kind == StepKind::ruby) check_ruby(s, step.pos, out);
        if (step.kind == StepKind::pause || step.kind == StepKind::no_op) check_mark_in_prose(s, walk.steps, k, out);
    }
    // Comes last but needs no order of its own, since check_game sorts the findings by place.
    check_end(s, walk, out);
}
