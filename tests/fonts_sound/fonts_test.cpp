// Fonts: rasterising by type, weight and size, the default font, Shift-JIS
// text, and text drawn through the kit under its blend state.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "harness/shift_jis.h"
#include "platform/fonts/fonts_internal.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "platform/fonts/sjis.h"

namespace {

const std::string face_bytes = sjis("ＭＳ ゴシック");
const char* const FACE = face_bytes.c_str();
constexpr uint16_t TA = 0x9363;  // 田: a full-width glyph that fills its cell
constexpr uint16_t A = 0x82A0;   // あ: curves, so anti-aliasing shows many levels

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        kit_set_graphics_mode(800, 600, 32, 60);
        ASSERT_EQ(kit_init(), 0);
        kit_set_premultiplied_glyphs(1);
    }
    void TearDown() override { kit_end(); }
};

uint32_t alpha(uint32_t px) { return px >> 24; }
uint32_t red(uint32_t px) { return (px >> 16) & 255; }

long alpha_sum(const Surface& s) {
    long sum = 0;
    for (uint32_t px : s.px) sum += alpha(px);
    return sum;
}

// The bounding box of the pixels with any alpha, x2 and y2 excluded.
struct Box {
    int x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    bool empty() const { return x1 >= x2; }
    int w() const { return x2 - x1; }
    int h() const { return y2 - y1; }
};
Box ink_box(const uint32_t* px, int w, int h) {
    Box b;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (alpha(px[y * w + x]) == 0) continue;
            b.x1 = std::min(b.x1, x);
            b.y1 = std::min(b.y1, y);
            b.x2 = std::max(b.x2, x + 1);
            b.y2 = std::max(b.y2, y + 1);
        }
    }
    return b;
}

}  // namespace

TEST_F(Fonts, AntiAliasedGlyphsHaveSixtyFiveCoverageLevelsPremultiplied) {
    int font = kit_create_font(FACE, 27, 5, KIT_FONT_AA);
    ASSERT_GT(font, 0);
    GlyphView g = font_glyph(font, A, kit_color(255, 255, 255), 0);
    ASSERT_NE(g.image, nullptr);
    std::set<int> levels;
    for (uint32_t px : g.image->px) {
        int a = int(alpha(px));
        int k = (a * 64 + 127) / 255;
        EXPECT_EQ(a, (k * 255 + 32) / 64) << "alpha " << a << " is not a 64th of full coverage";
        EXPECT_EQ(red(px), uint32_t(a)) << "white premultiplied by its coverage";
        levels.insert(a);
    }
    EXPECT_GT(levels.size(), 16u);
    EXPECT_TRUE(levels.count(0) && levels.count(255));
}

TEST_F(Fonts, PlainGlyphsAreOneBit) {
    int font = kit_create_font(FACE, 16, 5, KIT_FONT_PLAIN);
    GlyphView g = font_glyph(font, A, kit_color(255, 255, 255), 0);
    ASSERT_NE(g.image, nullptr);
    for (uint32_t px : g.image->px) EXPECT_TRUE(alpha(px) == 0 || alpha(px) == 255);
}

TEST_F(Fonts, StraightAlphaWhenPremultipliedGlyphsAreOff) {
    kit_set_premultiplied_glyphs(0);
    int font = kit_create_font(FACE, 27, 5, KIT_FONT_AA);
    GlyphView g = font_glyph(font, A, kit_color(200, 100, 50), 0);
    ASSERT_NE(g.image, nullptr);
    for (uint32_t px : g.image->px) {
        if (alpha(px) > 0) {
            EXPECT_EQ(px & 0xFFFFFF, 0xC86432u);
        }
    }
}

