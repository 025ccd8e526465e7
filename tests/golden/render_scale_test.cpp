// The readings of golden_readings.h at render scales 2 and 3 against the same
// reading at 1. The engine keeps its 800 x 600 coordinates, so the same inputs
// at the same game pixels must give the same frames in the same order (a hover
// rectangle or a pointer mapped wrongly shows up as a different count), every
// frame reduced back to 800 x 600 must match the k = 1 frame in every small
// tile (text, ruby, the menus, the slot screens and the history where they
// are at k = 1, only sharper), and the files the reading leaves (saves, the
// read record) must be the same bytes, the thumbnails' pixels alike within
// two levels on average.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "golden/golden_readings.h"

namespace {

constexpr int game_w = 800, game_h = 600;
#if defined(__SANITIZE_ADDRESS__)
// The sanitizers make every frame many times slower: scale 2 alone there (the
// same code as scale 3 with another factor; the plain build runs both).
constexpr int scales[] = {2};
#else
constexpr int scales[] = {2, 3};
#endif
// Frames compared in full: every this many (and the last), which keeps the
// k = 1 frames of the longest reading in memory within a few hundred megabytes.
constexpr int compared_every = 12;
constexpr int tile = 16;
// Tolerances for a frame reduced from k times its size. A glyph rasterised at
// k times its size and reduced again differs from the one drawn at its size
// by its anti-aliasing only; a glyph, a line or a rectangle two pixels from
// its place differs by a stroke's whole contrast in its tile.
constexpr double max_mean_difference = 1.5;
constexpr double max_tile_difference = 24.0;
constexpr double max_thumbnail_difference = 2.0;

// The shown frame in the program's pixels, as grey levels: each k x k block
// of the kit's pixels averaged.
std::vector<uint8_t> shown_grey() {
    int w = 0, h = 0;
    const uint32_t* px = kit_image_pixels(KIT_FRONT_BUFFER, &w, &h);
    std::vector<uint8_t> out(size_t(game_w) * game_h, 0);
    if (!px || w % game_w != 0 || w / game_w != h / game_h) return out;
    const int k = w / game_w;
    for (int y = 0; y < game_h; ++y)
        for (int x = 0; x < game_w; ++x) {
            int sum = 0;
            for (int dy = 0; dy < k; ++dy)
                for (int dx = 0; dx < k; ++dx) {
                    const uint32_t p = px[size_t(y * k + dy) * w + size_t(x * k + dx)];
                    sum += int((p >> 16) & 255) + int((p >> 8) & 255) + int(p & 255);
                }
            out[size_t(y) * game_w + x] = uint8_t((sum + 3 * k * k / 2) / (3 * k * k));
        }
    return out;
}

struct Difference {
    double mean = 0, worst_tile = 0;
    int tile_x = 0, tile_y = 0;
};

Difference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    double total = 0;
    for (int ty = 0; ty < game_h; ty += tile)
        for (int tx = 0; tx < game_w; tx += tile) {
            double sum = 0;
            int n = 0;
            for (int y = ty; y < std::min(game_h, ty + tile); ++y)
                for (int x = tx; x < tx + tile; ++x, ++n) sum += std::abs(int(a[size_t(y) * game_w + x]) - int(b[size_t(y) * game_w + x]));
            total += sum;
            if (sum / n > d.worst_tile) d = {0, sum / n, tx, ty};
        }
    d.mean = total / (double(game_w) * game_h);
    return d;
}

// Every file under the current folder, by its path.
std::map<std::string, std::string> files_here() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The reader's own records are kept under a name made from the game
        // folder's, which is a new scratch folder for every run.
        const std::string path = std::regex_replace(entry.path().string(), std::regex("velmora-test-[^/]*"), "game");
        files[path] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// A 24-bit BMP's header bytes equal, and the mean difference of its pixel bytes.
double bmp_difference(const std::string& a, const std::string& b) {
    constexpr size_t header = 54;
    if (a.size() != b.size() || a.size() < header || a.compare(0, header, b, 0, header) != 0) return 255;
    double sum = 0;
    for (size_t i = header; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(a.size() - header);
}

struct Run {
    golden::Reading reading;
    std::vector<std::vector<uint8_t>> kept;  // every compared_every-th frame
    std::vector<uint8_t> last;
    std::map<std::string, std::string> files;
};

Run run_at(golden::Reading (*reading)(const golden::ReadingSetup&), int k) {
    Run run;
    int frame = 0;
    golden::ReadingSetup setup;
    setup.render_scale = k;
    setup.each_frame = [&] {
        if (frame++ % compared_every == 0) run.kept.push_back(shown_grey());
    };
    setup.after = [&] {
        run.last = shown_grey();
        run.files = files_here();
    };
    run.reading = reading(setup);
    return run;
}

void expect_like_scale_one(golden::Reading (*reading)(const golden::ReadingSetup&)) {
    const Run one = run_at(reading, 1);
    for (int k : scales) {
        SCOPED_TRACE("render scale " + std::to_string(k));
        const Run big = run_at(reading, k);
        ASSERT_EQ(big.reading.frames.size(), one.reading.frames.size()) << "frames presented";
        ASSERT_EQ(big.kept.size(), one.kept.size());
        Difference worst;
        for (size_t i = 0; i <= one.kept.size(); ++i) {
            const bool last = i == one.kept.size();
            const Difference d = difference(last ? big.last : big.kept[i], last ? one.last : one.kept[i]);
            const std::string where = (last ? std::string("the last frame") : "frame " + std::to_string(i * compared_every)) +
                                      ", tile at " + std::to_string(d.tile_x) + "," + std::to_string(d.tile_y);
            EXPECT_LT(d.mean, max_mean_difference) << where;
            EXPECT_LT(d.worst_tile, max_tile_difference) << where;
            worst.mean = std::max(worst.mean, d.mean);
            worst.worst_tile = std::max(worst.worst_tile, d.worst_tile);
        }
        std::printf("render scale %d: largest mean difference %.2f, largest tile difference %.1f\n", k, worst.mean,
                    worst.worst_tile);
        ASSERT_EQ(big.files.size(), one.files.size());
        for (const auto& [path, bytes] : one.files) {
            auto it = big.files.find(path);
            ASSERT_NE(it, big.files.end()) << path;
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0)
                EXPECT_LT(bmp_difference(it->second, bytes), max_thumbnail_difference) << path;
            else
                EXPECT_TRUE(it->second == bytes) << path << " differs";
        }
    }
}

TEST(RenderScale, TextReadingLandsWhereItDoesAtScaleOne) { expect_like_scale_one(golden::text_reading); }
TEST(RenderScale, CommandsReadingLandsWhereItDoesAtScaleOne) { expect_like_scale_one(golden::commands_reading); }
TEST(RenderScale, MenuReadingLandsWhereItDoesAtScaleOneAndSavesTheSame) { expect_like_scale_one(golden::menu_reading); }

}  // namespace
