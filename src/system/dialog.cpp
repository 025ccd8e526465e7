// dialog.cpp — the yes/no question asked before anything that cannot be undone.
#include "system/dialog.h"

#include <initializer_list>

#include "app/layers.h"
#include "app/timing.h"
#include "platform/kit.h"
#include "system/key_focus.h"

namespace {

struct DialogImages {
    int dialog = -1;    // 530x150 with alpha: the artwork and the question
    int picture = -1;   // data/yes_no_dialog.png
    int backdrop = -1;  // the screen, blurred
    int restore = -1;   // the screen as it was, to fade back to
};

void draw_dialog(const DialogImages& im, int alpha) {
    kit_set_blend(KIT_BLEND_ALPHA, alpha);
    kit_draw_image(0, 0, im.backdrop, 1);
    kit_draw_image(136, 225, im.dialog, 1);
}

bool left_held() { return (kit_mouse_buttons() & KIT_MOUSE_LEFT) != 0; }

// The two answers as the keys go through them (← →): Yes, then No.
struct AnswerPlace {
    int answer;
    int x1, y1, x2, y2;
};
constexpr AnswerPlace answer_places[2] = {{1, 210, 315, 370, 350}, {0, 410, 315, 570, 350}};
constexpr KitColor focus_color = kit_color(200, 214, 255);  // as the buttons' edges, lighter

void show_dialog_with_focus(const DialogImages& im, const KeyFocus& focus) {
    kit_set_draw_target(KIT_BACK_BUFFER);
    draw_dialog(im, 255);
    if (focus.shown) {
        const AnswerPlace& p = answer_places[focus.index];
        draw_focus_frame(p.x1, p.y1, p.x2, p.y2, focus_color);
    }
    present_frame();
}

// The answer is taken on the press; the caller may still see the button held.
// The keys start on No, so a reader who presses on never agrees by chance;
// Escape (or B) answers No.
int wait_for_answer(const DialogImages& im) {
    KeyFocus focus;
    focus.count = 2;
    focus.index = 1;
    for (;;) {
        pump_messages();
        if (!left_held()) {
            read_presses();
            if (pressed(Press::back)) return 0;
            if (focus_chosen(focus)) return answer_places[focus.index].answer;
            if (update_focus(focus, FocusAxis::horizontal)) show_dialog_with_focus(im, focus);
            continue;
        }
        if (mouse_in_rect(210, 315, 370, 350)) return 1;
        if (mouse_in_rect(410, 315, 570, 350)) return 0;
    }
}

}  // namespace

int confirm(const char* question_sjis) {
    DialogImages im;
    im.dialog = kit_make_surface(530, 150, 1);
    im.picture = kit_load_image("data/yes_no_dialog.png");
    kit_set_draw_target(im.dialog);
    kit_draw_image(0, 0, im.picture, 1);

    kit_set_default_font_size(24);
    kit_set_default_font_type(KIT_FONT_AA_EDGE);
    kit_draw_text_edge(100, 30, kit_color(255, 255, 255), kit_color(80, 80, 80), "%s", question_sjis);

    im.backdrop = kit_make_surface(800, 600, 0);
    kit_set_draw_target(KIT_BACK_BUFFER);
    present_frame();  // so the front buffer shows the latest frame

    im.restore = kit_make_image(800, 600);
    kit_set_draw_target(KIT_FRONT_BUFFER);
    kit_copy_target_to_image(0, 0, 800, 600, im.restore);
    kit_copy_target_to_image(0, 0, 800, 600, im.backdrop);
    kit_set_draw_target(KIT_BACK_BUFFER);
    present_frame();

    kit_blur_image(im.backdrop, 32, 1500);

    for (int a = 0; a < 150; a += 15) {
        pump_messages();
        draw_dialog(im, a);
        present_frame();
    }
    draw_dialog(im, 255);
    present_frame();

    // The press that opened the dialog does not answer it.
    while (left_held()) pump_messages();
    const int answer = wait_for_answer(im);

    fade_image_in(im.restore, 0, 25, 200);
    present_frame();

    for (int handle : {im.dialog, im.picture, im.restore, im.backdrop}) kit_delete_image(handle);
    kit_set_default_font_type(KIT_FONT_AA_EDGE);
    return answer;
}
