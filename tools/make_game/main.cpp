// make_game — writes the demo game: scenario scripts, backgrounds, music,
// effects and the fixed interface pictures, all made here from code; and the
// player's icon.
//   make_game <game folder> [<icon folder>]   the game (pictures and sounds go
//                                             to <game folder>/data), and the
//                                             icon when a second folder is given
//   make_game --icons <icon folder>           the icon alone
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "icon.h"
#include "make_game.h"

namespace {

void make_game_folder(const std::filesystem::path& folder) {
    std::filesystem::path data = folder / "data";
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
}

}  // namespace

int main(int argc, char** argv) {
    const bool icons_only = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
    if (!icons_only && (argc < 2 || argc > 3 || argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: %s <game folder> [<icon folder>]\n       %s --icons <icon folder>\n",
                     argv[0], argv[0]);
        return 2;
    }
    try {
        if (!icons_only) make_game_folder(argv[1]);
        if (argc == 3) {
            std::printf("icon\n");
            make_game::make_icons(argv[2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_game: %s\n", e.what());
        return 1;
    }
    return 0;
}
