// velmora-proof: the demo game proofed and compared with a normal headless
// play, page by page; and on small games: what a page records, the
// pictures' determinism and scale, one script alone, the transition movies
// and the command line.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../../tools/make_game/script_cells.h"
#include "text/page_loop.h"
#include "text/script.h"
#include "tools/game_fixture.h"
#include "tools/proof/proof.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// FNV-1a over the colour of each pixel (what the reader sees: alpha aside).
uint64_t screen_hash(const uint32_t* px, int w, int h) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        const uint32_t rgb = px[i] & 0xFFFFFF;
        for (int shift = 0; shift < 24; shift += 8) {
            hash ^= (rgb >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// The picture of a PNG file as the kit decodes it.
Picture decoded(const fs::path& path) {
    Picture p;
    const int image = kit_load_image(path.string().c_str());
    const uint32_t* px = kit_image_pixels(image, &p.w, &p.h);
    if (px) p.px.assign(px, px + size_t(p.w) * size_t(p.h));
    kit_delete_image(image);
    return p;
}

ProofResult proof_into(const fs::path& out, std::string script = "", double scale = 1.0, bool frames = false) {
    ProofOptions options;
    options.out_dir = out.string();
    options.script = std::move(script);
    options.scale = scale;
    options.frames = frames;
    return run_proof(options);
}

// Pages on which the page loop draws at least one character.
int pages_with_text(const fs::path& script) {
    const std::string bytes = read_file(script);
    auto layout = game_script::lay_out(game_script::cut_cells(bytes));
    return layout.chars.empty() ? 0 : layout.chars.back().page + 1;
}

// The demo read by a reader who, whenever the screen has stood still for a
// few pumps, looks at it and presses Return: every screen they saw, in order.
// Nothing of the proof's is used: no observer, no hook of its own.
std::vector<uint64_t> screens_of_a_normal_play() {
    headless_reset();
    engine_reset();
    std::vector<uint64_t> seen;
    int last_flips = -1, still = 0, looked_at = -1;
    bool pressed = false;
    headless_set_pump_hook([&] {
        if (pressed) {
            headless_set_key(KIT_KEY_RETURN, false);
            pressed = false;
            return;
        }
        if (headless_flip_count() != last_flips) {
            last_flips = headless_flip_count();
            still = 0;
            return;
        }
        if (++still < 3) return;
        if (looked_at != last_flips) {  // a screen not looked at yet
            int w = 0, h = 0;
            const uint32_t* px = kit_image_pixels(KIT_FRONT_BUFFER, &w, &h);
            seen.push_back(screen_hash(px, w, h));
            looked_at = last_flips;
        }
        headless_set_key(KIT_KEY_RETURN, true);
        pressed = true;
        still = 0;
        // The story's last page waits at its end mark: the reader stops there.
        const ScriptCell& c = script_cells[script_pos];
        if (std::strcmp(script_path, "data/000_0002.txt") == 0 && c.lead == 0x81 && c.trail == 0xA1 && column_x < 80)
            headless_request_close();
    });
    Scenario::run_main_loop();
    headless_set_pump_hook({});
    kit_end();
    return seen;
}

TEST(ProofDemo, EveryPageIsTheScreenOfANormalPlayAndThePagesAreTheStorys) {
    Scenario s;
    for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "game/data"))
        s.copy_from_source("game/data/" + entry.path().filename().string(),
                           "data/" + entry.path().filename().string());
    const fs::path out = s.dir() / "proof";
    const ProofResult result = proof_into(out);
    EXPECT_TRUE(result.problems.empty());

    std::map<std::string, int> pages;
    for (const ProofPage& page : result.pages) ++pages[page.script];
    EXPECT_EQ(pages["data/000_0001.txt"], pages_with_text(s.dir() / "data/000_0001.txt"));
    EXPECT_EQ(pages["data/000_0002.txt"], pages_with_text(s.dir() / "data/000_0002.txt"));
    EXPECT_EQ(pages.size(), 2u);

    const std::vector<uint64_t> seen = screens_of_a_normal_play();
    ASSERT_TRUE(start_tool_kit());
    size_t next = 0;
    for (const ProofPage& page : result.pages) {
        const Picture p = decoded(out / page.picture);
        ASSERT_EQ(p.w, 800) << page.picture;
        ASSERT_EQ(p.h, 600) << page.picture;
        const uint64_t hash = screen_hash(p.px.data(), p.w, p.h);
        while (next < seen.size() && seen[next] != hash) ++next;
        ASSERT_LT(next, seen.size()) << page.picture << " is no screen the reader saw, in this order";
        ++next;
    }
    ASSERT_TRUE(write_contact_sheet(result, ProofOptions{out.string(), "", 1.0, false}, "game"));
    const std::string sheet = read_file(out / "index.html");
    EXPECT_NE(sheet.find("<img src=\"" + result.pages.back().picture + "\""), std::string::npos);
    EXPECT_EQ(sheet.find("Missing files"), std::string::npos);
}

