// make_game — writes the demo game: scenario scripts, backgrounds, music,
// effects and the fixed interface pictures, all made here from code.
//   make_game <output folder>     (the pictures and sounds go to <folder>/data)
#include <cstdio>
#include <exception>
#include <filesystem>

#include "make_game.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::path data = std::filesystem::path(argv[1]) / "data";
        std::filesystem::create_directories(data);
        make_game::start_labels();
        std::printf("interface pictures\n");
        make_game::make_interface(data);
        std::printf("backgrounds\n");
        make_game::make_backgrounds(data);
        make_game::stop_labels();
        std::printf("sounds\n");
        make_game::make_sounds(data);
        std::printf("scenario\n");
        make_game::make_scenario(data);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_game: %s\n", e.what());
        return 1;
    }
    return 0;
}
