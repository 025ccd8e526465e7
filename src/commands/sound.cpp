#include "commands/sound.h"

#include <cstring>

int bgm_sound = 0, se_sound = 0;
char bgm_path[32] = " ";

void fade_sound_in(int, int) {}
void fade_sound_out(int, int) {}
void run_sound_command(const char*, const char*, const char*) {}
void bgm_stop() {}
void bgm_fade() {}
void sou_stop() {}
void sou_fade() {}
void reset_sound_state() {
    bgm_sound = se_sound = 0;
    std::strcpy(bgm_path, " ");
}
