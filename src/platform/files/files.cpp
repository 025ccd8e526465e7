// files.cpp — reading files through handles, line reading with the Shift-JIS
// and CR LF rules, lenient numbers, replacing one file so that a failure never
// leaves it half written, and the local time.
//
// A file opened for reading is read lazily, a chunk at a time, and never past
// what its reader asks for or the limit the reader set: opening a file costs
// no reading, and a huge or endless file costs no more than its reader uses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/files/file_calls.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

// ---------------------------------------------------------------- handles

namespace {

constexpr int MAX_OPEN_FILES = 256;
constexpr int64_t CHUNK_BYTES = 64 * 1024;

// A regular file opened for reading, with the chunk of it read last.
struct OpenFile {
    bool used = false;
    int fd = -1;
    int64_t end = 0;  // readable bytes: the size at open, or the read limit when smaller
    int64_t pos = 0;
    std::unique_ptr<uint8_t[]> chunk;  // CHUNK_BYTES, from the first read on
    int64_t chunk_start = 0;
    int64_t chunk_length = 0;  // 0: nothing read yet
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

// Opens a regular file for reading without blocking: a FIFO, a device or a
// folder is refused at once. The descriptor, or -1 with errno set.
int open_regular(const char* path, struct stat& st) {
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Reads the chunk holding offset i; the byte there, or -1 when the file ends
// before it. A read error or a file that shrank ends the file where the bytes stop.
int fill_chunk(OpenFile& f, int64_t i) {
    if (i < 0 || i >= f.end) return -1;
    // The buffer comes with the first read, so opening to see whether a file
    // is there costs nothing. Without memory for it the file reads as ended,
    // as after a read error.
    if (!f.chunk) f.chunk.reset(new (std::nothrow) uint8_t[CHUNK_BYTES]);
    if (!f.chunk) {
        f.end = i;
        return -1;
    }
    const int64_t start = i - i % CHUNK_BYTES;
    const int64_t want = std::min(CHUNK_BYTES, f.end - start);
    const ssize_t got = file_read_at(f.fd, f.chunk.get(), size_t(want), start);
    f.chunk_start = start;
    f.chunk_length = got > 0 ? got : 0;
    if (i >= start + f.chunk_length) {
        f.end = i;
        return -1;
    }
    return f.chunk[size_t(i - start)];
}

// The byte at offset i, or -1 past the readable end.
inline int byte_at(OpenFile& f, int64_t i) {
    const int64_t k = i - f.chunk_start;
    if (uint64_t(k) < uint64_t(f.chunk_length) && i < f.end) return f.chunk[size_t(k)];
    return fill_chunk(f, i);
}

}  // namespace

int kit_file_open(const char* path) {
    int slot = free_slot();
    if (slot < 0) return -1;
    struct stat st {};
    int fd = open_regular(path, st);
    if (fd < 0) return errno == EMFILE || errno == ENFILE ? -1 : 0;  // out of descriptors: out of handles
    OpenFile& f = open_files[slot];
    kit_note_work();
    f.used = true;
    f.fd = fd;
    f.end = st.st_size;
    f.pos = 0;
    f.chunk_start = f.chunk_length = 0;
    generations[slot] = generations[slot] % GENERATION_LIMIT + 1;
    return make_handle(slot);
}

void kit_file_set_read_limit(int handle, int bytes) {
    if (OpenFile* f = file_of(handle)) f->end = std::min(f->end, int64_t(bytes < 0 ? 0 : bytes));
}

int kit_file_size(const char* path) {
    struct stat st {};
    int fd = open_regular(path, st);
    if (fd < 0) return -1;
    ::close(fd);
    return st.st_size <= INT_MAX ? int(st.st_size) : -1;
}

int kit_file_exists(const char* path) {
    struct stat st {};
    if (!path || !*path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return access(path, R_OK) == 0 ? 1 : 0;
}

int kit_file_within_working_folder(const char* path) {
    if (!path || !*path) return -1;
    // Both real paths: every symbolic link followed, "." and ".." gone.
    std::unique_ptr<char, decltype(&std::free)> file(realpath(path, nullptr), &std::free);
    if (!file) return errno == ENOENT || errno == ENOTDIR ? -1 : 0;
    std::unique_ptr<char, decltype(&std::free)> here(realpath(".", nullptr), &std::free);
    if (!here) return 0;
    // With the slash, a sibling folder whose name merely begins with the
    // working directory's ("/games/a2" beside "/games/a") is outside.
    std::string folder = here.get();
    if (folder.back() != '/') folder += '/';
    return std::strncmp(file.get(), folder.c_str(), folder.size()) == 0 ? 1 : 0;
}

int kit_file_problem(const char* path) {
    struct stat st {};
    if (!path || !*path || stat(path, &st) != 0) return KIT_FILE_MISSING;
    if (!S_ISREG(st.st_mode)) return KIT_FILE_NOT_REGULAR;
    return access(path, R_OK) == 0 ? KIT_FILE_READABLE : KIT_FILE_UNREADABLE;
}

void kit_file_seek(int handle, int offset) {
    if (OpenFile* f = file_of(handle)) f->pos = offset < 0 ? 0 : offset;
}

int kit_file_read_byte(int handle) {
    OpenFile* f = file_of(handle);
    if (!f) return 0;
    kit_note_work();
    const int b = byte_at(*f, f->pos);
    if (b < 0) return 0xFF;
    ++f->pos;
    return b;
}

void kit_file_close(int handle) {
    if (OpenFile* f = file_of(handle)) {
        ::close(f->fd);
        f->fd = -1;
        f->used = false;
        f->pos = f->end = 0;
        f->chunk.reset();
        f->chunk_start = f->chunk_length = 0;
    }
}

void files_shutdown() {
    for (int slot = 0; slot < MAX_OPEN_FILES; ++slot)
        if (open_files[slot].used) kit_file_close(make_handle(slot));
}

int file_handles_open() {
    int n = 0;
    for (const OpenFile& f : open_files) n += f.used ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- read line

namespace {

bool is_sjis_lead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

int kit_file_read_line(char* buffer, int limit, int handle) {
    OpenFile* f = file_of(handle);
    if (!f || !buffer || limit <= 0) return -1;
    if (byte_at(*f, f->pos) < 0) return -1;
    kit_note_work();
    const int room = limit - 1;
    int stored = 0;
    for (;;) {
        const int b = byte_at(*f, f->pos);
        if (b < 0) break;
        const int next = byte_at(*f, f->pos + 1);
        // The line end is consumed even right after a full buffer, so a line
        // of exactly limit-1 bytes reads as one line, not as two.
        if (b == 0x0D && next == 0x0A) {
            f->pos += 2;
            break;
        }
        // A lead byte takes the byte after it, unless the file ends there or
        // the line end follows (a broken character then stands alone, so the
        // line end is still found).
        const bool pair = is_sjis_lead(b) && next >= 0 && !(next == 0x0D && byte_at(*f, f->pos + 2) == 0x0A);
        const int n = pair ? 2 : 1;
        if (stored + n > room) break;  // full, or a pair would be split
        buffer[stored] = char(b);
        if (pair) buffer[stored + 1] = char(next);
        stored += n;
        f->pos += n;
    }
    buffer[stored] = '\0';
    return stored;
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

int kit_write_file(const char* path, const void* data, int size) {
    if (!path || !*path || size < 0 || (size > 0 && !data)) return -1;
    try {
        const std::string temporary = std::string(path) + ".tmp-XXXXXX";
        std::string name = temporary;
        int fd = mkstemp(name.data());
        if (fd < 0) return -1;
        bool ok = fchmod(fd, file_mode_for(path)) == 0 &&
                  file_write_all(fd, name.c_str(), data, size_t(size)) && file_sync(fd) == 0;
        if (::close(fd) != 0) ok = false;
        // A folder in the target's place would refuse the rename.
        struct stat st {};
        if (ok && lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) ok = false;
        if (!ok || file_rename(name.c_str(), path) != 0) {
            file_remove(name.c_str());
            return -1;
        }
        file_sync_folder(folder_of(path).c_str());
        kit_note_work();
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

mode_t file_mode_for(const char* target) {
    struct stat st {};
    if (stat(target, &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ---------------------------------------------------------------- local time

void kit_local_time(KitDateTime* out) {
    if (out) provider_local_time(out);
}
