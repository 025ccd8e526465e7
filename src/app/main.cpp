#include <cstdio>
#include <exception>

#include "app/run_app.h"
#include "platform/kit.h"

int main(int argc, char** argv) {
    // Failures are values in this program; an exception reaching this point
    // is a fault. It is told on stderr and ends the run with status 1, the
    // window and the audio device closed first.
    try {
        return run_app(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: stopped by an unexpected error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "velmora: stopped by an unexpected error\n");
    }
    kit_end();
    return 1;
}
