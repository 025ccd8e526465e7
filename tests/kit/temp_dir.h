// temp_dir.h — a scratch folder for the kit's file tests, removed afterwards.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Owns its folder for the object's lifetime; a copy would delete the same folder a second time,
// perhaps while still in use.
class TempDir {
public:
    TempDir() {
        // A writable array, because mkdtemp overwrites the six X's in place with a unique suffix.
        char tmpl[] = "/tmp/velmora-kit-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    ~TempDir() {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of this statement, so the bytes are flushed
        // before the path is returned.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return path(name);
    }
    std::string read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names of everything in the folder, sorted, separated by blanks.
    std::string listing() const {
        std::string all;
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
        // Directory order is unspecified; sorting makes files b and a always list as "a b".
        std::sort(names.begin(), names.end());
        for (auto& n : names) all += (all.empty() ? "" : " ") + n;
        return all;
    }

private:
    std::filesystem::path dir_;
};
