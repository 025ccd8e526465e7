// files.cpp — reading files through handles, line reading with the Shift-JIS
// and CR LF rules, lenient numbers, and replacing files so that a failure
// never leaves one half written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"

// ---------------------------------------------------------------- handles

namespace {

constexpr int MAX_OPEN_FILES = 256;

// A file opened for reading lives in memory whole, so a byte read is cheap.
struct OpenFile {
    bool used = false;
    std::vector<uint8_t> data;
    size_t pos = 0;
};

OpenFile open_files[MAX_OPEN_FILES];
// Each open stamps a new generation into the handle, so a handle kept after
// its close does not reach the next file opened in the same slot.
int generations[MAX_OPEN_FILES];
constexpr int GENERATION_LIMIT = INT_MAX >> 8;

int make_handle(int slot) { return (generations[slot] << 8) | slot; }

OpenFile* file_of(int handle) {
    if (handle <= 0) return nullptr;
    int slot = handle & 0xFF;
    if (slot >= MAX_OPEN_FILES || !open_files[slot].used || make_handle(slot) != handle)
        return nullptr;
    return &open_files[slot];
}

int free_slot() {
    for (int i = 0; i < MAX_OPEN_FILES; ++i)
        if (!open_files[i].used) return i;
    return -1;
}

// Reads a regular file whole. False when it cannot be opened or read, is not
// a regular file, or is larger than a 32-bit size can report.
bool read_whole_file(const char* path, std::vector<uint8_t>& out) {
    if (!path || !*path) return false;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block the open
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT_MAX;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        // A file that shrank while being read keeps what was there.
        out.resize(got);
        ok = true;
    }
    ::close(fd);
    return ok;
}

}  // namespace

int kit_file_open(const char* path) {
    int slot = free_slot();
    if (slot < 0) return -1;
    OpenFile& f = open_files[slot];
    if (!read_whole_file(path, f.data)) {
        f.data.clear();
        return 0;
    }
    kit_note_work();
    f.used = true;
    f.pos = 0;
    generations[slot] = generations[slot] % GENERATION_LIMIT + 1;
    return make_handle(slot);
}

int kit_file_size(const char* path) {
    if (!path || !*path) return -1;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block the open
    if (fd < 0) return -1;
    struct stat st {};
    int size = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT_MAX) size = int(st.st_size);
    ::close(fd);
    return size;
}

void kit_file_seek(int handle, int offset) {
    if (OpenFile* f = file_of(handle)) f->pos = offset < 0 ? 0 : size_t(offset);
}

int kit_file_read_byte(int handle) {
    OpenFile* f = file_of(handle);
    if (!f) return 0;
    kit_note_work();
    if (f->pos >= f->data.size()) return 0xFF;
    return f->data[f->pos++];
}

void kit_file_close(int handle) {
    if (OpenFile* f = file_of(handle)) {
        f->used = false;
        f->data.clear();
        f->data.shrink_to_fit();
        f->pos = 0;
    }
}

void files_shutdown() {
    for (int slot = 0; slot < MAX_OPEN_FILES; ++slot)
        if (open_files[slot].used) kit_file_close(make_handle(slot));
}

// ---------------------------------------------------------------- read line

namespace {

bool is_sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool crlf_at(const std::vector<uint8_t>& d, size_t i) {
    return i + 1 < d.size() && d[i] == 0x0D && d[i + 1] == 0x0A;
}

// Bytes the character at i occupies: a lead byte takes the byte after it,
// unless the file ends there or the line end follows (a broken character then
// stands alone, so the line end is still found).
size_t char_length(const std::vector<uint8_t>& d, size_t i) {
    if (!is_sjis_lead(d[i]) || i + 1 >= d.size() || crlf_at(d, i + 1)) return 1;
    return 2;
}

}  // namespace

int kit_file_read_line(char* buffer, int limit, int handle) {
    OpenFile* f = file_of(handle);
    if (!f || !buffer || limit <= 0) return -1;
    const std::vector<uint8_t>& d = f->data;
    if (f->pos >= d.size()) return -1;
    kit_note_work();
    size_t room = size_t(limit) - 1;
    size_t stored = 0;
    while (f->pos < d.size()) {
        // The line end is consumed even right after a full buffer, so a line
        // of exactly limit-1 bytes reads as one line, not as two.
        if (crlf_at(d, f->pos)) {
            f->pos += 2;
            break;
        }
        size_t n = char_length(d, f->pos);
        if (stored + n > room) break;  // full, or a pair would be split
        std::memcpy(buffer + stored, d.data() + f->pos, n);
        stored += n;
        f->pos += n;
    }
    buffer[stored] = '\0';
    return int(stored);
}

// ---------------------------------------------------------------- numbers

int kit_parse_int(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Past the range of an int the value stays at the nearest end of it.
    constexpr unsigned long long cap = 1ull << 31;
    unsigned long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + unsigned(*p - '0');
        if (magnitude > cap) magnitude = cap;
    }
    if (negative) return magnitude >= cap ? INT_MIN : -int(magnitude);
    return magnitude >= cap ? INT_MAX : int(magnitude);
}

// ---------------------------------------------------------------- writing

