// glyph.cpp — one cell set as a character of vertical text, with the class
// corrections that a horizontal font needs, the fade-in of ordinary
// characters, the record of where each page begins, and the fonts.
#include "text/glyph.h"

#include <algorithm>
#include <cstring>

#include "app/layers.h"
#include "app/program_texts.h"
#include "app/timing.h"
#include "commands/dispatch.h"
#include "platform/kit.h"
#include "system/key_focus.h"
#include "system/menu.h"
#include "text/page_loop.h"
#include "text/reader_modes.h"

int glyph_font = -1, small_kana_font = -1, delete_label_font = -1, slot_text_font = -1;
int resume_pos = 1;
int page_starts[page_starts_capacity];
int page_count = 1;
char page_bg_path[32] = " ";

namespace {

constexpr KitColor white = kit_color(255, 255, 255);
// A quarter turn clockwise, as the kit receives it: pi/2 in single precision.
constexpr double quarter_turn = static_cast<double>(1.5707964f);

bool any_of(unsigned char trail, std::initializer_list<int> trails) {
    return std::find(trails.begin(), trails.end(), trail) != trails.end();
}

bool left_button_held() { return (kit_mouse_buttons() & KIT_MOUSE_LEFT) != 0; }
// Left Shift, Ctrl skipping or the instant speed: no fade and no present.
bool set_at_once() { return sets_characters_at_once(kit_key_held(KIT_KEY_LSHIFT) != 0); }

// Presents the frame; A is looked at after every present, so that a press
// while the text is being set toggles auto mode.
void present_and_look() {
    present_frame();
    take_auto_key_press();
}

void present_unless_left_button() {
    if (!left_button_held()) present_and_look();
}

// Clears the two scratch surfaces and sets the blend every class draws with.
void prepare() {
    clear_layer(glyph_surface);
    clear_layer(glyph_backing);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    kit_set_draw_brightness(255, 255, 255);
}

// Draws image rotated about its centre at (cx, cy) on the back buffer, then
// on text_layer.
void draw_rotated_twice(int cx, int cy, int image) {
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_image_rotated(cx, cy, 1.0, quarter_turn, image, 1);
    kit_set_draw_target(text_layer);
    kit_draw_image_rotated(cx, cy, 1.0, quarter_turn, image, 1);
}

// Brackets, dashes, the wave dash and the ellipsis, turned a quarter turn.
// Returns the derived image it made (deleted by the finish), or -1.
int draw_rotated(int x, int y, const char* text) {
    kit_set_draw_target(glyph_surface);
    kit_draw_text_font(0, 0, white, glyph_font, "%s", text);
    int derived = -1;
    const ScriptCell& cell = script_cell(script_pos);
    if (is_dash(cell) && is_dash(script_cell(script_pos - 1))) {
        // Without its first five columns, drawn twice, the dash meets the one
        // in the place above into an unbroken line.
        derived = kit_derive_image(5, 0, 29, 29, glyph_surface);
        kit_set_draw_target(KIT_BACK_BUFFER);
        kit_draw_image_rotated(x + 19, y + 10, 1.0, quarter_turn, derived, 1);
        kit_draw_image_rotated(x + 19, y + 18, 1.0, quarter_turn, derived, 1);
        kit_set_draw_target(text_layer);
        kit_draw_image_rotated(x + 19, y + 10, 1.0, quarter_turn, derived, 1);
        kit_draw_image_rotated(x + 19, y + 18, 1.0, quarter_turn, derived, 1);
    } else if (is_dash(cell)) {
        derived = kit_derive_image(0, 0, 29, 29, glyph_surface);
        draw_rotated_twice(x + 19, y + 16, derived);
    } else {
        draw_rotated_twice(x - 18, y + 50, glyph_surface);
    }
    present_unless_left_button();
    return derived;
}

// Small kana, smaller and moved towards the upper right of the place.
void draw_small_kana(int x, int y, const char* text) {
    kit_set_draw_target(text_layer);
    kit_draw_text_font(x + 6, y - 3, white, small_kana_font, "%s", text);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_text_font(x + 6, y - 3, white, small_kana_font, "%s", text);
    present_unless_left_button();
}

// 、 and 。 in the upper right of the place.
void draw_comma(int x, int y, const char* text) {
    kit_set_draw_target(text_layer);
    kit_draw_text_font(x + 17, y - 15, white, glyph_font, "%s", text);
    kit_set_draw_target(glyph_surface);
    kit_draw_text_font(0, 0, white, glyph_font, "%s", text);
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_image_part(x + 17, y - 15, 0, 0, 40, 40, glyph_surface, 1);
    present_unless_left_button();
}

// Restores what lay under the character, then lays the glyph over it at alpha.
void draw_over_backing(int x, int y, int alpha, int image, int w, int h, int backing) {
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    kit_draw_image(x, y, backing, 0);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, alpha);
    kit_draw_image_part(x + 2, y + 2, 0, 0, w, h, image, 1);
}

