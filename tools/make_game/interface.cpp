// interface.cpp — the eight fixed pictures: the message frame, the two strip
// pictures of the wipes, the menu panel, the yes/no dialog, the save and load
// screens and the history background. Buttons are drawn exactly over the
// rectangles of ui_layout.h.
#include <algorithm>
#include <cmath>

#include "make_game.h"
#include "ui_layout.h"

namespace make_game {

namespace {

using game_ui::Rect;

const Rgba LABEL_INK = rgb(250, 250, 255);

struct Palette {
    Rgba plate, edge, label_dim;
};

void draw_button(Canvas& cv, const char* label, const Rect& r, const Palette& p, int max_size) {
    float radius = std::min(6.f, (r.y2 - r.y1 + 1) / 3.f);
    fill_round_rect(cv, r.x1, r.y1, r.x2, r.y2, radius, p.plate);
    stroke_round_rect(cv, r.x1, r.y1, r.x2, r.y2, radius, p.edge);
    if (label && *label) draw_label(cv, label, r.x1, r.y1, r.x2, r.y2, max_size, LABEL_INK);
}

// A faint grain so that large plain areas do not band.
void add_grain(Canvas& cv, float amount, uint32_t seed) {
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            float n = (fbm(x * 0.9f, y * 0.9f, 2, seed) - 0.5f) * amount;
            Rgba& p = cv.at(x, y);
            p.r = std::clamp(p.r + n, 0.f, 1.f), p.g = std::clamp(p.g + n, 0.f, 1.f),
            p.b = std::clamp(p.b + n, 0.f, 1.f);
        }
}

void make_frame(const std::filesystem::path& data) {
    Canvas cv(game_ui::SCREEN_W, game_ui::SCREEN_H);
    // Behind the columns (x 80 to 784 with the ruby, y 30 to 590).
    fill_round_rect(cv, 66, 16, 795, 595, 18, rgb(6, 10, 26, 0.46f));
    stroke_round_rect(cv, 66, 16, 795, 595, 18, rgb(150, 170, 215, 0.55f));
    stroke_round_rect(cv, 70, 20, 791, 591, 15, rgb(150, 170, 215, 0.18f));
    save_png(cv, data / "frame_nomal.png");
}

// The strip wipe of a new picture: each 50-pixel screen strip shows mask
// columns offset..offset+49 for offset 100 down to 1. Columns from 100 on are
// opaque (the first step hides the old screen), columns up to 50 are clear
// (the last step shows the new picture whole), and between them a soft edge,
// slightly slanted, sweeps across every strip.
void make_fademask(const std::filesystem::path& data) {
    Canvas cv(game_ui::STRIP_PICTURE_W, game_ui::SCREEN_H);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            float slant = 8.f * (2.f * y / (cv.h - 1) - 1.f);
            cv.at(x, y) = rgb(0, 0, 0, smoothstep(58, 92, x + slant));
        }
    save_png(cv, data / "fademask.png");
}

// The wipe to black draws columns offset..offset+49 for offset 0..100 over
// each strip and keeps what it drew, so a screen column p ends up covered by
// the product of columns p..p+offset. The alphas are chosen so that this
// product follows a smooth ramp: the darkness of column p after step offset is
// ramp(p + offset), and column 100 on is opaque, so the wipe always ends black.
// The curtain slides the same picture across the screen; its columns 100 to
// 149 are solid and the ramp gives it a soft leading edge.
void make_fill_black(const std::filesystem::path& data) {
    Canvas cv(game_ui::STRIP_PICTURE_W, game_ui::SCREEN_H);
    auto ramp = [](int c) { return c >= 100 ? 1.f : smoothstep(49.5f, 100.f, float(c)); };
    for (int x = 0; x < cv.w; ++x) {
        float alpha = 0;
        if (x >= 100) alpha = 1;
        else if (x > 0) alpha = 1 - (1 - ramp(x)) / (1 - ramp(x - 1));
        else alpha = ramp(0);
        for (int y = 0; y < cv.h; ++y) cv.at(x, y) = rgb(0, 0, 0, std::clamp(alpha, 0.f, 1.f));
    }
    save_png(cv, data / "fill_black.png");
}

void make_system_panel(const std::filesystem::path& data) {
    Canvas cv(game_ui::PANEL_W, game_ui::PANEL_H);
    vertical_gradient(cv, 0, cv.h - 1, rgb(12, 18, 40, 0.84f), rgb(22, 30, 60, 0.9f));
    fill_rect(cv, cv.w - 2, 0, cv.w - 1, cv.h - 1, rgb(130, 150, 200, 0.7f));
    Mask title = fitted_text_mask("メニュー", 22, 180, 30);
    draw_mask(cv, title, 23, 40, rgb(160, 180, 225));
    fill_rect(cv, 23, 76, 200, 76, rgb(130, 150, 200, 0.5f));
    fill_rect(cv, 23, 395, 200, 395, rgb(130, 150, 200, 0.5f));
    Palette p{rgb(60, 82, 140, 0.6f), rgb(140, 162, 212, 0.9f), {}};
    for (const auto& item : game_ui::MENU_ITEMS) draw_button(cv, item.label, item.rect, p, 16);
    save_png(cv, data / "system_left.png");
}

