// fonts.cpp — font handles, the default font, the glyph cache and text drawing.
//
// Each character is rasterised once per font into coverage, and composed once
// per colour into a premultiplied (or straight) ARGB image; drawing a page is
// then one blit per character under the current blend state.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/fonts/fonts_internal.h"
#include "platform/raster/glyph_raster.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/fonts/sjis.h"
#include "platform/fonts/vertical_forms.h"

namespace {

constexpr int MAX_FONT_SIZE = 255;
constexpr int TEXT_BUFFER = 2048;
// Default fonts kept for settings used before; the program cycles through a
// handful (ruby sizes, the dialog, the load screen).
constexpr size_t MAX_DEFAULT_FONTS = 32;

struct Glyph {
    GlyphBitmap bitmap;
    Surface image;  // composed for image_key
    uint64_t image_key = ~uint64_t(0);
};

struct Font {
    RasterFont raster;
    bool premultiplied = false;  // as selected when the font was made
    std::unordered_map<uint16_t, std::unique_ptr<Glyph>> glyphs;
    int rasterised = 0;
    // Vertical setting: each character is shaped once, its form kept here.
    VerticalShaper shaper;
    std::unordered_map<uint16_t, std::unique_ptr<Glyph>> vertical_glyphs;
    int shaped = 0;
    ~Font() { raster_font_close(raster); }
};

struct DefaultSettings {
    std::string face;  // Shift-JIS
    int size = 16;
    int thickness = 6;
    int type = KIT_FONT_PLAIN;
};

using DefaultKey = std::tuple<std::string, int, int, int, bool>;

struct FontsState {
    bool ready = false;           // FreeType started
    bool premultiplied = false;   // for fonts made from now on
    std::map<int, std::unique_ptr<Font>> fonts;
    int next_handle = 1;
    DefaultSettings defaults;
    std::map<DefaultKey, std::unique_ptr<Font>> default_fonts;  // null where making failed
    Font* default_font = nullptr;  // for the settings in force, once default_stale is false
    bool default_stale = true;
};

FontsState state;

std::unique_ptr<Font> make_font(const char* face_sjis, int size, int thickness, int type) {
    if (!state.ready || size < 1 || size > MAX_FONT_SIZE) return nullptr;
    if (type != KIT_FONT_PLAIN && type != KIT_FONT_AA && type != KIT_FONT_AA_EDGE) return nullptr;
    auto file = find_face(sjis_to_utf8(face_sjis));
    if (!file) return nullptr;
    int weight = std::clamp(thickness, 0, 9) * 100;
    auto font = std::make_unique<Font>();
    if (!raster_font_open(font->raster, *file, size, weight, type, kit_render_scale())) return nullptr;
    font->premultiplied = state.premultiplied;
    return font;
}

// The default font for the settings in force, made at its first use after a
// change (which is when a change can first be seen).
Font* default_font() {
    if (!state.default_stale) return state.default_font;
    const DefaultSettings& d = state.defaults;
    DefaultKey key{d.face, d.size, d.thickness, d.type, state.premultiplied};
    auto it = state.default_fonts.find(key);
    if (it == state.default_fonts.end()) {
        if (state.default_fonts.size() >= MAX_DEFAULT_FONTS) state.default_fonts.clear();
        it = state.default_fonts.emplace(key, make_font(d.face.c_str(), d.size, d.thickness, d.type)).first;
    }
    state.default_font = it->second.get();
    state.default_stale = false;
    return state.default_font;
}

void change_default(int DefaultSettings::*setting, int value) {
    state.defaults.*setting = value;
    state.default_stale = true;
}

Font* font_of(int handle) {
    if (handle == FONT_DEFAULT) return default_font();
    auto it = state.fonts.find(handle);
    return it == state.fonts.end() ? nullptr : it->second.get();
}

Glyph& glyph_of(Font& font, uint16_t code) {
    auto& slot = font.glyphs[code];
    if (!slot) {
        slot = std::make_unique<Glyph>();
        slot->bitmap = raster_glyph(font.raster, sjis_to_unicode(code), sjis_is_wide(code));
        ++font.rasterised;
    }
    return *slot;
}

Glyph& vertical_glyph_of(Font& font, uint16_t code) {
    auto& slot = font.vertical_glyphs[code];
    if (!slot) {
        slot = std::make_unique<Glyph>();
        const uint32_t index = font.shaper.vertical_glyph(font.raster.face, sjis_to_unicode(code));
        slot->bitmap = raster_glyph_index(font.raster, index, sjis_is_wide(code));
        ++font.shaped;
    }
    return *slot;
}

uint8_t div_round(uint32_t num, uint32_t den) { return uint8_t((num + den / 2) / den); }

// One pixel from glyph coverage c and edge coverage e (64ths): the glyph over
// its edge. Premultiplied images carry colour times alpha, straight ones the
// plain colour.
uint32_t compose_pixel(uint32_t c, uint32_t e, KitColor color, KitColor edge, bool premultiplied) {
    uint32_t glyph_w = c * COVERAGE_FULL, edge_w = e * (COVERAGE_FULL - c);  // in 4096ths
    uint32_t total = glyph_w + edge_w;
    if (total == 0) return 0;
    uint32_t a = div_round(total * 255, 4096);
    uint32_t px = a << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        uint32_t mix = ((color >> shift) & 255) * glyph_w + ((edge >> shift) & 255) * edge_w;
        px |= uint32_t(premultiplied ? div_round(mix, 4096) : div_round(mix, total)) << shift;
    }
    return px;
}

