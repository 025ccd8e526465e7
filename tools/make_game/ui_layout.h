// ui_layout.h — where the interface pictures put their buttons, shared by the
// generator that draws them and the test that checks them. Every rectangle is
// inclusive, in the picture's own pixels, and is exactly the rectangle the
// player tests with the pointer (for the dialog: the window rectangle moved by
// the dialog's position).
#pragma once

namespace game_ui {

struct Rect {
    int x1, y1, x2, y2;  // both corners inclusive
};

struct Button {
    const char* label;  // UTF-8 (drawn as Shift-JIS); empty for areas the player labels itself
    Rect rect;
};

// data/system_left.png, drawn at (0, 0) over the blurred game screen.
constexpr int PANEL_W = 224, PANEL_H = 600;
constexpr Button MENU_ITEMS[] = {
    {"ロード", {23, 96, 93, 126}},
    {"セーブ", {23, 140, 93, 161}},
    {"バックログ", {23, 175, 144, 196}},
    {"テキストを隠す", {23, 209, 155, 240}},
    {"タイトル", {23, 415, 85, 442}},
    {"終了", {23, 455, 70, 485}},
};

// data/yes_no_dialog.png, drawn at (136, 225); the question goes at (100, 30).
constexpr int DIALOG_W = 530, DIALOG_H = 150;
constexpr int DIALOG_X = 136, DIALOG_Y = 225;
constexpr Button DIALOG_BUTTONS[] = {
    {"はい", {210 - DIALOG_X, 315 - DIALOG_Y, 370 - DIALOG_X, 350 - DIALOG_Y}},
    {"いいえ", {410 - DIALOG_X, 315 - DIALOG_Y, 570 - DIALOG_X, 350 - DIALOG_Y}},
};

// data/save_menu.png and data/load_menu.png, 800 x 600, drawn without transparency.
constexpr int SLOT_COUNT = 3;
constexpr Rect SLOT_ROWS[SLOT_COUNT] = {
    {230, 70, 750, 190}, {230, 230, 750, 350}, {230, 370, 750, 490}};
constexpr Rect DELETE_AREAS[SLOT_COUNT] = {
    {514, 134, 544, 144}, {514, 291, 544, 301}, {514, 439, 544, 449}};
constexpr int SLOT_TEXT_X = 265;
constexpr int SLOT_TEXT_Y[SLOT_COUNT] = {134, 291, 439};
constexpr int THUMB_X = 569, THUMB_W = 133, THUMB_H = 100;
constexpr int THUMB_Y[SLOT_COUNT] = {84, 237, 380};
constexpr Button SLOT_BACK = {"戻る", {565, 530, 713, 573}};

// data/history.jpg, 800 x 600: the page is laid out over it.
constexpr Button HISTORY_BUTTONS[] = {
    {"≪", {236, 570, 254, 593}},          // five pages on
    {"次のページ", {270, 568, 365, 588}},  // one page on
    {"前へ", {385, 568, 441, 591}},        // one page back
    {"≫", {462, 572, 483, 595}},          // five pages back
    {"閉じる", {532, 568, 620, 595}},      // close
};

// Label ink: button labels are drawn near white, and nothing else in the
// pictures is that bright, so a test can find every label pixel.
constexpr int LABEL_INK_MIN = 215;  // each of red, green, blue at least this

constexpr int SCREEN_W = 800, SCREEN_H = 600;

// The strip pictures of the transitions.
constexpr int STRIP_PICTURE_W = 150;  // fademask.png and fill_black.png
constexpr int STRIP_W = 50;           // each screen strip shows 50 columns of them

}  // namespace game_ui
