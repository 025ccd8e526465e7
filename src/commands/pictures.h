// pictures.h — background pictures and their transitions.
#pragma once

// Records the path in bg_path and draws the picture into bg_layer and
// scene_layer; leaves the back buffer as the draw target.
void load_background(const char* path);
// The handler of a picture type code ("jpg", "jp1", "jp2", "jp3"); found
// tells whether the file could be opened.
void run_picture_command(const char* type, const char* path, bool found);
