// findings.cpp — ordering and writing the checker's findings.
#include "tools/check/findings.h"

#include <algorithm>
#include <cstdio>

#include "tools/common/script_text.h"

namespace {

const char* severity_name(Severity s) { return s == Severity::error ? "error" : "warning"; }

}  // namespace

void sort_findings(std::vector<Finding>& findings, const std::vector<std::string>& file_order) {
    auto rank = [&](const std::string& file) {
        auto it = std::find(file_order.begin(), file_order.end(), file);
        return it == file_order.end() ? file_order.size() : size_t(it - file_order.begin());
    };
    std::stable_sort(findings.begin(), findings.end(), [&](const Finding& a, const Finding& b) {
        const size_t ra = rank(a.file), rb = rank(b.file);
        if (ra != rb) return ra < rb;
        if (ra == file_order.size() && a.file != b.file) return a.file < b.file;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
}

int count_of(const std::vector<Finding>& findings, Severity severity) {
    return int(std::count_if(findings.begin(), findings.end(),
                             [&](const Finding& f) { return f.severity == severity; }));
}

std::string format_finding(const Finding& f, const std::string& prefix) {
    std::string line = prefix + f.file + ":";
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
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (n > 1) {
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
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"file\": " + json_string(prefix + f.file);
        out += ", \"line\": " + std::to_string(f.line);
        out += ", \"column\": " + std::to_string(f.column);
        out += ", \"severity\": " + json_string(severity_name(f.severity));
        out += ", \"code\": " + json_string(f.code);
        out += ", \"message\": " + json_string(f.message) + "}";
    }
    out += findings.empty() ? "]\n" : "\n]\n";
    return out;
}
