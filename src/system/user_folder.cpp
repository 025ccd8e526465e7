// user_folder.cpp — the reader's own folder for a game.
#include "system/user_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t max_name_bytes = 32;

// FNV-1a, 64 bits: stable across runs and builds, which is all the folder
// name needs.
uint64_t path_hash(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The last component of a path, with every byte outside a safe set replaced,
// so a folder name can never step elsewhere or hold control bytes.
std::string safe_base_name(const std::string& path) {
    std::string base = path;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    size_t slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    std::string out;
    for (unsigned char c : base) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
        out += safe ? char(c) : '_';
        if (out.size() == max_name_bytes) break;
    }
    return out.empty() ? std::string("game") : out;
}

// The base of every game's folder: $XDG_DATA_HOME/velmora, or
// ~/.local/share/velmora. A relative XDG_DATA_HOME is ignored, as the XDG
// rules ask.
std::string data_home() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/velmora";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/velmora";
    return "";
}

}  // namespace

std::string user_folder_game_name(const std::string& absolute_game_dir) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)path_hash(absolute_game_dir));
    return safe_base_name(absolute_game_dir) + "-" + hash;
}

std::string user_folder_path() {
    std::string base = data_home();
    if (base.empty()) return "";
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return "";
    return base + "/" + user_folder_game_name(cwd) + "/";
}

// mkdir -p for an absolute path.
int make_user_folder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return ENOENT;
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        std::string part = folder.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string user_folder() {
    std::string folder = user_folder_path();
    return !folder.empty() && make_user_folder(folder) == 0 ? folder : "";
}