void make_dialog(const std::filesystem::path& data) {
    Canvas cv(game_ui::DIALOG_W, game_ui::DIALOG_H);
    fill_round_rect(cv, 0, 0, cv.w - 1, cv.h - 1, 14, rgb(14, 20, 44, 0.92f));
    stroke_round_rect(cv, 0, 0, cv.w - 1, cv.h - 1, 14, rgb(150, 170, 220, 0.95f));
    stroke_round_rect(cv, 4, 4, cv.w - 5, cv.h - 5, 11, rgb(150, 170, 220, 0.3f));
    Palette p{rgb(56, 78, 136, 0.9f), rgb(150, 172, 222, 1), {}};
    for (const auto& b : game_ui::DIALOG_BUTTONS) draw_button(cv, b.label, b.rect, p, 22);
    save_png(cv, data / "yes_no_dialog.png");
}

struct SlotScreenLook {
    const char* title;
    const char* subtitle;
    Rgba top, bottom, row, row_edge, accent;
};

void make_slot_screen(const std::filesystem::path& path, const SlotScreenLook& look) {
    Canvas cv(game_ui::SCREEN_W, game_ui::SCREEN_H);
    vertical_gradient(cv, 0, cv.h - 1, look.top, look.bottom);
    Mask title = fitted_text_mask(look.title, 34, 180, 44);
    draw_mask(cv, title, 36, 74, look.accent);
    Mask sub = fitted_text_mask(look.subtitle, 15, 180, 20);
    draw_mask(cv, sub, 38, 126, mix(look.accent, look.bottom, 0.3f));
    fill_rect(cv, 36, 116, 200, 116, mix(look.accent, look.bottom, 0.5f));
    Palette p{look.row, look.row_edge, {}};
    for (int i = 0; i < game_ui::SLOT_COUNT; ++i) {
        const Rect& r = game_ui::SLOT_ROWS[i];
        draw_button(cv, "", r, p, 0);
        char digit[2] = {char('1' + i), 0};
        Mask m = fitted_text_mask(digit, 26, 22, 30);
        draw_mask(cv, m, 240, (r.y1 + r.y2) / 2 - m.h / 2, look.accent);
        int ty = game_ui::THUMB_Y[i];
        fill_rect(cv, game_ui::THUMB_X, ty, game_ui::THUMB_X + game_ui::THUMB_W - 1, ty + game_ui::THUMB_H - 1,
                  rgb(6, 8, 16, 0.8f));
        stroke_round_rect(cv, game_ui::THUMB_X - 1, ty - 1, game_ui::THUMB_X + game_ui::THUMB_W,
                          ty + game_ui::THUMB_H, 0, look.row_edge);
        const Rect& d = game_ui::DELETE_AREAS[i];
        // Only a faint mark: the player writes "Delete" over it when the slot is used.
        fill_round_rect(cv, d.x1, d.y1, d.x2, d.y2, 2, mix(look.row, look.accent, 0.1f));
    }
    draw_button(cv, game_ui::SLOT_BACK.label, game_ui::SLOT_BACK.rect, p, 22);
    save_png(cv, path);
}

void make_history(const std::filesystem::path& data) {
    Canvas cv(game_ui::SCREEN_W, game_ui::SCREEN_H);
    vertical_gradient(cv, 0, cv.h - 1, rgb(14, 18, 38), rgb(6, 8, 20));
    add_grain(cv, 0.02f, 11);
    // Faint rules between the columns, as on writing paper.
    for (int col = 0; col <= 16; ++col) {
        int x = 80 + 44 * col - 7;
        fill_rect(cv, x, 8, x, 556, rgb(60, 76, 120, 0.35f));
    }
    fill_rect(cv, 0, 562, cv.w - 1, cv.h - 1, rgb(26, 32, 62, 0.9f));
    fill_rect(cv, 0, 561, cv.w - 1, 561, rgb(110, 130, 180, 0.6f));
    Mask title = fitted_text_mask("バックログ", 16, 120, 20);
    draw_mask(cv, title, 40, 573, rgb(150, 165, 210));
    Palette p{rgb(58, 78, 132), rgb(140, 160, 210), {}};
    for (const auto& b : game_ui::HISTORY_BUTTONS) draw_button(cv, b.label, b.rect, p, 18);
    save_jpeg(cv, data / "history.jpg", 95);
}

}  // namespace

void make_interface(const std::filesystem::path& data) {
    make_frame(data);
    make_fademask(data);
    make_fill_black(data);
    make_system_panel(data);
    make_dialog(data);
    make_slot_screen(data / "save_menu.png",
                     {"セーブ", "しおりをはさむ", rgb(24, 34, 66), rgb(8, 12, 28), rgb(38, 54, 100, 0.9f),
                      rgb(118, 140, 200), rgb(180, 196, 236)});
    make_slot_screen(data / "load_menu.png",
                     {"ロード", "しおりから読む", rgb(62, 26, 34), rgb(24, 8, 14), rgb(98, 42, 56, 0.9f),
                      rgb(204, 126, 140), rgb(236, 190, 198)});
    make_history(data);
}

}  // namespace make_game