// ---------------------------------------------------------------- small games

// count copies of text.
std::string times(int count, const std::string& text) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// A full page: 16 columns of 19 characters.
std::string full_page(const char* character) { return times(16, times(19, character) + "\r\n"); }

TEST(Proof, PagesRecordWhereTheyBeginWhatRanAndTheirTime) {
    GameFixture game;
    // A first column of 19 characters with a click wait, and 15 more.
    game.write("data/000_0001.txt", sjis("[bg_sky01.jpg]あ▲い" + times(17, "う") + "\r\n" +
                                         times(15, times(19, "う") + "\r\n") + "★[bg_sky02.jpg][se_bell1.wav]え■"));
    const fs::path out = game.dir() / "out";
    const ProofResult result = proof_into(out);
    EXPECT_TRUE(result.problems.empty());
    ASSERT_EQ(result.pages.size(), 2u);

    const ProofPage& one = result.pages[0];
    EXPECT_EQ(one.picture, "000_0001-p001.png");
    EXPECT_EQ(one.first_at.line, 1);
    ASSERT_EQ(one.events.size(), 2u);
    EXPECT_EQ(one.events[0].text, "[bg_sky01.jpg]");
    EXPECT_EQ(one.events[0].meaning, "background, quick cross-fade: data/bg_sky01.jpg");
    EXPECT_EQ(one.events[1].text, "\xE2\x96\xB2");  // ▲
    EXPECT_EQ(one.events[1].at.column, 16);
    // The cross-fade (52 presents) and the scene's fade-in (54), and at
    // least seven presents for each of the page's ordinary characters.
    EXPECT_GT(one.presents, 52 + 54 + 7 * 300);

    const ProofPage& two = result.pages[1];
    EXPECT_EQ(two.picture, "000_0001-p002.png");
    EXPECT_EQ(two.first_at.line, 17);
    EXPECT_EQ(two.first_at.column, 1);
    ASSERT_EQ(two.events.size(), 2u);
    EXPECT_TRUE(two.events[0].missing);
    EXPECT_FALSE(two.events[1].missing);
    // The pause and the bell, which the script waits for, are the page's waits.
    SF_INFO bell{};
    SNDFILE* file = sf_open((game.dir() / "data/se_bell1.wav").c_str(), SFM_READ, &bell);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    const int64_t bell_ms = bell.frames * 1000 / bell.samplerate;
    EXPECT_GE(two.waited_ms, 500 + bell_ms);
    EXPECT_LE(two.waited_ms, 500 + bell_ms + 10);

    ProofOptions options;
    options.out_dir = out.string();
    write_contact_sheet(result, options, "fixture");
    const std::string sheet = read_file(out / "index.html");
    const size_t missing = sheet.find("<h2>Missing files</h2>");
    ASSERT_NE(missing, std::string::npos);
    EXPECT_LT(missing, sheet.find("<h2>data/000_0001.txt</h2>"));
    EXPECT_NE(sheet.find("<a href=\"#000_0001-p002\">"), std::string::npos);
}