void compose(Glyph& g, KitColor color, KitColor edge, bool premultiplied) {
    const GlyphBitmap& b = g.bitmap;
    bool edged = !b.edge.empty();
    color &= 0xFFFFFF;
    edge = edged ? edge & 0xFFFFFF : 0;
    uint64_t key = uint64_t(premultiplied) << 48 | uint64_t(edge) << 24 | color;
    if (g.image_key == key) return;
    g.image.w = b.w;
    g.image.h = b.h;
    g.image.alpha = true;
    g.image.target = false;
    g.image.px.resize(size_t(b.w) * b.h);
    for (size_t i = 0; i < g.image.px.size(); ++i) {
        g.image.px[i] = compose_pixel(b.cover[i], edged ? b.edge[i] : 0, color, edge, premultiplied);
    }
    g.image_key = key;
}

// Draws a composed glyph with its pen and baseline at (x, y) of the kit's pixels.
void blit_glyph(const Glyph& g, int64_t x, int64_t y) {
    const int64_t left = x + g.bitmap.left, top = y + g.bitmap.top;
    constexpr int64_t LIMIT = INT32_MAX / 2;  // far off every target, and far from wrapping
    if (left < -LIMIT || left > LIMIT || top < -LIMIT || top > LIMIT) return;
    raster_blit(g.image, 0, 0, g.image.w, g.image.h, int(left), int(top), true);
}

// Positions are kept in 64 bits: a pen that runs off any target stops
// drawing instead of wrapping round.
void draw_string(Font* font, int x, int y, KitColor color, KitColor edge, const char* text) {
    if (!font) return;
    constexpr int64_t FAR = int64_t(1) << 30;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + std::strlen(text);
    int64_t pen = x, baseline = int64_t(y) + font->raster.ascent;
    if (baseline < -FAR || baseline > FAR) return;
    while (p < end && pen < FAR) {
        SjisChar c = sjis_next(p, end);
        p += c.length;
        if (c.code == 0) continue;
        Glyph& g = glyph_of(*font, c.code);
        if (g.bitmap.w > 0 && pen > -FAR) {
            compose(g, color, edge, font->premultiplied);
            blit_glyph(g, pen * font->raster.k, baseline * font->raster.k);
        }
        pen += g.bitmap.advance;
    }
}

