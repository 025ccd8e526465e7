// media_file.cpp — regular files read whole, without blocking or clearing.
#include "platform/files/media_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "platform/kit.h"

bool ByteBuffer::reserve(size_t bytes) {
    if (bytes <= capacity_) return true;
    // new[] of a trivial type leaves the bytes as they are: nothing is cleared.
    uint8_t* grown = new (std::nothrow) uint8_t[bytes];
    if (!grown) return false;
    data_.reset(grown);
    capacity_ = bytes;
    size_ = 0;
    return true;
}

void ByteBuffer::release() {
    data_.reset();
    size_ = capacity_ = 0;
}

MediaFile::~MediaFile() {
    if (fd_ >= 0) ::close(fd_);
}

MediaOpen MediaFile::open(const char* path, int64_t max_bytes) {
    if (!path || !*path) return MediaOpen::missing;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return MediaOpen::missing;
    struct stat st {};
    if (fstat(fd_, &st) != 0) return MediaOpen::missing;
    if (!S_ISREG(st.st_mode)) return MediaOpen::not_regular;
    identity_ = {st.st_dev, st.st_ino, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec),
                 int64_t(st.st_ctim.tv_sec), int64_t(st.st_ctim.tv_nsec)};
    if (st.st_size <= 0) return MediaOpen::empty;
    if (st.st_size > max_bytes) return MediaOpen::too_large;
    return MediaOpen::ok;
}

bool MediaFile::read_all(ByteBuffer& out, size_t spare) {
    const size_t size = size_t(identity_.size);
    if (fd_ < 0 || !out.reserve(size + spare)) return false;
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd_, out.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    out.set_size(got);
    // A file cut short while it was read is as broken as one cut short on disk.
    return got == size;
}

void report_refused(const char* path, const char* why) {
    std::fprintf(stderr, "%s: %s: %s\n", kit_program_name(), path ? kit_shown_path(path).text : "(null)", why);
}