TEST(Proof, TwoRunsWriteTheSameBytes) {
    GameFixture game;
    game.write("data/000_0001.txt", sjis("[bg_sky01.jp1]") + sjis(full_page("あ")) + sjis("{しお}潮――「い」■"));
    proof_into(game.dir() / "a");
    proof_into(game.dir() / "b");
    for (const char* name : {"000_0001-p001.png", "000_0001-p002.png"}) {
        const std::string a = read_file(game.dir() / "a" / name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, read_file(game.dir() / "b" / name)) << name;
    }
}

TEST(Proof, ScaledPicturesAverageTheScreen) {
    GameFixture game;
    game.write("data/000_0001.txt", sjis("[bg_sky01.jp2]あ■"));
    const fs::path out = game.dir() / "half";
    proof_into(out, "", 0.5);
    ASSERT_TRUE(start_tool_kit());
    const Picture half = decoded(out / "000_0001-p001.png");
    EXPECT_EQ(half.w, 400);
    EXPECT_EQ(half.h, 300);

    Picture p;
    p.w = 4;
    p.h = 2;
    p.px = {0xFF000000, 0xFF0000FF, 0xFF102030, 0xFF102030, 0xFFFFFFFF, 0xFF000001, 0xFF102030, 0xFF102030};
    const Picture q = scaled(p, 0.5);
    ASSERT_EQ(q.px.size(), 2u);
    EXPECT_EQ(q.px[0], 0xFF404080u);  // (0+0+255+0)/4 rounded, (0+0+255+0)/4, (0+255+255+1)/4
    EXPECT_EQ(q.px[1], 0xFF102030u);
}

TEST(Proof, OneScriptAloneEndsAtItsJump) {
    GameFixture game;
    game.write("data/000_0001.txt", sjis("一[000_0002.txt]■"));
    game.write("data/000_0002.txt", sjis("二[000_0001.txt]"));

    ProofResult alone = proof_into(game.dir() / "alone", "data/000_0002.txt");
    ASSERT_EQ(alone.pages.size(), 1u);
    EXPECT_EQ(alone.pages[0].picture, "000_0002-p001.png");
    ASSERT_EQ(alone.pages[0].notes.size(), 1u);
    EXPECT_EQ(alone.pages[0].notes[0], "the text goes on in data/000_0001.txt");

    // The story follows the jump and stops where it comes back: one page,
    // begun in the first script and ending in the second.
    ProofResult story = proof_into(game.dir() / "story");
    ASSERT_EQ(story.pages.size(), 1u);
    EXPECT_EQ(story.pages[0].script, "data/000_0002.txt");
    EXPECT_EQ(story.pages[0].first_script, "data/000_0001.txt");
    EXPECT_TRUE(story.problems.empty());

    EXPECT_FALSE(proof_into(game.dir() / "none", "data/000_0003.txt").problems.empty());
}

TEST(Proof, FramesOfATransitionAsAnAnimatedWebp) {
    GameFixture game;
    game.write("data/000_0001.txt", sjis("[bg_sky01.jpg][frame_of.com]あ■"));
    const ProofResult result = proof_into(game.dir() / "out", "", 0.25, true);
    ASSERT_EQ(result.pages.size(), 1u);
    ASSERT_EQ(result.pages[0].events.size(), 2u);
    EXPECT_EQ(result.pages[0].events[0].movie, "000_0001-l1c1.webp");
    EXPECT_EQ(result.pages[0].events[1].movie, "");  // a flag switch draws nothing
    const std::string movie = read_file(game.dir() / "out/000_0001-l1c1.webp");
    ASSERT_GT(movie.size(), 12u);
    EXPECT_EQ(movie.substr(0, 4), "RIFF");
    EXPECT_EQ(movie.substr(8, 4), "WEBP");
    EXPECT_NE(movie.find("ANIM"), std::string::npos);
    EXPECT_NE(movie.find("ANMF"), std::string::npos);
}

// Every file under dir, by its path, with its bytes and its time of change.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto changed = fs::last_write_time(it->path(), ec).time_since_epoch().count();
        files[it->path().string()] = (it->is_regular_file() ? read_file(it->path()) : "<folder>") + "@" +
                                     std::to_string(changed);
    }
    return files;
}

