// The committed demo game: its scripts parse as the player reads them, every
// file they name is there, every mark, type code and built-in operation is
// used, the interface pictures put their buttons where the player tests the
// pointer, the wipe pictures do what the wipes need, and the sounds decode.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "harness/shift_jis.h"
#include "../../tools/make_game/script_cells.h"
#include "../../tools/make_game/ui_layout.h"

namespace {

namespace fs = std::filesystem;
using game_script::Cell;

const fs::path GAME = fs::path(VELMORA_SOURCE_DIR) / "game";

// Binary mode keeps CR LF pairs as they are on disk, which the line-ending test relies on. A file
// that cannot be opened yields an empty string rather than an error.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The cell of one full-width character.
Cell cell_of(const char* utf8) {
    // Both bytes are read unconditionally, so the text must be a character that converts to two
    // bytes.
    const std::string bytes = sjis(utf8);
    return {uint8_t(bytes[0]), uint8_t(bytes[1])};
}

// Maps a script's type code to the extension on disk. Several codes share one extension, so the
// same file can be named in different ways; "com" has none because it names an operation, not a
// file.
const std::map<std::string, std::string> EXTENSION = {
    {"jpg", "jpg"}, {"jp1", "jpg"}, {"jp2", "jpg"}, {"jp3", "jpg"}, {"wav", "wav"}, {"wa2", "wav"},
    {"wa3", "wav"}, {"wa4", "wav"}, {"mp3", "mp3"}, {"mp2", "mp3"}, {"txt", "txt"}, {"com", ""}};
// Each name fills exactly the eight name cells of a command. The set serves two checks: a command
// outside it is a fault, and an entry that no script uses fails the coverage test, so a new entry
// needs a script that uses it.
const std::set<std::string> OPERATIONS = {"txtwrite", "frame_on", "frame_of", "fill_blk", "curtain1",
                                          "white_01", "white_02", "bright_d", "bright_u", "black_01",
                                          "black_02", "bgm_stop", "bgm_fade", "sou_stop", "sou_fade"};

struct Command {
    std::string name, type, script;
    // Both the type and the name prefix must agree: a BGM_ name with type wa3 or wa4 still counts
    // as an effect, and so does a wav whose name lacks the prefix.
    bool music() const {
        bool music_rule = type == "wav" || type == "wa2" || type == "mp3" || type == "mp2";
        return music_rule && name.rfind("BGM_", 0) == 0;
    }
    // Example: name bg_sky01 with type jp2 gives game/data/bg_sky01.jpg. An unknown type makes
    // at() throw, so the parser checks the code before it calls this.
    fs::path file() const { return GAME / "data" / (name + "." + EXTENSION.at(type)); }
};

struct Script {
    // The raw bytes are kept beside the cells because line endings are checked byte by byte, while
    // the other checks work on cells.
    std::string name, bytes;
    std::vector<Cell> cells;
};

struct Game {
    std::vector<Script> scripts;  // the first, then every one reached by a jump
    std::vector<Command> commands;
    std::vector<std::string> faults;
};

// Reads the scripts from the first one on, following jumps, and collects every
// command; anything malformed goes to faults.
const Game& game() {
    // Built once, on the first call from whichever test runs first, then shared read-only. Faults
    // are stored instead of asserted because the lambda returns a value, which the ASSERT macros
    // do not allow, and because one test reports them all.
    static const Game loaded = [] {
        Game g;
        // Names are taken from the back, so jumps are followed depth first; the starting script is
        // always the first one stored.
        std::vector<std::string> queue{"000_0001"};
        std::set<std::string> seen;
        while (!queue.empty()) {
            std::string name = queue.back();
            queue.pop_back();
            // A script reached by several jumps is read once, and scripts that jump back to each
            // other do not loop for ever.
            if (!seen.insert(name).second) continue;
            Script s{name, read_bytes(GAME / "data" / (name + ".txt")), {}};
            s.cells = game_script::cut_cells(s.bytes);
            for (size_t i = 0; i < s.cells.size(); ++i) {
                const Cell& c = s.cells[i];
                if (c.lead == game_script::RUBY_OPEN) {
                    // A ruby group is four cells: with the opening cell at index 10, the closing
                    // brace must be at 13. The length test comes first so that the index stays in
                    // range.
                    if (i + 4 > s.cells.size() || s.cells[i + 3].lead != '}')
                        g.faults.push_back(name + ": ruby without its closing cell at cell " + std::to_string(i + 1));
                    // Three cells here and one from the loop step past the group, so its contents
                    // are never taken for a command.
                    i += 3;
                    continue;
                }
                if (c.lead != game_script::COMMAND_OPEN) continue;
                // A command spans indexes i to i + 13. With 100 cells, one opening at 86 just fits
                // and one at 87 is cut short. This must come before the fixed offsets below are
                // read; the break leaves only this script's cell loop.
                if (i + 14 > s.cells.size()) {
                    g.faults.push_back(name + ": command cut short at the end");
                    break;
                }
                Command cmd{"", "", name};
                // The lead byte of a two-byte character could pass for a letter once the trail
                // byte is dropped, so cells 1 to 12 must all have a zero trail.
                bool single = true;
                for (int k = 1; k <= 12; ++k) single = single && s.cells[i + k].trail == 0;
                // Offsets from the opening bracket: name 1 to 8, dot 9, type 10 to 12, closing
                // bracket 13.
                for (int k = 1; k <= 8; ++k) cmd.name += char(s.cells[i + k].lead);
                for (int k = 10; k <= 12; ++k) cmd.type += char(s.cells[i + k].lead);
                std::string where = name + ": [" + cmd.name + "." + cmd.type + "]";
                // The order of this chain matters: the type must be known before file() may be
                // called. A command gets at most one fault, the first that applies.
                if (!single || s.cells[i + 9].lead != '.' || s.cells[i + 13].lead != ']')
                    g.faults.push_back(where + " is not 14 single-byte cells of the form [name.typ]");
                else if (!EXTENSION.count(cmd.type))
                    g.faults.push_back(where + " has an unknown type code");
                else if (cmd.type == "com" && !OPERATIONS.count(cmd.name))
                    g.faults.push_back(where + " names no built-in operation");
                else if (cmd.type != "com" && !fs::is_regular_file(cmd.file()))
                    g.faults.push_back(where + " names a missing file " + cmd.file().string());
                // A jump is queued even when its file is missing; the script is then stored with
                // empty bytes. Malformed commands are stored as well, so later tests see them too.
                if (cmd.type == "txt") queue.push_back(cmd.name);
                g.commands.push_back(cmd);
                // Lands on the closing bracket; the loop's own step moves past it.
                i += 13;
            }
            g.scripts.push_back(std::move(s));
        }
        return g;
    }();
    return loaded;
}

TEST(GameScripts, CommandsAreWellFormedAndNameExistingFiles) {
    const Game& g = game();
    ASSERT_GE(g.scripts.size(), 2u) << "the story goes on in a second script";
    for (const auto& f : g.faults) ADD_FAILURE() << f;
    for (const auto& s : g.scripts) {
        // Stops before back() is called on an empty vector.
        ASSERT_FALSE(s.cells.empty()) << s.name;
        EXPECT_EQ(s.cells.back(), game_script::END_MARK) << s.name << " must end in the end mark";
        EXPECT_LE(s.cells.size(), 100000u) << s.name;
        // Checks the pair from both sides, so neither half can stand alone. Scanning raw bytes
        // works because the second byte of a Shift JIS character is 0x40 or higher and cannot look
        // like CR or LF.
        for (size_t i = 0; i < s.bytes.size(); ++i) {
            bool cr = s.bytes[i] == '\r', lf = s.bytes[i] == '\n';
            if (cr) { EXPECT_TRUE(i + 1 < s.bytes.size() && s.bytes[i + 1] == '\n') << s.name << " lone CR at " << i; }
            if (lf) { EXPECT_TRUE(i > 0 && s.bytes[i - 1] == '\r') << s.name << " lone LF at " << i; }
        }
    }
}

TEST(GameScripts, UseEveryMarkTypeCodeAndOperation) {
    const Game& g = game();
    std::set<std::string> types, operations, music_types, effect_types;
    // Sorts commands into operations, music and effects; jumps and pictures count only towards the
    // type codes.
    for (const auto& c : g.commands) {
        types.insert(c.type);
        if (c.type == "com") operations.insert(c.name);
        else if (c.type != "txt" && c.type.rfind("jp", 0) != 0) (c.music() ? music_types : effect_types).insert(c.type);
    }
    for (const auto& [type, ext] : EXTENSION) { EXPECT_TRUE(types.count(type)) << "type code " << type << " unused"; }
    for (const auto& op : OPERATIONS) { EXPECT_TRUE(operations.count(op)) << "operation " << op << " unused"; }
    // wav, wa2 and mp3 appear in this list and the next, so the scripts must use each of them both
    // with a BGM_ name and without one.
    for (const char* t : {"wav", "wa2", "mp3", "mp2"}) { EXPECT_TRUE(music_types.count(t)) << "music by " << t; }
    for (const char* t : {"wav", "wa2", "wa3", "wa4", "mp3"}) { EXPECT_TRUE(effect_types.count(t)) << "effect by " << t; }

    // Ruby is recognised by its opening cell alone, a brace with a zero trail.
    std::map<std::string, Cell> marks = {{"end", game_script::END_MARK}, {"click", game_script::CLICK_MARK},
                                         {"no-op", game_script::NOOP_MARK}, {"pause", game_script::PAUSE_MARK},
                                         {"line break", game_script::CR_LF}, {"ruby", {'{', 0}}};
    for (const auto& [what, mark] : marks) {
        bool used = false;
        for (const auto& s : g.scripts) used = used || std::count(s.cells.begin(), s.cells.end(), mark) > 0;
        EXPECT_TRUE(used) << "mark " << what << " unused";
    }
}

// The characters vertical setting treats specially all appear where the page
// loop draws them, and every page starts at the top of its first column, so
// that the page is recorded for saving and the history.
TEST(GameScripts, PagesStartAtTheTopAndUseEveryKindOfCharacter) {
    const Game& g = game();
    std::set<std::string> kinds;
    for (const auto& s : g.scripts) {
        auto layout = game_script::lay_out(s.cells);
        EXPECT_TRUE(layout.ended) << s.name << " reaches its end mark";
        std::set<int> pages_with_text;
        for (const auto& p : layout.chars) {
            const Cell& c = s.cells[p.cell];
            // Only the first character listed for a page is tested, which relies on the layout
            // listing characters in reading order. Columns and places count from 0 and are printed
            // from 1.
            if (!pages_with_text.count(p.page)) {
                EXPECT_TRUE(p.column == 0 && p.place == 0)
                    << s.name << " page " << p.page + 1 << " begins at column " << p.column + 1 << " place " << p.place + 1;
                pages_with_text.insert(p.page);
            }
            // Places count from 0, so this is the last one in a column.
            if (p.place == game_script::PLACES - 1 && game_script::is_hanging(c)) {
                kinds.insert("hanging");
                // A line break right after the hanging place would leave a whole column empty.
                size_t next = p.cell + 1;
                // Looks past commands, which are skipped whole, and past single-cell marks to find
                // what really follows the hanging character. The size test guards each round,
                // since a command cut short can push next beyond the end.
                while (next < s.cells.size() && (s.cells[next].lead == '[' || s.cells[next] == game_script::CLICK_MARK ||
                                                 s.cells[next] == game_script::NOOP_MARK ||
                                                 s.cells[next] == game_script::PAUSE_MARK))
                    next += s.cells[next].lead == '[' ? game_script::COMMAND_CELLS : 1;
                // The message counts from 1: a character in column index 3 stands in the fourth
                // column, and the fifth would stay empty, hence the + 2.
                EXPECT_FALSE(next < s.cells.size() && s.cells[next] == game_script::CR_LF)
                    << s.name << " page " << p.page + 1 << " leaves column " << p.column + 2 << " empty";
            }
            // A zero trail marks a single-byte cell; the lower bound keeps out control codes such
            // as line ends.
            if (c.trail == 0 && c.lead >= 0x20) kinds.insert("half-width");
            // The two dashes must be neighbouring cells; with a mark or command between them they
            // do not count. The index test protects the first cell.
            if (c == cell_of("―") && p.cell > 0 && s.cells[p.cell - 1] == c) kinds.insert("joined dash");
            for (const char* rotated : {"「", "」", "『", "』", "（", "）", "ー", "～", "…"})
                if (c == cell_of(rotated)) kinds.insert(rotated);
            // The small kana share one entry, so any one of them is enough, while each rotated
            // character above must appear itself.
            for (const char* small : {"っ", "ゃ", "ょ"})
                if (c == cell_of(small)) kinds.insert("small kana");
        }
    }
    for (const char* k : {"hanging", "half-width", "joined dash", "「", "」", "『", "』", "（", "）", "ー", "～", "…",
                          "small kana"})
        EXPECT_TRUE(kinds.count(k)) << "no " << k << " on any page";
}

// ---- pictures

struct Picture {
    // A width of zero means the picture could not be loaded. Callers assert the width before they
    // read pixels.
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xAARRGGBB
    bool alpha = false;
    // Row by row, without a bounds check; coordinates that may fall outside must go through
    // inside_ok first.
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    bool inside_ok(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

Picture load_picture(const std::string& name) {
    Picture p;
    SDL_Surface* raw = IMG_Load((GAME / "data" / name).c_str());
    if (!raw) return p;
    // Must be asked of the surface as loaded: after the conversion below every picture has an
    // alpha channel, even a JPEG.
    p.alpha = SDL_ISPIXELFORMAT_ALPHA(raw->format->format);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    p.w = s->w, p.h = s->h;
    p.px.resize(size_t(p.w) * p.h);
    // Copied row by row because a surface's pitch may be larger than its width times four bytes.
    for (int y = 0; y < p.h; ++y)
        std::memcpy(&p.px[size_t(y) * p.w], static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch, size_t(p.w) * 4);
    SDL_FreeSurface(s);
    return p;
}

int alpha_of(uint32_t v) { return int(v >> 24); }
// In this pixel layout shift 16 is red, 8 is green and 0 is blue.
int channel(uint32_t v, int shift) { return int((v >> shift) & 255); }

TEST(GamePictures, FixedPicturesHaveTheirSizes) {
    struct Case {
        const char* name;
        int w, h;
        // True demands an alpha channel; false demands nothing, so a picture with a spare one
        // still passes.
        bool alpha;
    };
    const Case cases[] = {
        {"frame_nomal.png", 800, 600, true},     {"fademask.png", 150, 600, true},
        {"fill_black.png", 150, 600, true},      {"system_left.png", game_ui::PANEL_W, 600, true},
        {"yes_no_dialog.png", 530, 150, true},   {"save_menu.png", 800, 600, false},
        {"load_menu.png", 800, 600, false},      {"history.jpg", 800, 600, false},
    };
    for (const auto& c : cases) {
        Picture p = load_picture(c.name);
        EXPECT_EQ(p.w, c.w) << c.name;
        EXPECT_EQ(p.h, c.h) << c.name;
        if (c.alpha) { EXPECT_TRUE(p.alpha) << c.name << " needs its alpha channel"; }
    }
    Picture frame = load_picture("frame_nomal.png");
    ASSERT_EQ(frame.w, 800);
    // Half transparent behind the text, clear in the menu strip at the left.
    int middle = alpha_of(frame.at(400, 300));
    // Both limits are exclusive: an alpha of 128 passes, 40 and 200 fail.
    EXPECT_GT(middle, 40);
    EXPECT_LT(middle, 200);
    EXPECT_EQ(alpha_of(frame.at(30, 300)), 0);
    for (const char* bg : {"bg_sky01.jpg", "bg_stn01.jpg", "bg_sea01.jpg", "bg_room1.jpg", "bg_dawn1.jpg"}) {
        Picture p = load_picture(bg);
        EXPECT_TRUE(p.w == 800 && p.h == 600) << bg;
    }
}

struct ButtonPicture {
    const char* name;
    std::vector<game_ui::Rect> rects;
    bool labelled;  // the picture carries the labels (the delete areas are labelled by the player)
};

// Takes the rectangles from the shared layout header, so a button moved there without redrawing
// its picture shows up as a failure.
std::vector<ButtonPicture> button_pictures() {
    auto rects = [](const auto& buttons) {
        std::vector<game_ui::Rect> r;
        for (const auto& b : buttons) r.push_back(b.rect);
        return r;
    };
    std::vector<game_ui::Rect> slots(std::begin(game_ui::SLOT_ROWS), std::end(game_ui::SLOT_ROWS));
    // Must stay last: the button test expects a label on the final rectangle even when the picture
    // is marked as unlabelled.
    slots.push_back(game_ui::SLOT_BACK.rect);
    return {{"system_left.png", rects(game_ui::MENU_ITEMS), true},
            {"yes_no_dialog.png", rects(game_ui::DIALOG_BUTTONS), true},
            {"save_menu.png", slots, false},
            {"load_menu.png", slots, false},
            {"history.jpg", rects(game_ui::HISTORY_BUTTONS), true}};
}

// Ink is a pixel at least half opaque with all three channels bright, so a strongly coloured pixel
// with one low channel does not count.
bool is_ink(uint32_t v) {
    return alpha_of(v) >= 128 && channel(v, 16) >= game_ui::LABEL_INK_MIN && channel(v, 8) >= game_ui::LABEL_INK_MIN &&
           channel(v, 0) >= game_ui::LABEL_INK_MIN;
}

// The weights 3, 6 and 1 add up to 10, and dividing by 10 times 255 brings the result back to 0 to
// 255. Opaque white gives 255, white at alpha 128 gives 128, and full transparency gives 0, as if
// laid over black.
int luminance(uint32_t v) {
    int a = alpha_of(v);
    return (channel(v, 16) * 3 + channel(v, 8) * 6 + channel(v, 0)) * a / 2550;
}

// Every label pixel lies inside a rectangle the player tests, every labelled
// rectangle has its label, and each button's plate begins exactly at its
// rectangle's edges.
TEST(GamePictures, ButtonsStandInsideTheRectanglesThePlayerTests) {
    for (const auto& bp : button_pictures()) {
        Picture p = load_picture(bp.name);
        ASSERT_GT(p.w, 0) << bp.name;
        // Both edges belong to the rectangle: x1 = 10 and x2 = 19 cover ten columns.
        auto inside = [&](int x, int y) {
            for (const auto& r : bp.rects)
                if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return true;
            return false;
        };
        // Anything bright enough to be ink counts, so a title or ornament outside the buttons has
        // to stay below the ink threshold.
        int stray = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (is_ink(p.at(x, y)) && !inside(x, y)) ++stray;
        EXPECT_EQ(stray, 0) << bp.name << ": label pixels outside every button";
        // The last rectangle of the slot screens is the back button, which is labelled.
        for (size_t i = 0; i < bp.rects.size(); ++i) {
            const auto& r = bp.rects[i];
            bool labelled = bp.labelled || i + 1 == bp.rects.size();
            int ink = 0;
            // Pixels are read here without a bounds check, so each rectangle must lie wholly
            // within its picture.
            for (int y = r.y1; y <= r.y2; ++y)
                for (int x = r.x1; x <= r.x2; ++x) ink += is_ink(p.at(x, y));
            if (labelled) { EXPECT_GT(ink, 10) << bp.name << " button " << i + 1 << " has no label"; }
            // Each side is sampled at its midpoint, one pixel inside and one just outside: for x1
            // = 10, columns 10 and 9 are compared. A plate drawn even one pixel off puts both
            // samples on the same surface, and the difference vanishes.
            int my = (r.y1 + r.y2) / 2, mx = (r.x1 + r.x2) / 2;
            const std::pair<std::pair<int, int>, std::pair<int, int>> edges[] = {
                {{r.x1, my}, {r.x1 - 1, my}}, {{r.x2, my}, {r.x2 + 1, my}},
                {{mx, r.y1}, {mx, r.y1 - 1}}, {{mx, r.y2}, {mx, r.y2 + 1}}};
            for (const auto& [in, out] : edges) {
                // A button flush with the picture's border has no outer pixel on that side, so
                // that edge is skipped.
                if (!p.inside_ok(out.first, out.second)) continue;
                int diff = std::abs(luminance(p.at(in.first, in.second)) - luminance(p.at(out.first, out.second)));
                EXPECT_GT(diff, 25) << bp.name << " button " << i + 1 << ": no plate edge at (" << in.first << ", "
                                    << in.second << ")";
            }
        }
    }
}

// The strip wipe of a new picture shows mask columns offset..offset+49 over
// each strip for offset 100 down to 1: the first step must hide the old screen
// and the last must leave the new picture whole. The wipe to black accumulates
// columns offset..offset+49 for offset 0..100 and must end fully black; the
// curtain slides the whole picture from x 800 to -150, accumulating, and must
// end fully black too.
TEST(GamePictures, WipePicturesStartClearAndEndCovered) {
    Picture mask = load_picture("fademask.png"), black = load_picture("fill_black.png");
    ASSERT_EQ(mask.w, 150);
    ASSERT_EQ(black.w, 150);
    for (int y = 0; y < 600; ++y)
        for (int p = 0; p < game_ui::STRIP_W; ++p) {
            // Strip column p shows mask column offset + p: 100 + p at the first step and 1 + p at
            // the last. Mask column 0 is never shown, so it is not checked.
            ASSERT_EQ(alpha_of(mask.at(100 + p, y)), 255) << "first wipe step, column " << 100 + p << " row " << y;
            ASSERT_EQ(alpha_of(mask.at(1 + p, y)), 0) << "last wipe step, column " << 1 + p << " row " << y;
            ASSERT_EQ(alpha_of(black.at(p, y)), 0) << "the wipe to black starts invisible";
            bool covered = false;
            // One fully opaque column among those that pass over the strip is enough, because the
            // drawing accumulates. Column 0 sees picture columns 0 to 100, and column 49 sees 49
            // to 149, the last one in the picture.
            for (int offset = 0; offset <= 100; ++offset) covered = covered || alpha_of(black.at(p + offset, y)) == 255;
            ASSERT_TRUE(covered) << "the wipe to black leaves strip column " << p << " row " << y << " uncovered";
        }
    // Samples every fiftieth row, twelve in all, to limit the work of trying each position for
    // each screen column.
    for (int y = 0; y < 600; y += 50)
        for (int screen_x = 0; screen_x < 800; ++screen_x) {
            bool covered = false;
            // With steps of 10, a screen column meets only picture columns with its own last
            // digit: column 5 sees 5, 15 and so on up to 145. An opaque column is therefore needed
            // for each of the ten digits, not just somewhere in the picture.
            for (int x = 800; x >= -150; x -= 10) {
                int c = screen_x - x;
                covered = covered || (c >= 0 && c < black.w && alpha_of(black.at(c, y)) == 255);
            }
            ASSERT_TRUE(covered) << "the curtain leaves screen column " << screen_x << " uncovered";
        }
    // Colour is checked on transparent pixels too; the mask removes only the alpha.
    for (uint32_t v : black.px) { ASSERT_EQ(v & 0xFFFFFF, 0u) << "the wipe to black is black"; }
}

// ---- sounds

struct Sound {
    int rate = 0, format = 0;
    std::vector<float> samples;  // first channel
};

Sound load_sound(const fs::path& path) {
    Sound s;
    // libsndfile wants the format field zero when opening a file for reading, which the braces
    // ensure.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    // A file that does not open gives no samples and a rate of 0; the caller's sample count check
    // stops before dividing by that rate.
    if (!f) return s;
    // Samples are interleaved, so the buffer holds frames times channels.
    std::vector<float> all(size_t(info.frames) * info.channels);
    sf_count_t got = sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    s.rate = info.samplerate;
    s.format = info.format;
    // Uses the number of frames actually decoded, not the number announced, and steps by the
    // channel count: in stereo it takes elements 0, 2, 4 and so on.
    for (sf_count_t i = 0; i < got; ++i) s.samples.push_back(all[size_t(i) * info.channels]);
    return s;
}

// Every sound the scripts play decodes; music loops without a click (the jump
// from its last sample back to its first is no bigger than 99% of its steps);
// effects that hold the script are short; MP3 files are MPEG Layer III.
TEST(GameSounds, SoundsDecodeMusicLoopsAndWaitingEffectsAreShort) {
    std::set<std::string> checked;
    for (const auto& c : game().commands) {
        if (c.type == "com" || c.type == "txt" || c.type.rfind("jp", 0) == 0) continue;
        // The type is part of the key because it decides which rules apply: one file played as
        // both wav and wa3 is checked under each.
        if (!checked.insert(c.name + c.type).second) continue;
        Sound s = load_sound(c.file());
        // Catches files that fail to decode, and guarantees enough samples for front(), back() and
        // the percentile below.
        ASSERT_GT(s.samples.size(), 1000u) << c.file();
        // The mask leaves the major file type and drops the encoding and byte order bits.
        if (EXTENSION.at(c.type) == "mp3") { EXPECT_EQ(s.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG) << c.file(); }
        if (c.music()) {
            std::vector<float> steps;
            for (size_t i = 1; i < s.samples.size(); ++i) steps.push_back(std::fabs(s.samples[i] - s.samples[i - 1]));
            // Places at this index the value a full sort would put there, without sorting the
            // rest. With 1000 steps it is index 990, so at most nine steps are larger.
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
            float usual_step = steps[steps.size() * 99 / 100];
            // When the music repeats, the last sample is followed by the first, so this is simply
            // one more step and is judged against the others.
            float seam = std::fabs(s.samples.front() - s.samples.back());
            EXPECT_LE(seam, usual_step) << c.file() << " clicks where it loops";
        } else if (c.type == "wav" || c.type == "mp3" || c.type == "wa2") {
            // One channel was kept, so samples divided by rate is the length in seconds. The limit
            // is strict: 132300 samples at 44100 Hz make exactly 3.0 and fail. Effects of type wa3
            // and wa4 have no limit here.
            EXPECT_LT(double(s.samples.size()) / s.rate, 3.0) << c.file() << " holds the script too long";
        }
    }
}

}  // namespace
