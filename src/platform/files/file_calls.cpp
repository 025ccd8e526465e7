// file_calls.cpp — the system calls through which the kit reads and changes
// files, each passing through the seams that tests use to break them.
#include "platform/files/file_calls.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// The seams. Plain values: the kit's file calls all run on the engine's thread.
std::string failing_prefix;  // absolute; empty when nothing is made to fail
int failing_error = 0;
long kill_at = 0;            // the change count at which SIGKILL comes; 0: never
long changes = 0;            // changing calls since the last reset
uint64_t bytes_read = 0;

// A path as an absolute one, so a relative slot name and the folder a test
// names compare alike.
std::string absolute(const char* path) {
    if (path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    std::string out = cwd;
    if (out.back() != '/') out += '/';
    return out + path;
}

// False with errno set when a test made changes to this path fail.
bool allowed(const char* path) {
    if (failing_error == 0 || failing_prefix.empty() || !path) return true;
    if (absolute(path).compare(0, failing_prefix.size(), failing_prefix) != 0) return true;
    errno = failing_error;
    return false;
}

// Counts a changing call; true when a test asked to be killed at this one.
bool kill_now() { return ++changes == kill_at; }

[[noreturn]] void die() {
    raise(SIGKILL);
    _exit(137);  // not reached
}

}  // namespace

int file_create(const char* path, int flags, mode_t mode) {
    if (kill_now()) die();
    if (!allowed(path)) return -1;
    int fd;
    do fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool file_write_all(int fd, const char* path, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (kill_now()) {
        // Half the bytes reach the file before the end: a torn file.
        size_t half = size / 2;
        while (half > 0) {
            ssize_t n = ::write(fd, p, half);
            if (n <= 0) break;
            p += n;
            half -= size_t(n);
        }
        die();
    }
    if (!allowed(path)) return false;
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

int file_sync(int fd) {
    if (kill_now()) die();
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r;
}

int file_sync_folder(const char* folder) {
    if (kill_now()) die();
    int fd = ::open(folder && *folder ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return r;
}

int file_rename(const char* from, const char* to) {
    if (kill_now()) die();
    if (!allowed(from) || !allowed(to)) return -1;
    return ::rename(from, to);
}

int file_remove(const char* path) {
    if (kill_now()) die();
    if (!allowed(path)) return -1;
    return ::unlink(path);
}

ssize_t file_read_at(int fd, void* buffer, size_t size, int64_t offset) {
    ssize_t n;
    do n = ::pread(fd, buffer, size, off_t(offset));
    while (n < 0 && errno == EINTR);
    if (n > 0) bytes_read += uint64_t(n);
    return n;
}

void file_fail_changes_under(const char* prefix, int error) {
    failing_prefix = prefix && *prefix ? absolute(prefix) : std::string();
    failing_error = error;
}

void file_kill_at_change(long n) { kill_at = n > 0 ? changes + n : 0; }
long file_change_count() { return changes; }
uint64_t file_bytes_read() { return bytes_read; }

void file_seams_reset() {
    failing_prefix.clear();
    failing_error = 0;
    kill_at = 0;
    changes = 0;
    bytes_read = 0;
}
