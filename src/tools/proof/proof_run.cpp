// proof_run.cpp — plays the game on the real engine and the headless kit:
// every wait advances at once, and the screen is written out each time a
// page waits for the reader.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "app/options.h"
#include "app/shell.h"
#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "text/page_loop.h"
#include "text/script.h"
#include "text/waits.h"
#include "tools/common/script_walk.h"
#include "tools/proof/command_words.h"
#include "tools/proof/frame_movie.h"
#include "tools/proof/pictures.h"
#include "tools/proof/proof.h"

namespace {

// A runaway game (or engine) ends the play here; the whole demo takes well
// under a million pumps.
constexpr int64_t pump_limit = 200'000'000;

// Thrown by an observer to end the play.
struct ProofStop {};

struct Run {
    ProofOptions options;
    ProofResult result;
    std::set<std::string> played;            // scripts begun, as normal paths
    std::map<std::string, int> page_counts;  // pages written per script
    std::string script;                      // the script now loaded
    std::vector<TextPos> positions;          // where each of its cells stands
    ProofPage page;                          // the page being set
    int page_flips = 0;                      // counters when it began
    int64_t page_waited = 0;
    std::string capture_script;              // where the last page waited
    int capture_pos = -1;
    std::unique_ptr<FrameMovie> movie;       // frames of the command now running
    int movie_start_ms = 0;
};

Run* run = nullptr;  // the one play in progress, for the observers

std::string script_stem(const std::string& path) {
    std::string stem = path;
    if (stem.rfind("data/", 0) == 0) stem.erase(0, 5);
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0) stem.resize(stem.size() - 4);
    for (char& c : stem)
        if (c == '/' || c == '\\') c = '_';
    return stem;
}