void draw_formatted(Font* font, int x, int y, KitColor color, KitColor edge, const char* format, va_list args) {
    if (!font || !format) return;
    char buffer[TEXT_BUFFER];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    if (kit_drawing_skipped) return;
    draw_string(font, x, y, color, edge, buffer);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void fonts_init() {
    fonts_shutdown();
    state.ready = faces_init();
}

void fonts_shutdown() {
    state = FontsState{};
    faces_shutdown();
}

// ---------------------------------------------------------------- handles

void kit_set_premultiplied_glyphs(int on) {
    state.premultiplied = on != 0;
    state.default_stale = true;  // the default font follows the selection at once
}

int kit_create_font(const char* face_sjis, int size, int thickness, int type) {
    auto font = make_font(face_sjis ? face_sjis : "", size, thickness, type);
    if (!font || state.next_handle == INT32_MAX) return -1;
    int handle = state.next_handle++;
    state.fonts.emplace(handle, std::move(font));
    return handle;
}

void kit_delete_font(int handle) { state.fonts.erase(handle); }

// ---------------------------------------------------------------- default font

void kit_set_default_font_face(const char* face_sjis) {
    state.defaults.face = face_sjis ? face_sjis : "";
    state.default_stale = true;
}
void kit_set_default_font_size(int size) { change_default(&DefaultSettings::size, size); }
void kit_set_default_font_thickness(int thickness) { change_default(&DefaultSettings::thickness, thickness); }
void kit_set_default_font_type(int type) { change_default(&DefaultSettings::type, type); }
int kit_default_font_size() { return state.defaults.size; }
int kit_default_font_type() { return state.defaults.type; }

// ---------------------------------------------------------------- text

void kit_draw_text_font(int x, int y, KitColor color, int font, const char* format, ...) {
    if (font == FONT_DEFAULT) return;  // 0 is no handle
    va_list args;
    va_start(args, format);
    draw_formatted(font_of(font), x, y, color, kit_color(0, 0, 0), format, args);
    va_end(args);
}

void kit_draw_text(int x, int y, KitColor color, const char* format, ...) {
    va_list args;
    va_start(args, format);
    draw_formatted(default_font(), x, y, color, kit_color(0, 0, 0), format, args);
    va_end(args);
}

void kit_draw_text_edge(int x, int y, KitColor color, KitColor edge, const char* format, ...) {
    va_list args;
    va_start(args, format);
    draw_formatted(default_font(), x, y, color, edge, format, args);
    va_end(args);
}

void kit_draw_char_vertical(int x, int y, KitColor color, int font, const char* character) {
    Font* f = font == FONT_DEFAULT ? nullptr : font_of(font);
    if (!f || !character || kit_drawing_skipped) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(character);
    const SjisChar c = sjis_next(p, p + std::strlen(character));
    if (c.code == 0 || *p == 0) return;
    Glyph& g = vertical_glyph_of(*f, c.code);
    if (g.bitmap.w == 0) return;
    // A form narrower than the square (a half-width character) is centred across it.
    const int64_t pen = int64_t(x) + (f->raster.size - g.bitmap.advance) / 2;
    compose(g, color, kit_color(0, 0, 0), f->premultiplied);
    const int64_t k = f->raster.k;
    blit_glyph(g, pen * k, (int64_t(y) + f->raster.ascent) * k);
}

int kit_text_width(int font, const char* text) {
    Font* f = font_of(font);
    if (!f || !text) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + std::strlen(text);
    int width = 0;
    while (p < end) {
        const SjisChar c = sjis_next(p, end);
        p += c.length;
        if (c.code != 0) width += glyph_of(*f, c.code).bitmap.advance;
    }
    return width;
}

// ---------------------------------------------------------------- for tests and benchmarks

GlyphView font_glyph(int font, uint16_t code, KitColor color, KitColor edge) {
    Font* f = font_of(font);
    if (!f || code == 0) return {};
    Glyph& g = glyph_of(*f, code);
    GlyphView view{nullptr, g.bitmap.left, g.bitmap.top, g.bitmap.advance};
    if (g.bitmap.w > 0) {
        compose(g, color, edge, f->premultiplied);
        view.image = &g.image;
    }
    return view;
}

int font_ascent(int font) {
    Font* f = font_of(font);
    return f ? f->raster.ascent : -1;
}

int font_rasterised_count(int font) {
    Font* f = font_of(font);
    return f ? f->rasterised : 0;
}

int font_shaped_count(int font) {
    Font* f = font_of(font);
    return f ? f->shaped : 0;
}
