// pictures.h — background pictures and their transitions.
#pragma once

// Records the path in bg_path and draws the picture into bg_layer and
// scene_layer; leaves the back buffer as the draw target.
void load_background(const char* path);
// The handler of a picture type code ("jpg", "jp1", "jp2", "jp3"); found
// tells whether the file could be opened.
void run_picture_command(const char* type, const char* path, bool found);
// The plain picture of bg_layer accumulated over the screen, alpha 1 and on
// by step each present (pause_ms after each), then drawn whole.
void cross_fade(int step, int pause_ms);
// "jpg" is the quick one, "jp3" the slow one.
constexpr int quick_cross_fade_step = 5;
constexpr int slow_cross_fade_step = 1, slow_cross_fade_pause_ms = 20;