// Type 35 is type 34 grown by one pixel of edge colour all round: every inked
// pixel lies within one pixel of the glyph, every glyph pixel is enclosed, and
// the glyph's own coverage is what type 34 gives.
TEST_F(Fonts, EdgedGlyphsHaveAOnePixelEdgeInTheEdgeColour) {
    int plain = kit_create_font(FACE, 27, 5, KIT_FONT_AA);
    int edged = kit_create_font(FACE, 27, 5, KIT_FONT_AA_EDGE);
    GlyphView p = font_glyph(plain, TA, kit_color(255, 255, 255), 0);
    GlyphView e = font_glyph(edged, TA, kit_color(255, 255, 255), kit_color(0, 0, 0));
    ASSERT_TRUE(p.image && e.image);
    ASSERT_EQ(e.image->w, p.image->w + 2);
    ASSERT_EQ(e.image->h, p.image->h + 2);
    EXPECT_EQ(e.left, p.left - 1);
    EXPECT_EQ(e.top, p.top - 1);
    EXPECT_EQ(e.advance, p.advance);

    int w = e.image->w, h = e.image->h;
    // The strongest glyph coverage (as alpha of type 34) within one pixel of (x, y) of the edged image.
    auto glyph_near = [&](int x, int y) {
        uint32_t most = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int px = x + dx - 1, py = y + dy - 1;
                if (px >= 0 && py >= 0 && px < p.image->w && py < p.image->h)
                    most = std::max(most, alpha(p.image->px[size_t(py) * p.image->w + px]));
            }
        return most;
    };
    int ring = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t px = e.image->px[size_t(y) * w + x];
            bool inside = x > 0 && y > 0 && x < w - 1 && y < h - 1;
            uint32_t own = inside ? p.image->px[size_t(y - 1) * p.image->w + x - 1] : 0;
            EXPECT_EQ(red(px), red(own)) << "white is the glyph's own coverage at " << x << "," << y;
            uint32_t near = glyph_near(x, y);
            EXPECT_EQ(alpha(px) > 0, near > 0) << x << "," << y;
            if (near == 255) {
                EXPECT_EQ(alpha(px), 255u) << "an opaque edge beside a solid stroke at " << x << "," << y;
            }
            if (alpha(own) == 0 && alpha(px) > 0) ++ring;
        }
    }
    EXPECT_GT(ring, 2 * (w + h));  // black all round the strokes, outside the glyph
}

// Size is the em height: a glyph that fills its cell scales with it, its
// advance is the size, and the baseline moves with the ascent.
TEST_F(Fonts, SizeIsTheEmHeight) {
    struct Case { int size; } cases[] = {{13}, {16}, {27}, {32}};
    for (auto c : cases) {
        int font = kit_create_font(FACE, c.size, 5, KIT_FONT_AA);
        GlyphView g = font_glyph(font, TA, kit_color(255, 255, 255), 0);
        ASSERT_NE(g.image, nullptr) << c.size;
        int ascent = font_ascent(font);
        EXPECT_EQ(g.advance, c.size);
        EXPECT_NEAR(ascent, 0.88 * c.size, 1.0) << c.size;
        // The ink from the top of the cell: inside the em, nearly filling it.
        int top = ascent + g.top, bottom = top + g.image->h;
        EXPECT_GE(top, 0) << c.size;
        EXPECT_LE(bottom, c.size + 1) << c.size;
        EXPECT_GE(g.image->h, c.size * 8 / 10) << c.size;
        EXPECT_GE(g.image->w, c.size * 8 / 10) << c.size;
        // Half-width characters take half the advance.
        EXPECT_EQ(font_glyph(font, 'A', kit_color(255, 255, 255), 0).advance, (c.size + 1) / 2);
    }
}

TEST_F(Fonts, HeavierThicknessGivesMoreInk) {
    long previous = 0;
    for (int thickness : {4, 5, 6, 7, 9}) {
        int font = kit_create_font(FACE, 27, thickness, KIT_FONT_AA);
        GlyphView g = font_glyph(font, A, kit_color(255, 255, 255), 0);
        ASSERT_NE(g.image, nullptr);
        long ink = alpha_sum(*g.image);
        EXPECT_GT(ink, previous * 105 / 100) << "thickness " << thickness;
        previous = ink;
    }
}

