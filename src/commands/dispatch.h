// dispatch.h — the bracketed 14-cell commands and the scene composition.
#pragma once

extern int frame_visible;  // 1: the message frame is composed into scene_layer
extern int dim_flag;       // 1: the background is composed at brightness 150
extern char bg_path[32];   // the current background picture

void run_command();    // the command whose "[" is at script_pos
void compose_scene();  // scene_layer from bg_layer and frame_layer
void reset_dispatch_state();
