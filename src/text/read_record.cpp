// read_record.cpp — the record of pages passed: its file format, and the
// engine's copy of it, read on first use and written at most once a second
// and on the way out.
#include "text/read_record.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "app/shell.h"
#include "platform/kit.h"
#include "system/user_folder.h"
#include "text/page_loop.h"
#include "text/page_steps.h"
#include "text/script.h"

ReadRecord read_record;
bool read_record_loaded = false;
bool read_record_dirty = false;
int read_record_written_at = -1;

namespace {

constexpr uint8_t magic[4] = {'V', 'R', 'D', '1'};
constexpr size_t header_bytes = 8;     // magic and script count
constexpr size_t checksum_bytes = 4;
constexpr size_t max_path_bytes = 31;  // script_path holds 31 bytes and its terminator
constexpr int write_interval_ms = 1000;

std::string record_file;  // read.dat's path, found on first use ("" when there is none)

uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t checksum(const uint8_t* data, size_t size) {
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), data, uInt(size)));
}

// Bytes a bitmap needs for cells 0 to cells.
size_t bitmap_bytes_for(int cells) { return size_t(cells) / 8 + 1; }

size_t entry_bytes(const ReadScript& s) { return 1 + s.path.size() + 4 + 4 + s.bits.size(); }

bool valid_path(const char* path, size_t length) {
    return length >= 1 && length <= max_path_bytes && std::memchr(path, 0, length) == nullptr;
}

bool valid_cells(uint32_t cells) { return cells >= 1 && cells <= uint32_t(script_capacity); }

ReadScript* find_script(ReadRecord& record, const char* path) {
    for (ReadScript& s : record.scripts)
        if (s.path == path) return &s;
    return nullptr;
}

// Reads one script's entry at p; false when it does not fit or breaks a rule.
bool parse_entry(const uint8_t*& p, const uint8_t* end, ReadScript& out) {
    if (end - p < 1) return false;
    const size_t length = *p++;
    if (size_t(end - p) < length + 8) return false;
    const char* path = reinterpret_cast<const char*>(p);
    if (!valid_path(path, length)) return false;
    out.path.assign(path, length);
    p += length;
    const uint32_t cells = get_u32(p);
    const uint32_t bytes = get_u32(p + 4);
    p += 8;
    if (!valid_cells(cells) || bytes > bitmap_bytes_for(int(cells)) || size_t(end - p) < bytes) return false;
    out.cells = int(cells);
    out.bits.assign(p, p + bytes);
    p += bytes;
    return true;
}

// The current script's name and size as the record keys it.
const char* current_path() { return script_path; }

int elapsed_since(int t0) { return int((unsigned(kit_now_ms()) - unsigned(t0)) & 0x7FFFFFFFu); }

void load_once() {
    if (read_record_loaded) return;
    read_record_loaded = true;
    // Without a file, the record lives for this run only and nothing is written.
    if (!keep_reader_state) return;
    record_file = read_record_path();
    read_record = ReadRecord{};
    if (record_file.empty()) return;
    const int size = kit_file_size(record_file.c_str());
    if (size <= 0 || size_t(size) > read_record_cap) return;  // missing, or too large to be ours
    const int handle = kit_file_open(record_file.c_str());
    if (handle == 0 || handle == -1) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (uint8_t& b : bytes) b = uint8_t(kit_file_read_byte(handle));
    kit_file_close(handle);
    if (!parse_read_record(bytes.data(), bytes.size(), read_record)) read_record = ReadRecord{};
}

void write_now() {
    read_record_written_at = kit_now_ms();
    if (record_file.empty()) {
        read_record_dirty = false;  // nowhere to keep it: it lives for this run only
        return;
    }
    const std::vector<uint8_t> bytes = serialize_read_record(read_record);
    if (kit_write_file(record_file.c_str(), bytes.data(), int(bytes.size())) == 0) read_record_dirty = false;
}

}  // namespace

// ---------------------------------------------------------------- the file

bool parse_read_record(const uint8_t* data, size_t size, ReadRecord& out) {
    out = ReadRecord{};
    if (!data || size < header_bytes + checksum_bytes || size > read_record_cap) return false;
    if (std::memcmp(data, magic, sizeof magic) != 0) return false;
    const size_t body = size - checksum_bytes;
    if (checksum(data, body) != get_u32(data + body)) return false;
    const uint32_t count = get_u32(data + 4);
    const uint8_t* p = data + header_bytes;
    const uint8_t* end = data + body;
    ReadRecord record;
    std::unordered_set<std::string> paths;  // a script named twice is damage
    for (uint32_t i = 0; i < count; ++i) {
        ReadScript s;
        if (!parse_entry(p, end, s) || !paths.insert(s.path).second) return false;
        record.scripts.push_back(std::move(s));
    }
    if (p != end) return false;
    out = std::move(record);
    return true;
}