TEST_F(Fonts, CreateFailsForWhatCannotBeMade) {
    struct Case { int size, type; } cases[] = {{0, 35}, {-3, 34}, {100000, 0}, {16, 1}, {16, 36}};
    for (auto c : cases) EXPECT_EQ(kit_create_font(FACE, c.size, 5, c.type), -1) << c.size << " " << c.type;
    // A face the system lacks falls back to the Japanese gothic.
    EXPECT_GT(kit_create_font("no such face", 16, 5, KIT_FONT_PLAIN), 0);
    EXPECT_GT(kit_create_font(nullptr, 16, 5, KIT_FONT_PLAIN), 0);
    int font = kit_create_font(FACE, 16, 5, KIT_FONT_PLAIN);
    kit_delete_font(font);
    kit_delete_font(font);
    kit_delete_font(-1);
    EXPECT_EQ(font_ascent(font), -1);
}

TEST_F(Fonts, DefaultFontSettingsRoundTripAndResetWithTheKit) {
    EXPECT_EQ(kit_default_font_size(), 16);
    EXPECT_EQ(kit_default_font_type(), KIT_FONT_PLAIN);
    kit_set_default_font_face(FACE);
    kit_set_default_font_thickness(5);
    int h16 = font_glyph(FONT_DEFAULT, TA, kit_color(255, 255, 255), 0).image->h;
    kit_set_default_font_size(24);
    kit_set_default_font_type(KIT_FONT_AA_EDGE);
    EXPECT_EQ(kit_default_font_size(), 24);
    EXPECT_EQ(kit_default_font_type(), KIT_FONT_AA_EDGE);
    GlyphView g = font_glyph(FONT_DEFAULT, TA, kit_color(255, 255, 255), 0);
    EXPECT_GE(g.image->h, h16 * 24 / 16);
    // Back to a setting used before: the same font again, nothing rasterised anew.
    kit_set_default_font_size(16);
    kit_set_default_font_type(KIT_FONT_PLAIN);
    int before = font_rasterised_count(FONT_DEFAULT);
    EXPECT_EQ(font_glyph(FONT_DEFAULT, TA, kit_color(255, 255, 255), 0).image->h, h16);
    EXPECT_EQ(font_rasterised_count(FONT_DEFAULT), before);

    kit_set_default_font_size(40);
    kit_end();
    ASSERT_EQ(kit_init(), 0);
    EXPECT_EQ(kit_default_font_size(), 16);
    EXPECT_EQ(kit_default_font_type(), KIT_FONT_PLAIN);
}

TEST(Sjis, StepsThroughCharactersAndRejectsBrokenOnes) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> codes;  // 0: nothing drawn
    } cases[] = {
        {"\x82\xA0" "A", {0x82A0, 'A'}},
        {"\xB1\xDF", {0xB1, 0xDF}},             // half-width katakana
        {"\x82", {0}},                          // a lone lead byte at the end
        {"\x82\x20" "B", {0, ' ', 'B'}},        // a lead byte without a trail starts over
        {"\x81\x7F", {0, 0}},
        {"\x80\xA0\xFD\xFE\xFF\x01", {0, 0, 0, 0, 0, 0}},
        {"\xE0\x40\xFC\xFC", {0xE040, 0xFCFC}},
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> got;
        auto p = reinterpret_cast<const unsigned char*>(c.bytes);
        auto end = p + std::char_traits<char>::length(c.bytes);
        while (p < end) {
            SjisChar ch = sjis_next(p, end);
            got.push_back(ch.code);
            p += ch.length;
        }
        EXPECT_EQ(got, c.codes) << c.bytes;
    }
    EXPECT_EQ(sjis_to_unicode(0x82A0), 0x3042u);
    EXPECT_EQ(sjis_to_unicode(0xB1), 0xFF71u);
    EXPECT_EQ(sjis_to_unicode(0x8540), 0u);  // a pair with nothing assigned
    const char8_t* face_utf8 = u8"ＭＳ ゴシック";
    EXPECT_EQ(sjis_to_utf8(FACE), reinterpret_cast<const char*>(face_utf8));
}

