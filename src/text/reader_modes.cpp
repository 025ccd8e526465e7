// reader_modes.cpp — Ctrl skip, auto mode and the text speed.
#include "text/reader_modes.h"

#include <string>

#include "app/options.h"
#include "app/text_out/voice.h"
#include "app/settings.h"
#include "platform/kit.h"

bool auto_mode = false;
int chars_since_wait = 0;
bool auto_key_was_held = false;

namespace {

constexpr const char* title_plain = "Velmora";
constexpr const char* title_auto_part = " - AUTO";
constexpr const char* title_mute_part = " - MUTE";
// Beyond this far the right trigger counts as held, as Ctrl does.
constexpr int trigger_held = 16000;
constexpr int auto_base_ms = 1000;     // the rest of every auto wait
constexpr int auto_per_char_ms = 60;   // and more for every character set before it
constexpr int auto_chars_limit = 1'000'000;  // keeps the delay inside an int

}  // namespace

bool skip_key_held() {
    return (kit_key_held(KIT_KEY_LCONTROL) || kit_key_held(KIT_KEY_RCONTROL) ||
            kit_pad_axis(KIT_PAD_RIGHT_TRIGGER) > trigger_held) &&
           kit_window_active();
}

// The title tells which of the reader's modes are on.
void refresh_window_title() {
    const std::string title = std::string(title_plain) + (auto_mode ? title_auto_part : "") +
                              (sound_muted ? title_mute_part : "") + voice_title_part();
    kit_set_window_title(title.c_str());
}

bool sets_characters_at_once(bool left_shift_held) {
    return left_shift_held || app_options.text_speed == TextSpeed::instant || skip_key_held();
}

bool fast_text() { return app_options.text_speed == TextSpeed::fast; }

void set_auto_mode(bool on) {
    if (on == auto_mode) return;
    auto_mode = on;
    refresh_window_title();
}

void toggle_mute() {
    sound_muted = !sound_muted;
    apply_volumes();
    refresh_window_title();
}

// A on the keyboard, X on a pad.
bool auto_key_held() {
    return (kit_key_held(KIT_KEY_A) != 0 || (kit_pad_buttons() & KIT_PAD_X) != 0) && kit_window_active();
}

bool take_auto_key_press() {
    const bool held = auto_key_held();
    const bool pressed = held && !auto_key_was_held;
    auto_key_was_held = held;
    if (pressed) set_auto_mode(!auto_mode);
    return pressed;
}

void resync_auto_key() { auto_key_was_held = auto_key_held(); }

int auto_delay_ms(int chars) {
    if (chars < 0) chars = 0;
    if (chars > auto_chars_limit) chars = auto_chars_limit;
    return auto_wait_ms(auto_base_ms + auto_per_char_ms * chars);
}

void reset_reader_modes_state() {
    auto_mode = false;
    chars_since_wait = 0;
    auto_key_was_held = false;
}