size_t serialized_read_record_size(const ReadRecord& record) {
    size_t size = header_bytes + checksum_bytes;
    for (const ReadScript& s : record.scripts) size += entry_bytes(s);
    return size;
}

std::vector<uint8_t> serialize_read_record(const ReadRecord& record) {
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    out.reserve(serialized_read_record_size(record));
    put_u32(out, uint32_t(record.scripts.size()));
    for (const ReadScript& s : record.scripts) {
        out.push_back(uint8_t(s.path.size()));
        out.insert(out.end(), s.path.begin(), s.path.end());
        put_u32(out, uint32_t(s.cells));
        put_u32(out, uint32_t(s.bits.size()));
        out.insert(out.end(), s.bits.begin(), s.bits.end());
    }
    put_u32(out, checksum(out.data(), out.size()));
    return out;
}

bool read_record_has(const ReadRecord& record, const char* path, int cells, int cell) {
    for (const ReadScript& s : record.scripts) {
        if (s.path != path) continue;
        if (s.cells != cells || cell < 0 || size_t(cell) / 8 >= s.bits.size()) return false;
        return (s.bits[size_t(cell) / 8] >> (cell % 8) & 1) != 0;
    }
    return false;
}

bool read_record_add(ReadRecord& record, const char* path, int cells, int cell) {
    if (!path || !valid_path(path, std::strlen(path)) || !valid_cells(uint32_t(cells)) || cell < 1 ||
        cell > cells)
        return false;
    const size_t byte = size_t(cell) / 8;
    ReadScript* s = find_script(record, path);
    // What the change adds to the file, checked against the cap before anything changes.
    size_t growth = 0;
    if (!s)
        growth = 1 + std::strlen(path) + 8 + byte + 1;
    else if (s->cells != cells)
        growth = byte + 1 > s->bits.size() ? byte + 1 - s->bits.size() : 0;
    else if (byte >= s->bits.size())
        growth = byte + 1 - s->bits.size();
    if (serialized_read_record_size(record) + growth > read_record_cap) return false;
    if (!s) {
        record.scripts.push_back(ReadScript{path, cells, {}});
        s = &record.scripts.back();
    } else if (s->cells != cells) {
        // The script was changed since: what was read of the old text says
        // nothing about the new one.
        s->cells = cells;
        s->bits.clear();
    }
    if (byte >= s->bits.size()) s->bits.resize(byte + 1, 0);
    s->bits[byte] = uint8_t(s->bits[byte] | 1u << (cell % 8));
    return true;
}

// ---------------------------------------------------------------- the engine's record

int page_key_cell(int top) {
    int p = top;
    for (int guard = 0; guard < script_capacity; ++guard) {
        const StepKind kind = step_kind(script_cell(p));
        if (!takes_no_place(kind) && kind != StepKind::ruby) break;
        p += step_cells(kind);
    }
    return p;
}

bool current_page_is_end() { return is_end_mark(script_cell(page_key_cell(page_top_pos))); }

bool current_page_read() {
    load_once();
    if (current_page_is_end()) return false;
    return read_record_has(read_record, current_path(), script_end, page_key_cell(page_top_pos));
}

void mark_current_page_read() {
    load_once();
    if (current_page_is_end()) return;
    const int key = page_key_cell(page_top_pos);
    if (read_record_has(read_record, current_path(), script_end, key)) return;
    if (read_record_add(read_record, current_path(), script_end, key)) read_record_dirty = true;
}

void read_record_tick() {
    if (read_record_dirty && (read_record_written_at < 0 || elapsed_since(read_record_written_at) >= write_interval_ms))
        write_now();
}

void read_record_flush() {
    if (read_record_dirty) write_now();
}

std::string read_record_path() {
    const std::string folder = user_folder();
    return folder.empty() ? std::string() : folder + "read.dat";
}

void reset_read_record_state() {
    read_record = ReadRecord{};
    read_record_loaded = false;
    read_record_dirty = false;
    read_record_written_at = -1;
    record_file.clear();
}
