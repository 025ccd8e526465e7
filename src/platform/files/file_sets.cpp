// file_sets.cpp — several files in one folder replaced as one, through a
// commit record, so that a crash, a kill or a full disk at any moment leaves
// every file of the set wholly old or wholly new.
//
// A replacement runs in this order:
//   1. every new file is written as <member>.new and flushed to disk;
//   2. the commit record is written and flushed: the names of the files
//      replaced, then a last line with the byte count and CRC-32 of what
//      precedes it, so a record cut short by a kill counts as no record;
//   3. the folder is flushed, so the temporaries and the record are there
//      for good before anything is replaced;
//   4. each temporary is renamed over its member, and the folder flushed;
//   5. the record is removed.
// kit_settle_files, run before a set is read, completes step 4 when a whole
// record is found (the set is committed), and otherwise removes the
// temporaries (the set was never committed, its members are still the old
// ones). Either way no temporary is left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/files/file_calls.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

namespace {

constexpr const char* record_heading = "velmora file set\n";
constexpr const char* temporary_suffix = ".new";
// What earlier versions left when killed while writing: <member>.tmp-XXXXXX.
constexpr const char* old_temporary_infix = ".tmp-";
constexpr size_t old_temporary_tail = 6;
constexpr int64_t record_max_bytes = 4096;
constexpr const char* write_test_name = ".velmora-write-test";

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_regular(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A set is usable when it has a record and members, all in the record's folder.
bool valid_set(const KitFileSet& set) {
    if (!set.record || !*set.record || !set.members || set.member_count <= 0) return false;
    const std::string folder = folder_of(set.record);
    for (int i = 0; i < set.member_count; ++i) {
        const char* m = set.members[i];
        if (!m || !*m || folder_of(m) != folder || base_name(m).empty()) return false;
    }
    return true;
}

int member_index(const KitFileSet& set, const std::string& base) {
    for (int i = 0; i < set.member_count; ++i)
        if (base_name(set.members[i]) == base) return i;
    return -1;
}

std::string record_text(const std::vector<std::string>& bases) {
    std::string body = record_heading;
    for (const std::string& b : bases) body += b + "\n";
    char tail[64];
    std::snprintf(tail, sizeof tail, "end %zu %08" PRIx32 "\n", body.size(), crc32(body));
    return body + tail;
}

enum class RecordState { absent, torn, whole };

struct Record {
    RecordState state = RecordState::absent;
    std::vector<int> members;  // indices into the set's members, for a whole record
};

bool read_small_file(const char* path, std::string& out, bool& present) {
    present = false;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT;
    present = true;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= record_max_bytes;
    if (ok) {
        out.resize(size_t(st.st_size));
        const ssize_t n = out.empty() ? 0 : file_read_at(fd, out.data(), out.size(), 0);
        out.resize(n > 0 ? size_t(n) : 0);
    }
    ::close(fd);
    return ok;
}

// Whole only when the last line's count and checksum match what precedes it
// and every name is a member of the set.
Record read_record(const KitFileSet& set) {
    Record r;
    std::string text;
    bool present = false;
    const bool readable = read_small_file(set.record, text, present);
    if (!present) return r;
    r.state = RecordState::torn;
    if (!readable || text.empty() || text.back() != '\n') return r;
    const size_t last = text.rfind('\n', text.size() - 2);
    if (last == std::string::npos) return r;
    const std::string body = text.substr(0, last + 1);
    size_t length = 0;
    unsigned crc = 0;
    char extra = 0;
    if (std::sscanf(text.c_str() + last + 1, "end %zu %8x%c", &length, &crc, &extra) != 3 || extra != '\n' ||
        length != body.size() || crc != crc32(body) || body.compare(0, std::strlen(record_heading), record_heading) != 0)
        return r;
    size_t at = std::strlen(record_heading);
    while (at < body.size()) {
        const size_t end = body.find('\n', at);
        const int index = member_index(set, body.substr(at, end - at));
        if (index < 0) return r;
        r.members.push_back(index);
        at = end + 1;
    }
    r.state = RecordState::whole;
    return r;
}

std::string temporary_of(const char* member) { return std::string(member) + temporary_suffix; }

// Removes what earlier versions left beside the members: <member>.tmp-XXXXXX.
void remove_old_temporaries(const KitFileSet& set) {
    const std::string folder = folder_of(set.record);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stray;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        for (int i = 0; i < set.member_count; ++i) {
            const std::string prefix = base_name(set.members[i]) + old_temporary_infix;
            if (name.size() == prefix.size() + old_temporary_tail && name.compare(0, prefix.size(), prefix) == 0)
                stray.push_back(name);
        }
    }
    closedir(dir);
    const std::string lead = std::string(set.record).find('/') == std::string::npos ? "" : folder + "/";
    for (const std::string& name : stray)
        if (is_regular(lead + name)) file_remove((lead + name).c_str());
}

int settle(const KitFileSet& set) {
    const std::string folder = folder_of(set.record);
    const Record record = read_record(set);
    int error = 0;
    if (record.state == RecordState::whole) {
        // Committed: what is still a temporary takes its member's place.
        for (int index : record.members) {
            const char* member = set.members[index];
            const std::string temporary = temporary_of(member);
            if (is_regular(temporary) && file_rename(temporary.c_str(), member) != 0 && error == 0) error = errno;
        }
        if (error != 0) return error;  // the record stays: the next settle tries again
        file_sync_folder(folder.c_str());
        if (file_remove(set.record) != 0) error = errno;
    } else {
        // Not committed: the members are the old ones; the temporaries go,
        // then the record cut short, if any.
        for (int i = 0; i < set.member_count; ++i) {
            const std::string temporary = temporary_of(set.members[i]);
            if (is_regular(temporary) && file_remove(temporary.c_str()) != 0 && error == 0) error = errno;
        }
        if (record.state == RecordState::torn && error == 0 && file_remove(set.record) != 0) error = errno;
    }
    remove_old_temporaries(set);
    return error;
}

// Writes one temporary and flushes it. 0 or errno.
int write_temporary(const KitFileWrite& w) {
    const std::string temporary = temporary_of(w.path);
    const int fd = file_create(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno;
    int error = 0;
    if (fchmod(fd, file_mode_for(w.path)) != 0 || !file_write_all(fd, temporary.c_str(), w.data, size_t(w.size)) ||
        file_sync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

int write_record(const KitFileSet& set, const std::string& text) {
    const int fd = file_create(set.record, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno;
    int error = 0;
    if (!file_write_all(fd, set.record, text.data(), text.size()) || file_sync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

bool valid_writes(const KitFileSet& set, const KitFileWrite* files, int count) {
    if (!files || count <= 0 || count > set.member_count) return false;
    std::vector<bool> seen(size_t(set.member_count), false);
    for (int i = 0; i < count; ++i) {
        const KitFileWrite& w = files[i];
        if (!w.path || w.size < 0 || (w.size > 0 && !w.data)) return false;
        int index = -1;
        for (int m = 0; m < set.member_count; ++m)
            if (std::strcmp(set.members[m], w.path) == 0) index = m;
        if (index < 0 || seen[size_t(index)]) return false;
        seen[size_t(index)] = true;
    }
    return true;
}

int commit(const KitFileSet& set, const KitFileWrite* files, int count) {
    if (int error = settle(set)) return error;
    // A folder in a member's place would refuse its rename: refuse before
    // anything is written.
    for (int i = 0; i < count; ++i)
        if (is_folder(files[i].path)) return EISDIR;

    std::vector<std::string> bases;
    int error = 0;
    int written = 0;
    for (; written < count && error == 0; ++written) {
        error = write_temporary(files[written]);
        bases.push_back(base_name(files[written].path));
    }
    if (error == 0) error = write_record(set, record_text(bases));
    if (error != 0) {
        // Nothing was replaced: the temporaries and the record go.
        for (int i = 0; i < written; ++i) file_remove(temporary_of(files[i].path).c_str());
        if (is_regular(set.record)) file_remove(set.record);
        return error;
    }
    const std::string folder = folder_of(set.record);
    file_sync_folder(folder.c_str());
    for (int i = 0; i < count; ++i)
        if (file_rename(temporary_of(files[i].path).c_str(), files[i].path) != 0)
            return errno;  // committed: the next settle finishes it
    file_sync_folder(folder.c_str());
    file_remove(set.record);
    kit_note_work();
    return 0;
}

}  // namespace

int kit_commit_files(const KitFileSet& set, const KitFileWrite* files, int count) {
    if (!valid_set(set) || !valid_writes(set, files, count)) return EINVAL;
    try {
        return commit(set, files, count);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

int kit_settle_files(const KitFileSet& set) {
    if (!valid_set(set)) return EINVAL;
    try {
        return settle(set);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

int kit_folder_writable(const char* folder) {
    try {
        const std::string base = folder && *folder ? folder : ".";
        const std::string probe = base + (base.back() == '/' ? "" : "/") + write_test_name;
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
        int fd = file_create(probe.c_str(), flags, 0600);
        if (fd < 0 && errno == EEXIST) {
            // Left by a run that was killed right here.
            file_remove(probe.c_str());
            fd = file_create(probe.c_str(), flags, 0600);
        }
        if (fd < 0) return errno;
        ::close(fd);
        file_remove(probe.c_str());
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}
