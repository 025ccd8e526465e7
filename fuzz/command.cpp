// command.cpp — one command's cells through the loader's cut and the command
// reader (read_command_cells, parse_command: what run_command decides before
// a handler opens a file): which built-in or table row it names, the path it
// builds and whether that path stays inside data/. Nothing is opened or drawn.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "commands/dispatch.h"
#include "text/script.h"

namespace {

// "[" , eight name cells, "]", three type cells, "]": at most two bytes a cell.
constexpr size_t command_bytes = 2 * 14;

// A path that keeps inside data/ once its "." and ".." steps are resolved.
bool stays_in_data(const char* path) {
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    return normal.rfind("data/", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptCell cells[command_width + 1];
    const int count = cut_script(data, int(std::min(size, command_bytes)), cells, nullptr, command_width, nullptr);
    // run_command reads a command only when all its cells were loaded.
    if (count < command_width - 1) return 0;
    const CommandInfo info = parse_command(read_command_cells(&cells[1]));
    if (info.text.name[8] != '\0' || info.text.type[3] != '\0') std::abort();
    switch (info.kind) {
        case CommandKind::unknown_type:
        case CommandKind::unknown_built_in: return 0;
        case CommandKind::built_in:
            if (info.built_in < 0 || info.built_in >= built_in_count()) std::abort();
            return 0;
        default: break;
    }
    if (std::memchr(info.path, 0, sizeof info.path) == nullptr) std::abort();
    if (std::strncmp(info.path, "data/", 5) != 0) std::abort();
    // A command may name a file only inside data/; nothing may climb out.
    if (info.path_allowed && !stays_in_data(info.path)) std::abort();
    return 0;
}
