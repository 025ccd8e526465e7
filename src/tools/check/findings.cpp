// findings.cpp — ordering and writing the checker's findings.
#include "tools/check/findings.h"

#include <algorithm>
#include <cstdio>

#include "tools/common/script_text.h"

namespace {

// Orders findings and writes them as text, for people or for programs. printable_path and
// json_string both walk a string by utf8_length, which gives 0 where the bytes make no character:
// the first escapes such a byte, the second replaces it. The writers keep the order they are
// given, so sort_findings has to run before them.
const char* severity_name(Severity s) {
    switch (s) {
        case Severity::error: return "error";
        case Severity::warning: return "warning";
        default: return "note";
    }
}

// A byte without a short form, such as 0x1B, becomes the four characters \x1B, which fit the
// buffer with their closing NUL.
std::string escaped_byte(unsigned char b) {
    switch (b) {
        case '\n': return "\\n";
        case '\t': return "\\t";
        case '\r': return "\\r";
        default: {
            char text[8];
            std::snprintf(text, sizeof text, "\\x%02X", b);
            return text;
        }
    }
}

// U+0080 to U+009F, which some terminals take as control codes.
bool is_c1_control(const char* text, size_t n) {
    // In UTF-8 these are C2 80 to C2 9F, so C2 9B matches, while C2 A0, the no-break space, does
    // not. A valid second byte is at least 0x80, which leaves only the upper bound to test.
    return n == 2 && static_cast<unsigned char>(text[0]) == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
}

}  // namespace

void sort_findings(std::vector<Finding>& findings, const std::vector<std::string>& file_order) {
    auto rank = [&](const std::string& file) {
        auto it = std::find(file_order.begin(), file_order.end(), file);
        // Files that are not in the list share one rank past its end, so they follow the listed
        // ones.
        return it == file_order.end() ? file_order.size() : size_t(it - file_order.begin());
    };
    std::stable_sort(findings.begin(), findings.end(), [&](const Finding& a, const Finding& b) {
        const size_t ra = rank(a.file), rb = rank(b.file);
        if (ra != rb) return ra < rb;
        // Unlisted files tie on rank; without their names deciding, the lines of different files
        // would be mixed.
        if (ra == file_order.size() && a.file != b.file) return a.file < b.file;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
}

int count_of(const std::vector<Finding>& findings, Severity severity) {
    return int(std::count_if(findings.begin(), findings.end(),
                             [&](const Finding& f) { return f.severity == severity; }));
}

std::string printable_path(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t n = utf8_length(text.data() + i, text.size() - i);
        // A bad byte is escaped alone and the walk moves on by one, so a good character right
        // after it is still kept whole.
        if (n == 0 || (n == 1 && (b < 0x20 || b == 0x7F))) {
            out += escaped_byte(b);
            ++i;
        } else if (is_c1_control(text.data() + i, n)) {
            // The character is valid UTF-8 but is written byte by byte: U+009B gives \xC2\x9B.
            for (size_t k = 0; k < n; ++k) out += escaped_byte(static_cast<unsigned char>(text[i + k]));
            i += n;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

std::string format_finding(const Finding& f, const std::string& prefix) {
    std::string line = printable_path(prefix + f.file) + ":";
    // Gives "data/a.txt:3:7: error: ..." for a place and "data/a.txt: error: ..." for a whole
    // file.
    if (f.line > 0) line += std::to_string(f.line) + ":" + std::to_string(f.column) + ":";
    line += " ";
    line += severity_name(f.severity);
    line += ": ";
    line += f.message;
    return line;
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t n = utf8_length(text.data() + i, text.size() - i);
        // Each bad byte gives one replacement, so two in a row give two.
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (n > 1) {
            // JSON allows characters beyond ASCII as they are.
            out.append(text, i, n);
        } else if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
        } else if (b < 0x20 || b == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", b);
            out += esc;
        } else {
            out += char(b);
        }
        i += n;
    }
    return out + "\"";
}

std::string findings_json(const std::vector<Finding>& findings, const std::string& prefix) {
    std::string out = "[";
    for (size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        // The comma goes before each object but the first, since JSON allows none after the last.
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"file\": " + json_string(prefix + f.file);
        out += ", \"line\": " + std::to_string(f.line);
        out += ", \"column\": " + std::to_string(f.column);
        out += ", \"severity\": " + json_string(severity_name(f.severity));
        out += ", \"code\": " + json_string(f.code);
        out += ", \"message\": " + json_string(f.message) + "}";
    }
    // No findings give "[]", still a valid array.
    out += findings.empty() ? "]\n" : "\n]\n";
    return out;
}
