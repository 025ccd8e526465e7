// options.h — what the command line asked for. With no options every field
// keeps its default and the program runs exactly as it always has.
#pragma once

#include <string>

enum class TextSpeed {
    normal,   // each character fades in over its presents
    fast,     // every other fade step is presented
    instant,  // characters are set at once, as with left Shift held
};

struct AppOptions {
    std::string game_dir;                  // folder holding data/; empty: the current folder
    bool fullscreen = false;               // start in desktop fullscreen
    int scale = 1;                         // window size as a multiple of 800 x 600
    bool verbose = false;                  // let the platform libraries log
    bool skip_unread = false;              // Ctrl skips text not yet read as well
    TextSpeed text_speed = TextSpeed::normal;
};

extern AppOptions app_options;

// Every field back to its default (tests run many scenarios in one process).
void reset_app_options();
