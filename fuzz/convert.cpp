// convert.cpp — velmora-convert's reader: any bytes as an author's UTF-8
// script. Each line with a problem gives exactly one, at a place inside the
// line, in line order, and the text is refused whole; a text without problems
// comes out as Shift-JIS that the player's loader cuts into characters and
// CR LF line breaks only, with as many line breaks as the input had line ends.
#include <cstdlib>
#include <string>
#include <vector>

#include "text/script.h"
#include "tools/convert/convert.h"

namespace {

struct Line {
    size_t bytes;  // without its line end
};

// The input's lines as the converter splits them: CR LF, CR and LF each end one.
std::vector<Line> lines_of(const std::string& text) {
    std::vector<Line> lines;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (;;) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back({text.size() - start});
            return lines;
        }
        lines.push_back({end - start});
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

bool is_lead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool is_trail(int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

void check_problems(const Converted& out, const std::vector<Line>& lines) {
    if (out.problem_lines > int64_t(lines.size())) std::abort();
    const size_t listed = std::min<size_t>(size_t(out.problem_lines), listed_problem_lines);
    if (out.problems.size() != listed) std::abort();
    if (out.problem_lines > 0 && !out.bytes.empty()) std::abort();  // refused whole
    int previous = 0;
    for (const ConvertProblem& p : out.problems) {
        if (p.line <= previous || p.line > int(lines.size())) std::abort();
        const Line& line = lines[size_t(p.line) - 1];
        if (p.column < 1 || size_t(p.column) > line.bytes) std::abort();
        if (p.count < 1 || size_t(p.count) > line.bytes || p.message.empty()) std::abort();
        previous = p.line;
    }
}

void check_output(const Converted& out, const std::vector<Line>& lines) {
    const std::string& sjis = out.bytes;
    std::vector<ScriptCell> cells(sjis.size() + 1);
    const int n = cut_script(reinterpret_cast<const unsigned char*>(sjis.data()), int(sjis.size()), cells.data(),
                             nullptr, int(sjis.size()), nullptr);
    size_t breaks = 0;
    for (int i = 1; i <= n; ++i) {
        const ScriptCell& c = cells[size_t(i)];
        if (c.lead == 0x0D) {
            if (c.trail != 0x0A) std::abort();  // a lone CR
            ++breaks;
        } else if (c.lead == 0x0A) {
            std::abort();  // a lone LF
        } else if (is_lead(c.lead) && !is_trail(c.trail)) {
            std::abort();  // a cut or broken character
        }
    }
    if (breaks + 1 != lines.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Converted out = convert_script(text);
    const std::vector<Line> lines = lines_of(text);
    check_problems(out, lines);
    if (out.problem_lines == 0) check_output(out, lines);
    return 0;
}