// Every other character, faded in over six presented frames.
void draw_ordinary(int x, int y, const char* text) {
    kit_set_draw_target(text_layer);
    kit_draw_text_font(x, y, white, glyph_font, "%s", text);
    kit_set_draw_target(glyph_surface);
    kit_draw_text_font(0, 0, white, glyph_font, "%s", text);
    fade_in_glyph_image(x, y, glyph_surface, 40, 40, glyph_backing);
}

}  // namespace

GlyphClass glyph_class(const ScriptCell& c) {
    if (c.lead == 0x81) {
        if (any_of(c.trail, {0x5B, 0x5C, 0x60, 0x63, 0x69, 0x6A, 0x75, 0x76, 0x77, 0x78}))
            return GlyphClass::rotated;
        if (c.trail == 0x41 || c.trail == 0x42) return GlyphClass::comma;
        if (c.trail == 0x40) return GlyphClass::ideographic_space;
    }
    if (c.lead == 0x82 && any_of(c.trail, {0x9F, 0xA1, 0xA3, 0xA5, 0xA7, 0xC1, 0xE1, 0xE3, 0xE5, 0xEC}))
        return GlyphClass::small_kana;
    if (c.lead == 0x83 &&
        any_of(c.trail, {0x40, 0x42, 0x44, 0x46, 0x48, 0x62, 0x83, 0x85, 0x87, 0x8E, 0x95, 0x96}))
        return GlyphClass::small_kana;
    return GlyphClass::ordinary;
}

bool is_dash(const ScriptCell& c) { return cell_is(c, 0x81, 0x5C); }

void create_fonts() {
    glyph_font = kit_create_font(text_font_face, 27, 5, KIT_FONT_AA_EDGE);
    small_kana_font = kit_create_font(text_font_face, 25, 5, KIT_FONT_AA_EDGE);
    delete_label_font = kit_create_font(text_font_face, 13, 6, KIT_FONT_AA);
    slot_text_font = kit_create_font(text_font_face, 17, 6, KIT_FONT_AA);
}

void reset_page_history() { std::memset(page_starts, 0, sizeof page_starts); }

void record_page_start(int pos) {
    resume_pos = pos;
    if (page_count < 1) page_count = 1;
    if (page_count >= page_starts_capacity) {
        // Full: the oldest page gives way, so the newest pages stay reachable.
        std::memmove(&page_starts[1], &page_starts[2], (page_starts_capacity - 2) * sizeof(int));
        page_count = page_starts_capacity - 1;
    }
    page_starts[page_count] = pos;
    ++page_count;
    std::memcpy(page_bg_path, bg_path, sizeof page_bg_path);
    page_bg_path[sizeof page_bg_path - 1] = '\0';
}

// Faded in over six presented frames (three at the fast text speed: every
// other step). The left button hurries the fade (no presents); left Shift,
// Ctrl and the instant speed skip it.
void fade_in_glyph_image(int x, int y, int image, int w, int h, int backing) {
    // The backing comes from the back buffer, not from the last presented
    // frame: ruby drawn just before this character, and characters set with
    // left Shift held, are not presented yet, and restoring an older picture
    // over them would wipe them off the screen.
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_copy_target_to_image(x, y, x + w + 10, y + h + 10, backing);
    if (!set_at_once()) {
        const bool fast = fast_text();
        for (int step = 0, alpha = 0; alpha <= 75; ++step, alpha += 15) {
            if (fast && step % 2 == 0) continue;  // each step redraws the backing, so skipping one leaves no trace
            draw_over_backing(x, y, alpha, image, w, h, backing);
            present_unless_left_button();
        }
    }
    draw_over_backing(x, y, 255, image, w, h, backing);
    if (!set_at_once()) present_and_look();
}

void begin_glyph() {
    ++chars_since_wait;
    prepare();
    if (column_x == 740 && row_y == 30) record_page_start(script_pos);
}

void finish_glyph() {
    take_auto_key_press();  // also when nothing was presented
    // Resting the pointer on the left edge opens the menu; no click needed.
    if (mouse_in_rect(0, 0, 60, 650)) {
        open_system_menu();
        resync_auto_key();
        return;
    }
    // So do Escape and a pad's Start (and M mutes) between any two characters.
    read_presses();
    if (pressed(Press::mute)) toggle_mute();
    if (pressed(Press::menu)) {
        open_system_menu();
        resync_auto_key();
    }
}

void present_glyph() { present_unless_left_button(); }

void draw_glyph(int x, int y) {
    begin_glyph();
    const ScriptCell& cell = script_cell(script_pos);
    const char* text = cell_text(cell);
    int derived = -1;
    switch (glyph_class(cell)) {
        case GlyphClass::rotated: derived = draw_rotated(x, y, text); break;
        case GlyphClass::small_kana: draw_small_kana(x, y, text); break;
        case GlyphClass::comma: draw_comma(x, y, text); break;
        case GlyphClass::ideographic_space: return;  // draws nothing, presents nothing
        case GlyphClass::ordinary: draw_ordinary(x, y, text); break;
    }
    kit_delete_image(derived);
    finish_glyph();
}

void reset_glyph_state() {
    glyph_font = small_kana_font = delete_label_font = slot_text_font = -1;
    resume_pos = 1;
    page_count = 1;
    reset_page_history();
    std::strcpy(page_bg_path, " ");
}
