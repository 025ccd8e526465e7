// proof.h — the proof sheet: every page of a game as the reader sees it when
// the page waits for them, played by the real engine on the headless kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/script_text.h"

struct ProofOptions {
    std::string out_dir = "proof";  // pictures and index.html; made when missing
    std::string script;             // e.g. "data/000_0002.txt": that script alone; empty: the story
    double scale = 1.0;             // size of the pictures, above 0 and at most 1
    bool frames = false;            // also each transition's frames as an animated WebP
    int max_pages = 10000;          // the play stops after this many pages (a story that never ends)
    bool progress = false;          // a line on stderr counting the pages as they are written
    bool verbose = false;           // the picture and sound libraries may print their own messages
    bool jlreq = false;             // the pages set by the Japanese typesetting rules
    int render_scale = 1;           // the frame drawn at 1..3 x 800 x 600, as on a larger display
};

// Something that happened while a page was set: a command run, or a wait
// inside the page.
struct ProofEvent {
    std::string script;    // where it stands
    TextPos at;
    std::string text;      // the command's 14 cells, or the mark
    std::string meaning;   // what the player does with it
    std::string movie;     // its frames (file name in the output folder), or ""
    bool missing = false;  // it names a file the player cannot open
};

struct ProofPage {
    std::string script;        // where the page waits for the reader
    int number = 0;            // within that script, from 1
    std::string first_script;  // where the page begins (another one when a jump came in the middle)
    TextPos first_at;
    std::string picture;       // file name in the output folder, e.g. "000_0001-p003.png"
    std::vector<ProofEvent> events;
    std::vector<std::string> notes;
    int presents = 0;        // frames presented from the reader's click before it until it waits
    int64_t waited_ms = 0;   // the timed waits in that span (pauses, transitions, sounds)
    // Its time at the player's normal text speed on a 60 Hz display.
    double seconds() const { return presents / 60.0 + double(waited_ms) / 1000.0; }
};

struct ProofResult {
    std::vector<ProofPage> pages;        // in reading order
    std::vector<std::string> problems;   // what kept the proof from being whole
};

// Plays the game in the current folder from data/000_0001.txt (following its
// jumps), or options.script alone, writing a PNG for every page. Runs the
// headless kit itself and ends it again. The game folder and the reader's
// own folder are only read: no read record is kept and no slot is touched.
ProofResult run_proof(const ProofOptions& options);
// OUT_DIR/index.html: every page in reading order, with its script, where it
// begins, what ran on it and its time; missing files listed at the top.
bool write_contact_sheet(const ProofResult& result, const ProofOptions& options, const std::string& game_name);
// The picture file name for a page: "000_0001-p003.png" for page 3 of
// data/000_0001.txt.
std::string page_picture_name(const std::string& script, int number);

// The command line of velmora-proof (its main): [GAME_DIR] [-o OUT_DIR]
// [--script FILE] [--scale F] [--frames] [--max-pages N] [--typesetting MODE]
// [--verbose]. 0 when
// every page was written, 1 when the proof is not whole, 2 for a usage
// problem.
int proof_command(int argc, char** argv);
