// Fonts and sound: a cached glyph drawn like a page character, rasterising
// new characters, mixing two streams for one second of audio, the cost of one
// voice decoding WAV or MP3 as it plays, and the memory of two long sounds.
//
// The long-sound benchmark writes about 95 MB of fixtures and measures the
// process's peak memory, so run it alone:
//   bench_fonts_sound_bench --benchmark_filter=TwoLongSounds
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/shift_jis.h"
#include "platform/providers/headless/headless.h"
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

constexpr int WAV_16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int MP3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// A tone with a slow swell, written a block at a time (long fixtures stay small in memory).
std::string write_tone(const char* name, int rate, int channels, double seconds, int format = WAV_16) {
    std::string path = std::string("/tmp/") + name + "-" + std::to_string(getpid()) + (format == MP3 ? ".mp3" : ".wav");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return path;
    constexpr long BLOCK = 65536;
    const long frames = std::lround(seconds * rate);
    std::vector<float> samples(size_t(BLOCK) * channels);
    for (long at = 0; at < frames; at += BLOCK) {
        const long n = std::min(BLOCK, frames - at);
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                samples[size_t(i) * channels + c] = float(0.3 * std::sin(0.05 * double(at + i)) * (1 + 0.5 * std::sin(1e-5 * double(at + i))));
        sf_writef_float(f, samples.data(), n);
    }
    sf_close(f);
    return path;
}

double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The process's memory in MB from /proc/self/status: "VmRSS" now, "VmHWM" at its peak.
double status_mb(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) / 1024.0;
    }
    return 0;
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

// One looping voice of a 44.1 kHz stereo sound (3 s, so it loops) resampled
// to the device and mixed in the desktop device's blocks of 1024 frames: the
// decoding a voice does as it plays. One iteration is one second of audio;
// block_p99_us and block_max_us are the processor time of the slow blocks,
// the audio callback's worst cases (processor time, so that a loaded
// machine's preemptions do not count).
void BM_VoiceOneSecond(benchmark::State& state) {
    start_kit();
    const int format = int(state.range(0));
    std::string file = write_tone("bench-voice", 44100, 2, 3.0, format);
    int h = kit_load_sound(file.c_str());
    kit_play_sound(h, KIT_PLAY_LOOP);
    constexpr int block = 1024;
    std::vector<float> out(block * 2);
    std::vector<double> blocks;
    for (auto _ : state) {
        for (int done = 0; done < 48000; done += block) {
            const double t0 = thread_cpu_us();
            mixer_render(out.data(), std::min(block, 48000 - done));
            blocks.push_back(thread_cpu_us() - t0);
            benchmark::DoNotOptimize(out.data());
        }
    }
    std::sort(blocks.begin(), blocks.end());
    state.counters["block_p99_us"] = blocks[blocks.size() * 99 / 100];
    state.counters["block_max_us"] = blocks.back();
    state.SetLabel(format == MP3 ? "MP3" : "WAV 16-bit");
    kit_end();
    unlink(file.c_str());
}
BENCHMARK(BM_VoiceOneSecond)->Arg(WAV_16)->Arg(MP3)->Unit(benchmark::kMillisecond);

// Two long sounds loaded and looping, the music and the effect channel at
// their largest: 30 minutes of 48 kHz stereo MP3 and a 48 kHz stereo 16-bit
// WAV just under 64 MB. Reports the memory after loading and the process's
// peak, and how long each load took (a load decodes the file once to check it).
void BM_TwoLongSoundsPeakMemory(benchmark::State& state) {
    std::string mp3 = write_tone("bench-long", 48000, 2, 30 * 60.0, MP3);
    std::string wav = write_tone("bench-long", 48000, 2, 340.0, WAV_16);
    start_kit();
    const double before = status_mb("VmRSS");
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int a = kit_load_sound(mp3.c_str());
        auto t1 = std::chrono::steady_clock::now();
        int b = kit_load_sound(wav.c_str());
        auto t2 = std::chrono::steady_clock::now();
        kit_play_sound(a, KIT_PLAY_LOOP);
        kit_play_sound(b, KIT_PLAY_LOOP);
        for (int i = 0; i < 2000; ++i) kit_pump();  // two seconds of the virtual clock
        state.counters["loaded_mb"] = status_mb("VmRSS") - before;
        state.counters["load_mp3_s"] = std::chrono::duration<double>(t1 - t0).count();
        state.counters["load_wav_s"] = std::chrono::duration<double>(t2 - t1).count();
        state.counters["playing"] = kit_sound_playing(a) + kit_sound_playing(b);
        state.counters["files_mb"] = double(std::filesystem::file_size(mp3) + std::filesystem::file_size(wav)) / (1 << 20);
        kit_delete_sound(a);
        kit_delete_sound(b);
    }
    state.counters["peak_rss_mb"] = status_mb("VmHWM");
    kit_end();
    unlink(mp3.c_str());
    unlink(wav.c_str());
}
BENCHMARK(BM_TwoLongSoundsPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
