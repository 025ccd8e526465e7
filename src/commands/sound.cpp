// sound.cpp — the music channel and the effect channel, each one sound handle.
#include "commands/sound.h"

#include <cstring>

#include "app/timing.h"
#include "commands/dispatch.h"
#include "platform/kit.h"

int bgm_sound = 0, se_sound = 0;
char bgm_path[32] = " ";

void fade_sound_in(int handle, int step) {
    for (int volume = 1; volume <= 255; volume += step) {
        kit_set_sound_volume(handle, volume);
        wait_ms(10);
    }
}

void fade_sound_out(int handle, int step) {
    for (int volume = 255; volume >= 0; volume -= step) {
        kit_set_sound_volume(handle, volume);
        wait_ms(10);
    }
    kit_stop_sound(handle);
}

namespace {

// "wav", "wa2", "mp3" and "mp2" send names beginning "BGM_" to the music
// channel; "wa3" and "wa4" are always effects.
bool is_music(const char* type, const char* name) {
    if (std::strcmp(type, "wa3") == 0 || std::strcmp(type, "wa4") == 0) return false;
    return std::memcmp(name, "BGM_", 4) == 0;
}

// Starting a sound deletes the channel's old one, which stops it.
void start_music(const char* path) {
    std::strncpy(bgm_path, path, sizeof bgm_path - 1);
    bgm_path[sizeof bgm_path - 1] = '\0';
    kit_delete_sound(bgm_sound);
    bgm_sound = kit_load_sound(path);
    kit_set_sound_channel(bgm_sound, KIT_CHANNEL_MUSIC);  // the reader's music volume
}

void start_effect(const char* path) {
    kit_delete_sound(se_sound);
    se_sound = kit_load_sound(path);
}

void play_music(const char* type) {
    if (std::strcmp(type, "wav") == 0 || std::strcmp(type, "mp3") == 0) {
        kit_play_sound(bgm_sound, KIT_PLAY_LOOP);
        return;
    }
    const int step = std::strcmp(type, "mp2") == 0 ? 3 : 1;  // "wa2" fades in slowly
    kit_set_sound_volume(bgm_sound, 0);
    kit_play_sound(bgm_sound, KIT_PLAY_LOOP);
    fade_sound_in(bgm_sound, step);
}

void play_effect(const char* type) {
    if (std::strcmp(type, "wav") == 0 || std::strcmp(type, "mp3") == 0) {
        kit_play_sound(se_sound, KIT_PLAY_WAIT);
    } else if (std::strcmp(type, "wa2") == 0) {
        // The music falls silent while the effect plays, then comes back.
        kit_set_sound_volume(bgm_sound, 0);
        kit_play_sound(se_sound, KIT_PLAY_WAIT);
        fade_sound_in(bgm_sound, 1);
    } else if (std::strcmp(type, "wa3") == 0) {
        kit_play_sound(se_sound, KIT_PLAY_BACK);
    } else {
        // "wa4", and "mp2" with an effect name: in the background, faded in
        // from silence, "mp2" with its quicker step.
        const int step = std::strcmp(type, "mp2") == 0 ? 3 : 1;
        kit_set_sound_volume(se_sound, 0);
        kit_play_sound(se_sound, KIT_PLAY_BACK);
        fade_sound_in(se_sound, step);
    }
}

}  // namespace

void run_sound_command(const char* type, const char* name, const char* path, bool found) {
    if (!found) {
        // The name and a dot; shown with the next presented frame.
        char display[10];
        std::memcpy(display, name, 8);
        display[8] = '.';
        display[9] = '\0';
        report_missing(display, path);
        return;
    }
    if (is_music(type, name)) {
        start_music(path);
        play_music(type);
    } else {
        start_effect(path);
        play_effect(type);
    }
}

void bgm_stop() {
    kit_stop_sound(bgm_sound);
    bgm_path[0] = '\0';
}

void bgm_fade() {
    fade_sound_out(bgm_sound, 1);
    bgm_path[0] = '\0';
}

void sou_stop() { kit_stop_sound(se_sound); }

void sou_fade() { fade_sound_out(se_sound, 1); }

void reset_sound_state() {
    bgm_sound = se_sound = 0;
    std::strcpy(bgm_path, " ");
}
