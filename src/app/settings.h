// settings.h — what the reader chose on the settings screen, kept between
// runs in $XDG_CONFIG_HOME/velmora/settings.ini (~/.config/velmora/ by
// default), the same for every game. With no file every value is the
// program's ordinary one.
#pragma once

#include <string>

#include "app/options.h"

struct ReaderSettings {
    int music_volume = 100;    // percent, 0..100 in steps of 10
    int effects_volume = 100;
    TextSpeed text_speed = TextSpeed::normal;
    int auto_wait_percent = 100;  // 50, 100, 150 or 200 of the auto-mode rest
    bool skip_unread = false;
    bool fullscreen = false;
    bool right_click_menu = false;  // a right click opens the menu (and goes back)
};

// The values kept in the file (what a run writes back).
extern ReaderSettings reader_settings;
// The sounds are silenced for this run (M); never kept.
extern bool sound_muted;

constexpr int volume_step = 10;
constexpr int auto_wait_percents[] = {50, 100, 150, 200};
// The settings file holds a few hundred bytes; one larger than this is not read.
constexpr int settings_file_limit = 64 * 1024;

// Reads settings from INI text (at most size bytes, NULs end it). Entries
// that are missing, unknown or damaged keep their default. The line of the
// first damaged entry, or 0 when there was none.
int parse_settings(const char* text, size_t size, ReaderSettings& out);
// The file's text for the values.
std::string format_settings(const ReaderSettings& s);

// The file's path; empty when neither XDG_CONFIG_HOME nor HOME is absolute.
std::string settings_path();
// Reads the file into reader_settings (defaults where it has nothing good);
// a file that cannot be used says so on stderr in one line, naming the file
// (and the line of a damaged entry). A missing file is no news.
void load_settings();
// Writes reader_settings, atomically; 0, or -1 after a line on stderr.
int save_settings();

// The options of this run take the kept value where the command line gave none.
void apply_settings_to_options(const ReaderSettings& s, AppOptions& o);
// Sets the channel gains from the volumes (and the mute).
void apply_volumes();
// The auto-mode rest for a number of characters, stretched by the reader's choice.
int auto_wait_ms(int base_ms);

void reset_settings_state();