// Line and column of every cell of the script just loaded.
void begin_script(const std::string& path) {
    run->script = path;
    run->played.insert(normal_path(path));
    run->positions.assign(size_t(script_end) + 2, TextPos{});
    TextPos at;
    for (int i = 1; i <= script_end; ++i) {
        run->positions[size_t(i)] = at;
        if (ends_line(script_cells[i])) {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    run->positions[size_t(script_end) + 1] = at;
}

TextPos position_of(int pos) {
    if (pos < 1 || size_t(pos) >= run->positions.size()) return run->positions.back();
    return run->positions[size_t(pos)];
}

void begin_page(int pos) {
    run->page = ProofPage{};
    run->page.first_script = run->script;
    run->page.first_at = position_of(pos);
    run->page_flips = headless_flip_count();
    run->page_waited = headless_waited_ms();
}

void problem(const std::string& what) { run->result.problems.push_back(what); }

// One line on stderr, written over as the pages come, cleared at the end.
void show_progress() {
    if (!run->options.progress) return;
    std::fprintf(stderr, "\rvelmora-proof: page %zu, %s\033[K", run->result.pages.size(),
                 display_bytes(run->script).c_str());
    std::fflush(stderr);
}

void clear_progress() {
    if (!run->options.progress) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

// Writes the screen as the page's picture and files the page.
void finish_page() {
    // A page past the limit: the story goes on (or loops) beyond what was asked.
    if (run->result.pages.size() >= size_t(run->options.max_pages)) {
        problem("stopped after " + std::to_string(run->options.max_pages) +
                " pages (--max-pages): the proof is not whole");
        throw ProofStop{};
    }
    ProofPage& page = run->page;
    page.script = run->script;
    page.number = ++run->page_counts[run->script];
    page.picture = page_picture_name(page.script, page.number);
    page.presents = headless_flip_count() - run->page_flips;
    page.waited_ms = headless_waited_ms() - run->page_waited;
    const std::string path = run->options.out_dir + "/" + page.picture;
    if (!write_png(path, scaled(screen_picture(), run->options.scale))) {
        problem("cannot write " + path);
        throw ProofStop{};
    }
    run->result.pages.push_back(page);
    show_progress();
}

std::string cells_text(int pos, int count) {
    std::string text;
    for (int i = pos; i < pos + count && i <= script_end; ++i) text += display_cell(script_cells[i]);
    return text;
}

void add_event(int pos, std::string text, std::string meaning) {
    ProofEvent e;
    e.script = run->script;
    e.at = position_of(pos);
    e.text = std::move(text);
    e.meaning = std::move(meaning);
    run->page.events.push_back(std::move(e));
}

// ---------------------------------------------------------------- observers

void on_reader_wait(ReaderWait wait) {
    const ScriptCell& here = script_cell(script_pos);
    if (wait == ReaderWait::click) {
        add_event(script_pos, display_cell(here), "waits for a click");
        return;
    }
    // A ▲ right after a full page waits a second time on the same screen.
    if (run->capture_script == run->script && run->capture_pos == script_pos) {
        add_event(script_pos, display_cell(here), "waits for a second click after the full page");
        return;
    }
    finish_page();
    run->capture_script = run->script;
    run->capture_pos = script_pos;
    if (is_end_mark(here)) throw ProofStop{};  // every later page is empty
    begin_page(script_pos);
}

void on_command(const CommandInfo& command, int bracket, bool finished) {
    if (!finished) {
        add_event(bracket, cells_text(bracket, command_width), command_meaning(command));
        ProofEvent& event = run->page.events.back();
        const bool names_file = command.kind == CommandKind::picture || command.kind == CommandKind::sound ||
                                command.kind == CommandKind::jump;
        event.missing = names_file && !(command.path_allowed && file_exists(command.path));
        if (jump_opens(command) && (!run->options.script.empty() || run->played.count(normal_path(command.path)))) {
            // The proof ends here: with one script asked for, or at a script
            // already played (the story loops).
            run->page.notes.push_back("the text goes on in " + display_bytes(command.path) +
                                      (run->options.script.empty() ? ", which is proofed above" : ""));
            finish_page();
            throw ProofStop{};
        }
        if (run->options.frames && is_transition(command)) {
            run->movie = std::make_unique<FrameMovie>();
            run->movie_start_ms = headless_clock();
            run->movie->add(scaled(screen_picture(), run->options.scale), 0);
        }
        return;
    }
    if (run->movie) {
        ProofEvent& event = run->page.events.back();
        const std::string name = script_stem(run->script) + "-l" + std::to_string(event.at.line) + "c" +
                                 std::to_string(event.at.column) + ".webp";
        if (run->movie->finish(run->options.out_dir + "/" + name, headless_clock() - run->movie_start_ms))
            event.movie = name;
        run->movie.reset();
    }
    if (command.kind == CommandKind::jump && restart_flag == 1) {
        // A jump at a page boundary, or before anything was set, begins the
        // page in the new script; one in the middle leaves the page begun
        // where it was.
        const bool page_untouched = column_x < 80 || (column_x == 740 && row_y == 30);
        begin_script(script_path);
        if (page_untouched) {
            run->page.first_script = run->script;
            run->page.first_at = TextPos{};
        }
    }
}

void on_flip() {
    if (run && run->movie)
        run->movie->add(scaled(screen_picture(), run->options.scale), headless_clock() - run->movie_start_ms);
}

// Every wait for the reader ends at once: Return goes down and up on
// alternate pumps. It moves nothing else on (the characters' fade looks at
// the left button and left Shift only), so every page is set exactly as at
// the normal text speed.
bool return_held = false;

void press_and_release() {
    return_held = !return_held;
    headless_set_key(KIT_KEY_RETURN, return_held);
}

// Puts the engine's observers and the kit's hooks back as they were, however
// the play ends.
struct Hooks {
    Hooks() {
        headless_reset();
        engine_reset();
        if (run->options.jlreq) app_options.typesetting = Typesetting::jlreq;
        headless_set_pump_limit(pump_limit);
        kit_set_verbose(run->options.verbose ? 1 : 0);
        kit_set_render_scale(run->options.render_scale);
        return_held = false;
        headless_set_pump_hook(press_and_release);
        headless_set_flip_hook(on_flip);
        command_observer = on_command;
        reader_wait_observer = on_reader_wait;
        keep_reader_state = false;
    }
    ~Hooks() {
        keep_reader_state = true;
        command_observer = nullptr;
        reader_wait_observer = nullptr;
        headless_set_pump_hook({});
        headless_set_flip_hook({});
        kit_end();
        headless_reset();
    }
};

void play() {
    if (start_up() != 0) {
        problem("the kit cannot start");
        return;
    }
    if (run->options.script.empty()) {
        if (!file_exists(first_script_path)) {
            problem(std::string(first_script_path) + " cannot be opened");
            return;
        }
        begin_script(first_script_path);
    } else {
        if (!load_jump_script(run->options.script.c_str())) {
            problem(run->options.script + " cannot be opened");
            return;
        }
        begin_script(run->options.script);
    }
    begin_page(1);
    page_loop();
}

}  // namespace

std::string page_picture_name(const std::string& script, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return script_stem(script) + "-p" + digits + ".png";
}

ProofResult run_proof(const ProofOptions& options) {
    Run state;
    state.options = options;
    run = &state;
    std::error_code ec;
    std::filesystem::create_directories(options.out_dir, ec);
    if (!std::filesystem::is_directory(options.out_dir, ec)) {
        problem("cannot make the folder " + options.out_dir);
    } else {
        Hooks hooks;
        try {
            play();
        } catch (const ProofStop&) {
        } catch (const HeadlessExit& e) {
            problem(e.status == -99 ? "the play did not come to an end" : "the player ended the play");
        }
        clear_progress();
    }
    run = nullptr;
    return std::move(state.result);
}
