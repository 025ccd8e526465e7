// Fonts and sound: a cached glyph drawn like a page character, rasterising
// new characters, and mixing two streams for one second of audio.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness/shift_jis.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

namespace {

const std::string face_bytes = sjis("ＭＳ ゴシック");
const char* const FACE = face_bytes.c_str();

void start_kit() {
    headless_reset();
    kit_set_graphics_mode(800, 600, 32, 60);
    kit_init();
    kit_set_premultiplied_glyphs(1);
}

// The page font drawing one character onto a 100x100 glyph surface, as the
// text engine does for every character it sets.
void BM_CachedGlyphDraw(benchmark::State& state) {
    start_kit();
    int font = kit_create_font(FACE, 27, 5, KIT_FONT_AA_EDGE);
    int surface = kit_make_surface(100, 100, 1);
    kit_set_draw_target(surface);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    const std::string kan = sjis("漢");
    kit_draw_text_font(0, 0, kit_color(255, 255, 255), font, "%s", kan.c_str());
    for (auto _ : state) {
        kit_draw_text_font(0, 0, kit_color(255, 255, 255), font, "%s", kan.c_str());
        benchmark::ClobberMemory();
    }
    kit_end();
}
BENCHMARK(BM_CachedGlyphDraw)->Unit(benchmark::kMicrosecond);

// Characters the font has not drawn before: rasterised at eight times the
// size, averaged, edged and composed. One font per iteration, ten characters.
void BM_RasteriseTenGlyphs(benchmark::State& state) {
    start_kit();
    int surface = kit_make_surface(800, 100, 1);
    kit_set_draw_target(surface);
    kit_set_blend(KIT_BLEND_PREMULTIPLIED, 255);
    const std::string text = sjis("吾輩は猫である名前は");
    for (auto _ : state) {
        int font = kit_create_font(FACE, 27, 5, KIT_FONT_AA_EDGE);
        kit_draw_text_font(0, 0, kit_color(255, 255, 255), font, "%s", text.c_str());
        kit_delete_font(font);
    }
    kit_end();
}
BENCHMARK(BM_RasteriseTenGlyphs)->Unit(benchmark::kMillisecond);

std::string write_tone(const char* name, int rate, int channels, double seconds) {
    std::string path = std::string("/tmp/") + name + "-" + std::to_string(getpid()) + ".wav";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return path;
    long frames = std::lround(seconds * rate);
    std::vector<float> samples(size_t(frames) * channels);
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) samples[size_t(i) * channels + c] = float(0.3 * std::sin(0.05 * i));
    sf_writef_float(f, samples.data(), frames);
    sf_close(f);
    return path;
}

// Music at the device's rate and an effect that needs resampling, both
// looping, mixed in device-sized blocks: one iteration is one second of audio.
void BM_MixTwoStreamsOneSecond(benchmark::State& state) {
    start_kit();
    std::string music = write_tone("bench-music", 48000, 2, 3.0);
    std::string effect = write_tone("bench-effect", 22050, 1, 1.3);
    int a = kit_load_sound(music.c_str());
    int b = kit_load_sound(effect.c_str());
    kit_set_sound_volume(b, 200);
    kit_play_sound(a, KIT_PLAY_LOOP);
    kit_play_sound(b, KIT_PLAY_LOOP);
    constexpr int block = 1024;
    std::vector<float> out(block * 2);
    for (auto _ : state) {
        for (int done = 0; done < 48000; done += block) {
            mixer_render(out.data(), std::min(block, 48000 - done));
            benchmark::DoNotOptimize(out.data());
        }
    }
    kit_end();
    unlink(music.c_str());
    unlink(effect.c_str());
}
BENCHMARK(BM_MixTwoStreamsOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
