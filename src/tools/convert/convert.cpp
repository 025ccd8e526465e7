// convert.cpp — UTF-8 to Shift-JIS with iconv, a line at a time, so that a
// character Shift-JIS cannot hold is found with its line and column.
#include "tools/convert/convert.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kit.h"
#include "tools/common/script_text.h"

namespace {

// The code point of a valid UTF-8 sequence of n bytes.
unsigned code_point(const char* text, size_t n) {
    const auto byte = [&](size_t k) { return unsigned(static_cast<unsigned char>(text[k])); };
    if (n == 1) return byte(0);
    unsigned cp = byte(0) & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
    return cp;
}

// Characters (not bytes) in text[0, size).
int characters_in(const char* text, size_t size) {
    int count = 0;
    for (size_t i = 0; i < size; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    return count;
}

class Cp932 {
public:
    Cp932() : cd_(iconv_open("CP932", "UTF-8")) {}
    ~Cp932() {
        if (ok()) iconv_close(cd_);
    }
    Cp932(const Cp932&) = delete;
    Cp932& operator=(const Cp932&) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }

    // Converts line[from, size) into out (dropped when out is null). Stops at
    // the first sequence it cannot convert and returns its offset, or size
    // when it all went.
    size_t convert(const char* line, size_t size, size_t from, std::string* out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(line) + from;
        size_t in_left = size - from;
        while (in_left > 0) {
            char buffer[256];
            char* to = buffer;
            size_t to_left = sizeof buffer;
            const size_t result = iconv(cd_, &in, &in_left, &to, &to_left);
            if (out) out->append(buffer, sizeof buffer - to_left);
            if (result == size_t(-1) && errno != E2BIG) break;
        }
        return size - in_left;
    }

private:
    iconv_t cd_;
};

std::string problem_text(const char* at, size_t n) {
    char text[160];
    if (n == 0) {
        std::snprintf(text, sizeof text, "byte 0x%02X is not UTF-8", static_cast<unsigned char>(*at));
    } else {
        std::snprintf(text, sizeof text, "'%.*s' (U+%04X) has no Shift-JIS form", int(n), at, code_point(at, n));
    }
    return text;
}

// Converts one line (no line end in it) onto result.bytes while no line had a
// problem, and files the line's first problem with the count of them all.
// Every step moves on by at least one byte, and the column is counted once,
// so the line costs time in proportion to its length.
void convert_line(Cp932& cp932, const char* line, size_t size, int line_number, Converted& result) {
    ConvertProblem first;
    int64_t count = 0;
    size_t at = 0;
    while (at < size) {
        at = cp932.convert(line, size, at, result.problem_lines == 0 && count == 0 ? &result.bytes : nullptr);
        if (at >= size) break;
        const size_t n = utf8_length(line + at, size - at);
        if (count == 0) {
            first.line = line_number;
            first.column = characters_in(line, at) + 1;
            first.message = problem_text(line + at, n);
        }
        ++count;
        if (n > 0) {
            at += n;
            continue;
        }
        // A run of bytes that are not UTF-8 is counted here, without a call
        // into iconv for each.
        for (++at; at < size && utf8_length(line + at, size - at) == 0; ++at) ++count;
    }
    if (count == 0) return;
    first.count = count;
    if (result.problem_lines++ < int64_t(listed_problem_lines)) result.problems.push_back(std::move(first));
}

void print_problem(std::FILE* err, const std::string& path, const ConvertProblem& p) {
    std::fprintf(err, "%s:%d:%d: error: %s", path.c_str(), p.line, p.column, p.message.c_str());
    if (p.count > 1) std::fprintf(err, " (and %lld more on this line)", static_cast<long long>(p.count - 1));
    std::fputc('\n', err);
}

}  // namespace

Converted convert_script(const std::string& utf8) {
    Converted result;
    Cp932 cp932;
    if (!cp932.ok()) {
        result.problems.push_back({0, 0, "the C library has no conversion from UTF-8 to Shift-JIS (CP932)", 1});
        result.problem_lines = 1;
        return result;
    }
    size_t start = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line_number = 1;
    while (start <= utf8.size()) {
        size_t end = utf8.find_first_of("\r\n", start);
        const bool last = end == std::string::npos;
        if (last) end = utf8.size();
        convert_line(cp932, utf8.data() + start, end - start, line_number, result);
        if (last) break;
        if (result.problem_lines == 0) result.bytes += "\r\n";
        // CR LF is one line end; so are a lone CR and a lone LF.
        start = end + (utf8.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++line_number;
    }
    if (result.problem_lines > 0) result.bytes.clear();
    return result;
}

InputRead read_input(const std::string& path, std::string& out, int64_t& size) {
    out.clear();
    size = -1;
    // Opening never waits for a FIFO's writer; only a regular file is read.
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return InputRead::failed;
    struct stat st {};
    InputRead result = InputRead::read;
    if (fstat(fd, &st) != 0) {
        result = InputRead::failed;
    } else if (!S_ISREG(st.st_mode)) {
        result = InputRead::not_regular;
    } else if ((size = st.st_size) > convert_input_limit) {
        result = InputRead::too_large;
    } else {
        // Room for one byte past the size, which tells a file that grew since
        // it was measured; it may grow up to one byte past the limit.
        const size_t most = size_t(convert_input_limit) + 1;
        out.resize(size_t(size) + 1);
        size_t got = 0;
        while (got < most) {
            if (got == out.size()) out.resize(std::min(most, 2 * out.size()));
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) result = InputRead::failed;
            if (n <= 0) break;
            got += size_t(n);
        }
        out.resize(got);
        if (got > size_t(convert_input_limit)) result = InputRead::too_large, size = int64_t(got);
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (result != InputRead::read) out.clear();
    return result;
}

int convert_file(const std::string& in_path, const std::string& out_path, std::FILE* err) {
    std::string text;
    int64_t size = 0;
    switch (read_input(in_path, text, size)) {
        case InputRead::read: break;
        case InputRead::failed:
            std::fprintf(err, "velmora-convert: cannot read %s: %s\n", in_path.c_str(), std::strerror(errno));
            return 1;
        case InputRead::not_regular:
            std::fprintf(err, "velmora-convert: %s is not a regular file\n", in_path.c_str());
            return 1;
        case InputRead::too_large:
            std::fprintf(err,
                         "velmora-convert: %s is %lld bytes, over the %lld MB this tool reads (the player reads "
                         "at most 200,000 bytes of a script)\n",
                         in_path.c_str(), static_cast<long long>(size),
                         static_cast<long long>(convert_input_limit >> 20));
            return 1;
    }
    Converted converted = convert_script(text);
    text = std::string();  // the input's memory back before the output is written
    for (const ConvertProblem& p : converted.problems) print_problem(err, in_path, p);
    if (converted.problem_lines > int64_t(converted.problems.size())) {
        std::fprintf(err, "velmora-convert: %lld more lines with problems not listed\n",
                     static_cast<long long>(converted.problem_lines - int64_t(converted.problems.size())));
    }
    if (converted.problem_lines > 0) {
        std::fprintf(err, "velmora-convert: %s not written\n", out_path.c_str());
        return 1;
    }
    if (converted.bytes.size() > size_t(INT32_MAX) ||
        kit_write_file(out_path.c_str(), converted.bytes.data(), int(converted.bytes.size())) != 0) {
        std::fprintf(err, "velmora-convert: cannot write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}
