// voice_command.cpp — the speaking command's words and the default one.
#include "app/text_out/voice_command.h"

#include <unistd.h>

namespace {

// Splits a command line into words without a shell, and finds programs in the folders of a PATH
// string. The splitter walks the line once and gathers one pending word, which only a blank
// outside quotes or the end of the line closes, so adjoining quoted and bare parts join. The
// default command is picked by probing for each candidate with the same PATH lookup.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

bool split_voice_command(const std::string& line, std::vector<std::string>& words, std::string& problem) {
    words.clear();
    std::string word;
    bool in_word = false;  // a word has begun (an empty pair of quotes begins one)
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (is_blank(c)) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '\'') {
            const size_t end = line.find('\'', i + 1);
            // The comma sets problem first and then yields false; words may already hold the
            // earlier words, so a caller must not use them after a false.
            if (end == std::string::npos) return problem = "a ' is not closed", false;
            word += line.substr(i + 1, end - i - 1);
            in_word = true;
            i = end;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                // A backslash drops out only before a double quote or another backslash: "a\"b"
                // gives a"b, while "a\nb" keeps its backslash.
                if (line[j] == '\\' && j + 1 < line.size() && (line[j + 1] == '"' || line[j + 1] == '\\')) ++j;
                word += line[j];
            }
            if (j >= line.size()) return problem = "a \" is not closed", false;
            in_word = true;
            i = j;
        } else if (c == '\\') {
            if (i + 1 >= line.size()) return problem = "a \\ ends the command", false;
            word += line[++i];
            in_word = true;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    if (words.empty()) return problem = "the command is empty", false;
    return true;
}

std::string find_program(const std::string& name, const char* path_env) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    const std::string path = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        std::string folder = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty entry, as in "/bin::/usr/bin", means the current folder.
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) return "";
        start = colon + 1;
    }
}

std::vector<std::string> default_voice_command(const char* path_env) {
    // Only whether the lookup succeeds counts; the bare name is returned, not the path found.
    if (!find_program("spd-say", path_env).empty()) return {"spd-say", "-w", "-l", "ja", "-e"};
    if (!find_program("espeak-ng", path_env).empty()) return {"espeak-ng", "-v", "ja", "--stdin"};
    return {};
}