// ---------------------------------------------------------------- text drawn through the kit

namespace {

// A transparent surface as the draw target, premultiplied blend at full alpha.
int canvas(int w, int h) {
    int s = kit_make_surface(w, h, 1);
    kit_set_draw_target(s);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    kit_set_draw_brightness(255, 255, 255);
    return s;
}

std::vector<uint32_t> pixels(int surface) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(surface, &w, &h);
    return std::vector<uint32_t>(px, px + size_t(w) * h);
}

Box ink_of(int surface) {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(surface, &w, &h);
    return ink_box(px, w, h);
}

}  // namespace

// The top of the cell at y, the pen at x: the ink of a full cell glyph lies in
// the em square below and right of (x, y), scales with the size, and the next
// character starts one advance on.
TEST_F(Fonts, TextSitsInItsCellBelowYAndRightOfX) {
    Box small, large;
    for (int size : {16, 32}) {
        int font = kit_create_font(FACE, size, 5, KIT_FONT_AA);
        int s = canvas(200, 100);
        kit_draw_text_font(10, 20, kit_color(255, 255, 255), font, "%s", sjis("田").c_str());
        Box b = ink_of(s);
        ASSERT_FALSE(b.empty()) << size;
        EXPECT_GE(b.x1, 10);
        EXPECT_GE(b.y1, 20);
        EXPECT_LE(b.x2, 10 + size + 1);
        EXPECT_LE(b.y2, 20 + size + 1);
        (size == 16 ? small : large) = b;

        kit_clear_draw_target();
        kit_draw_text_font(10, 20, kit_color(255, 255, 255), font, sjis("田田").c_str());
        Box two = ink_of(s);
        EXPECT_EQ(two.w(), b.w() + size) << size;
        EXPECT_EQ(two.y1, b.y1);
    }
    EXPECT_NEAR(large.h(), 2 * small.h(), 2);
    EXPECT_NEAR(large.y1 - 20, 2 * (small.y1 - 20), 2);
}

// A descender reaches below the baseline, the ascent below y, and an
// ideographic glyph stands on it.
TEST_F(Fonts, GlyphsSitOnTheBaselineTheAscentBelowY) {
    int font = kit_create_font(FACE, 32, 5, KIT_FONT_AA);
    int baseline = 20 + font_ascent(font);
    int s = canvas(100, 100);
    kit_draw_text_font(10, 20, kit_color(255, 255, 255), font, "g");
    EXPECT_GE(ink_of(s).y2, baseline + 2);
    kit_clear_draw_target();
    kit_draw_text_font(10, 20, kit_color(255, 255, 255), font, "x");
    EXPECT_NEAR(ink_of(s).y2, baseline, 1);
}

TEST_F(Fonts, TextObeysTheBlendAlphaAndDrawBrightness) {
    int font = kit_create_font(FACE, 27, 5, KIT_FONT_AA);
    struct Case { int alpha; int r, g, b; uint32_t max_red, max_green; } cases[] = {
        {255, 255, 255, 255, 255, 255},
        {128, 255, 255, 255, 128, 128},
        {255, 255, 0, 255, 255, 0},
    };
    for (auto c : cases) {
        int s = kit_make_surface(60, 60, 0);  // opaque black
        kit_set_draw_target(s);
        kit_set_blend(KIT_BLEND_PREMULTIPLIED, c.alpha);
        kit_set_draw_brightness(c.r, c.g, c.b);
        kit_draw_text_font(5, 5, kit_color(255, 255, 255), font, sjis("田").c_str());
        uint32_t max_red = 0, max_green = 0;
        for (uint32_t px : pixels(s)) {
            max_red = std::max(max_red, red(px));
            max_green = std::max(max_green, (px >> 8) & 255);
        }
        EXPECT_NEAR(max_red, c.max_red, 1) << c.alpha;
        EXPECT_NEAR(max_green, c.max_green, 1) << c.alpha;
        kit_delete_image(s);
    }
}

