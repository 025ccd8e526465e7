// command.cpp — one command's cells through the reader and the decisions of
// run_command, up to where a handler would open a file: which built-in or
// table row it names, the path it builds and whether that path stays inside
// data/. Nothing is opened or drawn.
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
    reset_script_state();
    load_script_bytes(data, int(std::min(size, command_bytes)));
    CommandText text;
    if (!read_command_at(1, text)) return 0;
    if (text.name[8] != '\0' || text.type[3] != '\0') std::abort();
    const CommandPlan plan = plan_command(text);
    switch (plan.kind) {
        case CommandPlan::Kind::ignored: return 0;
        case CommandPlan::Kind::built_in:
            if (plan.built_in == nullptr) std::abort();
            return 0;
        default: break;
    }
    if (std::memchr(plan.path, 0, sizeof plan.path) == nullptr) std::abort();
    if (std::strncmp(plan.path, "data/", 5) != 0) std::abort();
    // A command may name a file only inside data/; nothing may climb out.
    if (plan.inside_data && !stays_in_data(plan.path)) std::abort();
    return 0;
}
