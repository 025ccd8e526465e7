// sound.h — the music and effect channels.
#pragma once

extern int bgm_sound;       // music channel (0 until the first load, -1 after a failed one)
extern int se_sound;        // effect channel
extern char bgm_path[32];   // the current music, "" after a stop

// Volume 1, 1+step, ... up to 255, one setting every 10 ms.
void fade_sound_in(int handle, int step);
// Volume 255, 255-step, ... down to 0, one setting every 10 ms; then stop.
void fade_sound_out(int handle, int step);
// The handler of a sound type code ("wav", "wa2", "wa3", "wa4", "mp3", "mp2");
// name is the command's eight bytes, found tells whether the file could be opened.
void run_sound_command(const char* type, const char* name, const char* path, bool found);
// "bgm_stop", "bgm_fade", "sou_stop", "sou_fade".
void bgm_stop();
void bgm_fade();
void sou_stop();
void sou_fade();
void reset_sound_state();
