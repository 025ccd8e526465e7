// tool_main.cpp — the frame of every author tool's main.
#include "tools/common/tool_main.h"

#include <cstdio>
#include <exception>

#include "platform/kit.h"

int run_tool_main(const char* name, int (*command)(int, char**), int argc, char** argv) {
    kit_set_program_name(name);
    // Failures are values in the tools too; an exception reaching this point
    // is a fault.
    try {
        return command(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: stopped by an unexpected error: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", name);
    }
    kit_end();
    return 1;
}
