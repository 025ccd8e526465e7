// media_file.h — reading a picture or sound file into memory before it is
// decoded: only a regular file opens (a FIFO, a device or a folder fails at
// once, never blocking), its size is judged before a byte is read, and the
// bytes land in a buffer that grows without being cleared first.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// One version of a file on disk. A rewrite in place moves the change time and
// usually the modification time; a replace by rename changes the inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    int64_t mtime_s = 0, mtime_ns = 0;
    int64_t ctime_s = 0, ctime_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Bytes that grow on demand and are never cleared: whatever is read into them
// overwrites them. Reserve fails (false) instead of throwing.
class ByteBuffer {
public:
    bool reserve(size_t bytes);
    void release();
    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    void set_size(size_t n) { size_ = n < capacity_ ? n : capacity_; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

enum class MediaOpen {
    ok,
    missing,      // cannot be opened (no such file, no permission)
    not_regular,  // a FIFO, a device, a folder, a socket
    empty,
    too_large,    // over the caller's byte limit
};

// An open regular file of the kind the decoders read. Closed by its destructor.
class MediaFile {
public:
    MediaFile() = default;
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Opens path without blocking and judges it by its type and size.
    MediaOpen open(const char* path, int64_t max_bytes);
    const FileIdentity& identity() const { return identity_; }
    // Reads the whole file into out (with `spare` bytes of room left after it).
    // False when the buffer cannot grow or the file was shorter than its size.
    bool read_all(ByteBuffer& out, size_t spare = 0);

private:
    int fd_ = -1;
    FileIdentity identity_;
};

// Prints the one line that says why a file was refused: "velmora: PATH: WHY"
// (the program's name as kit_program_name gives it).
void report_refused(const char* path, const char* why);
