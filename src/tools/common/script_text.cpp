// script_text.cpp — script files cut into cells with their places, and cells
// shown as UTF-8 for messages.
#include "tools/common/script_text.h"

#include <iconv.h>

#include <cstdio>
#include <filesystem>

#include "platform/kit.h"

namespace {

// Code page 932's ■, at file scope because ScriptText::cell hands out a reference to it.
const ScriptCell end_mark{0x81, 0xA1, 0};

// One converter from code page 932 to UTF-8 for the life of the tool.
iconv_t cp932_to_utf8() {
    // Opened on the first call only; a failed open is kept as well, and to_utf8 then gives "" for
    // every cell.
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    return cd;
}

std::string hex_byte(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", b);
    return text;
}

std::string escaped_control(unsigned char b) {
    switch (b) {
        case '\r': return "\\r";
        case '\n': return "\\n";
        case '\t': return "\\t";
        default: return hex_byte(b);
    }
}

bool printable_ascii(unsigned char b) { return b >= 0x20 && b < 0x7F; }

// The cell's character in UTF-8, or "" when code page 932 has none.
std::string to_utf8(const ScriptCell& c) {
    iconv_t cd = cp932_to_utf8();
    if (cd == iconv_t(-1)) return "";
    char in[2] = {char(c.lead), char(c.trail)};
    char out[16];
    char* from = in;
    // A zero trail marks a one-byte cell: 0x41, 0 converts as "A" alone, not as "A" and a null.
    size_t in_left = c.trail ? 2 : 1;
    char* to = out;
    size_t out_left = sizeof out;
    // The descriptor is shared by all calls, so its conversion state is reset before each cell.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &from, &in_left, &to, &out_left) == size_t(-1) || in_left != 0) return "";
    return std::string(out, sizeof out - out_left);
}

}  // namespace

const ScriptCell& ScriptText::cell(int i) const {
    // Slot 0 is a filler and the cell past kept() only shows the cut, so both read as the end
    // mark.
    if (i < 1 || i > kept()) return end_mark;
    return cells[size_t(i)];
}

bool ends_line(const ScriptCell& c) { return cell_is(c, 0x0D, 0x0A) || cell_is(c, 0x0A, 0); }

ScriptText cut_script_text(std::string path, std::vector<unsigned char> bytes) {
    ScriptText s;
    s.path = std::move(path);
    s.file_bytes = int64_t(bytes.size());
    // What lies past the bytes the player reads is never looked at.
    if (bytes.size() > size_t(script_read_limit)) bytes.resize(size_t(script_read_limit));
    s.bytes = std::move(bytes);
    const int size = int(s.bytes.size());
    // The cells the player keeps and one more, to show where it cuts.
    const int stored = std::min(size, script_capacity + 1);
    // Room for one byte a cell, the most cells there can be, plus slot 0, which stays unused so
    // that cells count from 1.
    s.cells.assign(size_t(stored) + 1, ScriptCell{});
    s.offsets.assign(size_t(stored) + 1, 0);
    const int n = cut_script(s.bytes.data(), size, s.cells.data(), s.offsets.data(), stored, nullptr);
    s.cells.resize(size_t(n) + 1);
    s.offsets.resize(size_t(n) + 1);
    s.positions.assign(size_t(n) + 2, TextPos{});
    TextPos at;
    for (int i = 1; i <= n; ++i) {
        // Taken before the break is looked at, so a break stands at the end of its own line: A, CR
        // LF, B get 1:1, 1:2 and 2:1, and the end 2:2.
        s.positions[size_t(i)] = at;
        if (ends_line(s.cells[size_t(i)])) {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    s.positions[size_t(n) + 1] = at;
    return s;
}

bool read_script_text(const std::string& path, ScriptText& out) {
    const int handle = kit_file_open(path.c_str());
    if (handle == 0 || handle == -1) return false;
    // The player's measure: -1 for a file of 2 GiB or more, which it then
    // reads as empty.
    const int size = kit_file_size(path.c_str());
    const int wanted = std::clamp(size, 0, script_read_limit);
    kit_file_set_read_limit(handle, wanted);
    std::vector<unsigned char> bytes(static_cast<size_t>(wanted));
    kit_file_seek(handle, 0);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(kit_file_read_byte(handle) & 0xFF);
    kit_file_close(handle);
    out = cut_script_text(path, std::move(bytes));
    std::error_code ec;
    const uintmax_t on_disk = std::filesystem::file_size(path, ec);
    // cut_script_text counted only the bytes it was given, so the size is set again, with wanted
    // as the fallback.
    out.file_bytes = ec ? int64_t(wanted) : int64_t(on_disk);
    // Set after the assignment to out, which replaces the whole struct.
    out.unmeasurable = size < 0;
    return true;
}

std::string display_cell(const ScriptCell& c) {
    // Has to come first: further down this pair would show as "\r\x0A".
    if (cell_is(c, 0x0D, 0x0A)) return "\\r\\n";
    if (c.trail == 0) {
        if (printable_ascii(c.lead)) return std::string(1, char(c.lead));
        if (c.lead < 0x80) return escaped_control(c.lead);
    }
    // A CR with another byte than LF is two bytes, not a character.
    if (c.lead != 0x0D) {
        // One-byte cells from 0x80 up get here too: 0xB1 shows as a half-width katakana, 0x82
        // alone as "\x82".
        std::string text = to_utf8(c);
        if (!text.empty()) return text;
    }
    // A CR here has a trail other than zero and LF: 0x0D 0x41 gives "\r\x41".
    std::string bytes = c.lead == 0x0D ? escaped_control(c.lead) : hex_byte(c.lead);
    if (c.trail != 0) bytes += hex_byte(c.trail);
    return bytes;
}

std::string display_cells(const ScriptText& script, int first, int count) {
    std::string text;
    // Places below 1 are skipped but use up count: first -1 with count 3 shows cell 1 alone.
    for (int i = first; i < first + count && i <= script.count(); ++i) {
        if (i >= 1) text += display_cell(script.cells[size_t(i)]);
    }
    return text;
}

std::string display_bytes(const char* bytes, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (printable_ascii(b)) text += char(b);
        else if (b < 0x80) text += escaped_control(b);
        else text += hex_byte(b);
    }
    return text;
}

bool has_character(const ScriptCell& c) { return !to_utf8(c).empty(); }

bool start_tool_kit() {
    kit_set_graphics_mode(800, 600, 32, 60);
    return kit_init() == 0;
}

size_t utf8_length(const char* text, size_t left) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    // Read without a look at left, so the caller must have at least one byte.
    const unsigned char b = byte(0);
    if (b < 0x80) return 1;
    size_t n = 0;
    // Bounds for the second byte alone; some lead bytes narrow them below, while later bytes keep
    // 0x80 to 0xBF.
    unsigned lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // E0 80 to E0 9F would spell values below U+0800, which fit in two bytes.
        if (b == 0xE0) lo = 0xA0;
        // ED A0 would begin the surrogates at U+D800.
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so byte(1) is never read past the end.
    if (n > left || byte(1) < lo || byte(1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return n;
}
