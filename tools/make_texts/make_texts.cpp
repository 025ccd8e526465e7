// make_texts — turns the program's table of texts (UTF-8, one named text a
// line) into a header of Shift-JIS (code page 932) byte strings, so every
// compiler builds the same bytes whatever execution charset it uses.
//   make_texts <table.txt> <header.h>
// A malformed line or a text that Shift-JIS cannot spell is reported with its
// line number and the header is left as it was; the exit status is then 1.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Text {
    std::string name;
    std::string utf8;
    std::string sjis;
};

// What went wrong, with the table's line; empty when nothing did.
struct Failure {
    int line = 0;
    std::string message;
    bool failed() const { return !message.empty(); }
};

constexpr char name_prefix[] = "text_";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool valid_name(const std::string& name) {
    if (name.rfind(name_prefix, 0) != 0 || name.size() == sizeof name_prefix - 1) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The length of the UTF-8 sequence at p (0 when the bytes there are not one).
size_t utf8_length(const unsigned char* p, size_t left) {
    const unsigned char b = p[0];
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > left) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] >> 6) != 0x2) return 0;
    return n;
}

// Puts the Shift-JIS bytes of a UTF-8 text into out; what stopped the
// conversion (naming the character), or nothing when it went through.
std::string to_sjis(iconv_t cd, const std::string& utf8, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.assign(utf8.size() + 1, '\0');  // never longer than the UTF-8 it comes from
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* to = out.data();
    size_t to_left = out.size();
    if (iconv(cd, &in, &in_left, &to, &to_left) == size_t(-1)) {
        const size_t at = utf8.size() - in_left;
        const size_t n = utf8_length(reinterpret_cast<const unsigned char*>(in), in_left);
        if (errno == EILSEQ && n > 0)
            return std::string("\"").append(utf8, at, n).append("\" has no Shift-JIS (code page 932) form");
        return "not valid UTF-8 at byte " + std::to_string(at + 1) + " of the text";
    }
    out.resize(out.size() - to_left);
    return "";
}

// One line of the table: nothing (comment or empty), or a name and a text.
Failure parse_line(const std::string& line, int number, std::vector<Text>& texts) {
    size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i == line.size() || line[i] == '#') return {};
    size_t name_end = i;
    while (name_end < line.size() && !is_blank(line[name_end]) && line[name_end] != '"') ++name_end;
    const std::string name = line.substr(i, name_end - i);
    if (!valid_name(name))
        return {number, "\"" + name + "\" is not a name (text_ then a-z, 0-9 and _)"};
    const size_t open = line.find('"', name_end);
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close == open)
        return {number, name + ": the text must stand between double quotes"};
    for (size_t k = name_end; k < open; ++k)
        if (!is_blank(line[k])) return {number, name + ": only blanks may stand between the name and the text"};
    for (size_t k = close + 1; k < line.size(); ++k)
        if (!is_blank(line[k])) return {number, name + ": nothing may follow the closing double quote"};
    texts.push_back({name, line.substr(open + 1, close - open - 1), ""});
    return {};
}

Failure read_table(const char* path, std::vector<Text>& texts) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {0, "cannot be read"};
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) return {0, "the C library has no UTF-8 to CP932 conversion"};
    std::set<std::string> names;
    std::string line;
    Failure failure;
    for (int number = 1; !failure.failed() && std::getline(in, line); ++number) {
        const size_t before = texts.size();
        failure = parse_line(line, number, texts);
        if (failure.failed() || texts.size() == before) continue;
        Text& t = texts.back();
        if (!names.insert(t.name).second) {
            failure = {number, t.name + " is named twice"};
        } else {
            const std::string problem = to_sjis(cd, t.utf8, t.sjis);
            if (!problem.empty()) failure = {number, t.name + ": " + problem};
        }
    }
    iconv_close(cd);
    return failure;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A C++ string literal of Shift-JIS bytes: every byte of a two-byte character
// and every byte outside printable ASCII as \xNN, the rest as it is (the
// literal is split where a hex digit follows an escape).
std::string literal(const std::string& bytes) {
    std::string out = "\"";
    bool after_escape = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool pair = is_lead_byte(b) && i + 1 < bytes.size();
        if (!pair && b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            if (after_escape && is_hex_digit(bytes[i])) out += "\" \"";
            out += bytes[i];
            after_escape = false;
            continue;
        }
        for (size_t k = i; k <= (pair ? i + 1 : i); ++k) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(bytes[k]));
            out += escape;
        }
        if (pair) ++i;
        after_escape = true;
    }
    return out + "\"";
}

std::string header(const std::vector<Text>& texts, const std::string& table_name) {
    std::ostringstream out;
    out << "// Generated by make_texts from " << table_name << "; edit the table, not this file.\n"
        << "// Each text is the Shift-JIS (code page 932) form of its line there.\n"
        << "#pragma once\n";
    for (const Text& t : texts)
        out << "\n// \"" << t.utf8 << "\"\ninline constexpr char " << t.name << "[] = " << literal(t.sjis) << ";\n";
    return out.str();
}

// Written beside the target and renamed over it, so a build never sees half a header.
bool write_file(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_texts <table.txt> <header.h>\n");
        return 2;
    }
    std::vector<Text> texts;
    const Failure failure = read_table(argv[1], texts);
    if (failure.failed()) {
        if (failure.line > 0)
            std::fprintf(stderr, "%s:%d: error: %s\n", argv[1], failure.line, failure.message.c_str());
        else
            std::fprintf(stderr, "%s: error: %s\n", argv[1], failure.message.c_str());
        return 1;
    }
    std::string table_name = argv[1];
    table_name = table_name.substr(table_name.find_last_of('/') + 1);
    if (!write_file(argv[2], header(texts, table_name))) {
        std::fprintf(stderr, "make_texts: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
