// pictures.h — background pictures and their transitions.
#pragma once

void load_background(const char* path);
// The handler of a picture type code ("jpg", "jp1", "jp2", "jp3"), after the existence check.
void run_picture_command(const char* type, const char* path);
