// Placeholder bodies until the real implementation lands.
#include <cstdlib>
#include "platform/kit.h"
#include "platform/kit_internal.h"

// Accepts the font and text calls but keeps no state and draws nothing; functions with a result
// return -1.
void kit_set_premultiplied_glyphs(int on) {}
// No handle is ever handed out, so kit_delete_font has nothing to release.
int kit_create_font(const char* face_sjis, int size, int thickness, int type) { return -1; }
void kit_delete_font(int handle) {}
void kit_set_default_font_face(const char* face_sjis) {}
void kit_set_default_font_size(int size) {}
void kit_set_default_font_thickness(int thickness) {}
void kit_set_default_font_type(int type) {}
// Stays -1 even after kit_set_default_font_size(16), since the setter stores nothing.
int kit_default_font_size() { return -1; }
int kit_default_font_type() { return -1; }
void kit_draw_text_font(int x, int y, KitColor color, int font, const char* format, ...) {}
void kit_draw_text(int x, int y, KitColor color, const char* format, ...) {}
void kit_draw_text_edge(int x, int y, KitColor color, KitColor edge, const char* format, ...) {}
void fonts_init() {}
void fonts_shutdown() {}