TEST_F(Fonts, DefaultFontDrawsWithTheGivenEdgeColour) {
    kit_set_default_font_face(FACE);
    kit_set_default_font_size(24);
    kit_set_default_font_type(KIT_FONT_AA_EDGE);
    struct Case { bool edge_call; uint32_t edge; } cases[] = {{false, 0x000000}, {true, 0xFF0000}, {true, 0x0000FF}};
    for (auto c : cases) {
        int s = canvas(80, 40);
        if (c.edge_call)
            kit_draw_text_edge(2, 2, kit_color(255, 255, 255), c.edge, sjis("田").c_str());
        else
            kit_draw_text(2, 2, kit_color(255, 255, 255), sjis("田").c_str());
        int white = 0, edge = 0;
        for (uint32_t px : pixels(s)) {
            white += px == 0xFFFFFFFF;
            bool like_edge = alpha(px) >= 128;
            for (int shift : {0, 8, 16}) {
                int want = int((c.edge >> shift) & 255) * int(alpha(px)) / 255;
                like_edge = like_edge && std::abs(int((px >> shift) & 255) - want) < 48;
            }
            edge += like_edge;
        }
        EXPECT_GT(white, 20);
        EXPECT_GT(edge, 20);
        kit_delete_image(s);
    }
}

TEST_F(Fonts, BrokenShiftJisDrawsNothingAndNeverCrashes) {
    int font = kit_create_font(FACE, 27, 5, KIT_FONT_AA_EDGE);
    const char* nothing[] = {"\x82", "\x81\x7F", "\x80\xA0\xFD\xFE\xFF", "\x85\x40", "\x01\x02\x1F\x7F", "\xFC"};
    int s = canvas(120, 60);
    for (const char* text : nothing) {
        kit_draw_text_font(5, 5, kit_color(255, 255, 255), font, "%s", text);
        for (uint32_t px : pixels(s)) ASSERT_EQ(px, 0u) << text;
    }
    // A broken tail takes nothing from what comes before it.
    kit_draw_text_font(5, 5, kit_color(255, 255, 255), font, sjis("田").c_str());
    auto clean = pixels(s);
    kit_clear_draw_target();
    kit_draw_text_font(5, 5, kit_color(255, 255, 255), font, (sjis("田") + "\x82").c_str());
    EXPECT_EQ(pixels(s), clean);
    // Longer than the format buffer, and far off the target.
    std::string many(5000, '\x82');
    kit_draw_text_font(-100000, 5, kit_color(255, 255, 255), font, "%s%s", many.c_str(), sjis("田").c_str());
    kit_draw_text_font(INT32_MAX - 20, INT32_MAX - 10, kit_color(255, 255, 255), font, sjis("田田田").c_str());
    kit_draw_text_font(INT32_MIN, INT32_MIN, kit_color(255, 255, 255), font, sjis("田田田").c_str());
    kit_draw_text_font(5, 5, kit_color(255, 255, 255), -1, sjis("田").c_str());
    kit_draw_text_font(5, 5, kit_color(255, 255, 255), 0, sjis("田").c_str());
    kit_draw_text_font(5, 5, kit_color(255, 255, 255), font, nullptr);
}

TEST_F(Fonts, EachCharacterIsRasterisedOncePerFont) {
    int font = kit_create_font(FACE, 27, 5, KIT_FONT_AA_EDGE);
    canvas(800, 100);
    const std::string page_bytes = sjis("あいうえお、田田田。");
    const char* page = page_bytes.c_str();
    kit_draw_text_font(0, 0, kit_color(255, 255, 255), font, page);
    int first = font_rasterised_count(font);
    EXPECT_EQ(first, 8);
    kit_draw_text_font(0, 40, kit_color(200, 200, 255), font, page);
    kit_draw_text_font(0, 60, kit_color(255, 255, 255), font, "%s%s", page, sjis("田").c_str());
    EXPECT_EQ(font_rasterised_count(font), first);
}