TEST(Proof, LeavesTheGameAndTheReadersFolderAsTheyWere) {
    GameFixture game;
    game.write("data/000_0001.txt", sjis(full_page("あ") + "い■"));
    // A slot, a save cut short (its temporary and commit record) and a stray
    // temporary of an older version: the player would settle them all.
    game.write("save_01.txt", "slot one\r\n");
    game.write("save_01.txt.new", "half a save");
    game.write("save_01.commit", "commit record");
    game.write("save_list_02.txt.tmp-a1b2c3", "stray");
    // The reader's folder, with the one file the player keeps there.
    game.write("xdg/velmora/keep.txt", "the reader's");
    const auto game_before = snapshot(game.dir());

    ProofOptions options;
    options.out_dir = "/tmp/velmora-proof-out-" + std::to_string(getpid());
    const ProofResult result = run_proof(options);
    fs::remove_all(options.out_dir);
    EXPECT_EQ(result.pages.size(), 2u);
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(snapshot(game.dir()), game_before);
}

TEST(Proof, StopsAfterMaxPagesAndShowsItsProgress) {
    GameFixture game;
    game.write("data/000_0001.txt", sjis(full_page("あ") + full_page("い") + "う■"));
    ProofOptions options;
    options.out_dir = (game.dir() / "out").string();
    options.max_pages = 2;
    options.progress = true;
    ::testing::internal::CaptureStderr();
    const ProofResult result = run_proof(options);
    const std::string progress = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.pages.size(), 2u);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0], "stopped after 2 pages (--max-pages): the proof is not whole");
    EXPECT_EQ(progress,
              "\rvelmora-proof: page 1, data/000_0001.txt\033[K"
              "\rvelmora-proof: page 2, data/000_0001.txt\033[K"
              "\r\033[K");
}

int run_proof_command(std::vector<std::string> args) {
    args.insert(args.begin(), "velmora-proof");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = proof_command(int(argv.size()), argv.data());
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return status;
}

TEST(ProofCommand, ExitStatuses) {
    GameFixture game;
    const std::string dir = game.dir().string(), out = dir + "/out";
    game.write("data/000_0002.txt", sjis("あ■"));
    EXPECT_EQ(run_proof_command({dir, "-o", out, "--script", "000_0002.txt", "--scale", "0.5"}), 0);
    EXPECT_TRUE(fs::exists(out + "/000_0002-p001.png"));
    EXPECT_TRUE(fs::exists(out + "/index.html"));
    EXPECT_EQ(run_proof_command({dir, "-o", out}), 1);  // no first script
    EXPECT_EQ(run_proof_command({dir, "--scale", "2"}), 2);
    EXPECT_EQ(run_proof_command({dir, "--scale", "x"}), 2);
    EXPECT_EQ(run_proof_command({dir, "-o"}), 2);
    EXPECT_EQ(run_proof_command({dir, "-o", ""}), 2);  // not the root folder
    EXPECT_EQ(run_proof_command({dir, "--script", ""}), 2);
    for (const char* pages : {"0", "-3", "x", "2x", "99999999999"})
        EXPECT_EQ(run_proof_command({dir, "-o", out, "--max-pages", pages}), 2) << pages;
    EXPECT_EQ(run_proof_command({dir, "-o", out, "--script", "000_0002.txt", "--max-pages", "1", "--verbose"}), 0);
    for (const char* k : {"0", "4", "x"}) EXPECT_EQ(run_proof_command({dir, "-o", out, "--render-scale", k}), 2) << k;
    // At a render scale the pages are what a reader sees at that size: twice as wide.
    EXPECT_EQ(run_proof_command({dir, "-o", out + "2", "--script", "000_0002.txt", "--render-scale=2"}), 0);
    std::ifstream png(out + "2/000_0002-p001.png", std::ios::binary);
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ(header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19], 1600);  // IHDR width
    EXPECT_EQ(run_proof_command({"--bogus"}), 2);
}

}  // namespace
