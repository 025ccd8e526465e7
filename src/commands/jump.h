// jump.h — continuing the story in another script file.
#pragma once

void jump_to_script(const char* path);