namespace {

// A temporary file written beside its target, ready to be renamed over it.
struct Temporary {
    std::string path;
    std::string target;
};

bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

mode_t new_file_mode(const char* target) {
    struct stat st {};
    if (stat(target, &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes data into a fresh temporary beside target and flushes it to disk.
bool write_temporary(const KitFileWrite& w, Temporary& out) {
    if (!w.path || !*w.path || w.size < 0 || (w.size > 0 && !w.data)) return false;
    std::string tmpl = std::string(w.path) + ".tmp-XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    out.path = tmpl;
    out.target = w.path;
    bool ok = fchmod(fd, new_file_mode(w.path)) == 0 &&
              write_all(fd, static_cast<const uint8_t*>(w.data), size_t(w.size)) && fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Flushes a folder so that the renames in it reach the disk.
void sync_folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

void remove_temporaries(const std::vector<Temporary>& temps, size_t from) {
    for (size_t i = from; i < temps.size(); ++i) unlink(temps[i].path.c_str());
}

}  // namespace

int kit_write_files(const KitFileWrite* files, int count) {
    if (!files || count <= 0) return -1;
    std::vector<Temporary> temps;
    temps.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Temporary t;
        bool ok = write_temporary(files[i], t);
        if (!t.path.empty()) temps.push_back(t);
        // A folder in a target's place would refuse the rename: fail before
        // any file is replaced.
        if (!ok || is_directory(t.target)) {
            remove_temporaries(temps, 0);
            return -1;
        }
    }
    for (size_t i = 0; i < temps.size(); ++i) {
        if (rename(temps[i].path.c_str(), temps[i].target.c_str()) != 0) {
            remove_temporaries(temps, i);
            return -1;
        }
    }
    for (const Temporary& t : temps) sync_folder_of(t.target);
    kit_note_work();
    return 0;
}

int kit_write_file(const char* path, const void* data, int size) {
    KitFileWrite w{path, data, size};
    return kit_write_files(&w, 1);
}

// ---------------------------------------------------------------- BMP

namespace {

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

constexpr int BMP_HEADER_BYTES = 14 + 40;
// Keeps a picture's byte count well inside a 32-bit size.
constexpr int BMP_MAX_SIDE = 16384;

int bmp_row_bytes(int w) { return (w * 3 + 3) & ~3; }

void write_bmp_headers(uint8_t* out, int w, int h) {
    uint32_t image_bytes = uint32_t(bmp_row_bytes(w)) * uint32_t(h);
    std::memset(out, 0, BMP_HEADER_BYTES);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, BMP_HEADER_BYTES + image_bytes);  // file size
    put32(out + 10, BMP_HEADER_BYTES);               // offset of the pixel rows
    put32(out + 14, 40);                             // information header size
    put32(out + 18, uint32_t(w));
    put32(out + 22, uint32_t(h));  // positive height: rows bottom-up
    put16(out + 26, 1);            // planes
    put16(out + 28, 24);           // bits a pixel
    put32(out + 30, 0);            // no compression
    put32(out + 34, image_bytes);
}

}  // namespace

int kit_bmp_size(int w, int h) {
    if (w <= 0 || h <= 0 || w > BMP_MAX_SIDE || h > BMP_MAX_SIDE) return -1;
    return BMP_HEADER_BYTES + bmp_row_bytes(w) * h;
}

int kit_encode_bmp(int x1, int y1, int x2, int y2, uint8_t* out) {
    int w = x2 - x1, h = y2 - y1;
    int size = kit_bmp_size(w, h);
    const Surface* src = kit_surface(kit_draw_target());
    if (size < 0 || !out || !src || src->px.size() < size_t(src->w) * size_t(src->h)) return -1;
    write_bmp_headers(out, w, h);
    int row_bytes = bmp_row_bytes(w);
    // The picture keeps the rectangle's size; what lies outside the target
    // is black.
    std::memset(out + BMP_HEADER_BYTES, 0, size_t(size - BMP_HEADER_BYTES));
    for (int row = 0; row < h; ++row) {
        int sy = y1 + row;
        if (sy < 0 || sy >= src->h) continue;
        uint8_t* dst = out + BMP_HEADER_BYTES + size_t(h - 1 - row) * size_t(row_bytes);
        for (int col = 0; col < w; ++col) {
            int sx = x1 + col;
            if (sx < 0 || sx >= src->w) continue;
            uint32_t p = src->px[size_t(sy) * size_t(src->w) + size_t(sx)];
            dst[col * 3 + 0] = uint8_t(p);        // blue
            dst[col * 3 + 1] = uint8_t(p >> 8);   // green
            dst[col * 3 + 2] = uint8_t(p >> 16);  // red
        }
    }
    return size;
}

int kit_save_bmp(int x1, int y1, int x2, int y2, const char* path) {
    int size = kit_bmp_size(x2 - x1, y2 - y1);
    if (size < 0) return -1;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (kit_encode_bmp(x1, y1, x2, y2, bytes.data()) != size) return -1;
    return kit_write_file(path, bytes.data(), size);
}

// ---------------------------------------------------------------- local time

void kit_local_time(KitDateTime* out) {
    if (out) provider_local_time(out);
}
