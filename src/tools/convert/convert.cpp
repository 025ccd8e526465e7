// convert.cpp — UTF-8 to Shift-JIS with iconv, a line at a time, so that a
// character Shift-JIS cannot hold is found with its line and column.
#include "tools/convert/convert.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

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

    // Converts one line (no line end in it) into out. Stops at the first
    // sequence it cannot convert and returns its byte offset, or the line's
    // size when it all went.
    size_t convert(const std::string& line, size_t from, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(line.data()) + from;
        size_t in_left = line.size() - from;
        while (in_left > 0) {
            char buffer[256];
            char* to = buffer;
            size_t to_left = sizeof buffer;
            const size_t result = iconv(cd_, &in, &in_left, &to, &to_left);
            out.append(buffer, sizeof buffer - to_left);
            if (result == size_t(-1) && errno != E2BIG) break;
        }
        return line.size() - in_left;
    }

private:
    iconv_t cd_;
};

}  // namespace

Converted convert_script(const std::string& utf8) {
    Converted result;
    Cp932 cp932;
    if (!cp932.ok()) {
        result.problems.push_back({0, 0, "the C library has no conversion from UTF-8 to Shift-JIS (CP932)"});
        return result;
    }
    size_t start = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line_number = 1;
    while (start <= utf8.size()) {
        size_t end = utf8.find_first_of("\r\n", start);
        const bool last = end == std::string::npos;
        if (last) end = utf8.size();
        const std::string line = utf8.substr(start, end - start);
        size_t at = 0;
        while (at < line.size()) {
            at = cp932.convert(line, at, result.bytes);
            if (at >= line.size()) break;
            const size_t n = utf8_length(line.data() + at, line.size() - at);
            const int column = characters_in(line.data(), at) + 1;
            char text[160];
            if (n == 0) {
                std::snprintf(text, sizeof text, "byte 0x%02X is not UTF-8",
                              static_cast<unsigned char>(line[at]));
            } else {
                std::snprintf(text, sizeof text, "'%s' (U+%04X) has no Shift-JIS form",
                              line.substr(at, n).c_str(), code_point(line.data() + at, n));
            }
            result.problems.push_back({line_number, column, text});
            at += n == 0 ? 1 : n;
        }
        if (last) break;
        result.bytes += "\r\n";
        // CR LF is one line end; so are a lone CR and a lone LF.
        start = end + (utf8.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++line_number;
    }
    if (!result.problems.empty()) result.bytes.clear();
    return result;
}

int convert_file(const std::string& in_path, const std::string& out_path, std::FILE* err) {
    std::ifstream in(in_path, std::ios::binary);
    if (!in) {
        std::fprintf(err, "velmora-convert: cannot read %s\n", in_path.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) {
        std::fprintf(err, "velmora-convert: cannot read %s\n", in_path.c_str());
        return 1;
    }
    const Converted converted = convert_script(text);
    for (const ConvertProblem& p : converted.problems)
        std::fprintf(err, "%s:%d:%d: error: %s\n", in_path.c_str(), p.line, p.column, p.message.c_str());
    if (!converted.problems.empty()) {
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
