// text_out.h — where the page's text goes besides the screen: at every wait
// for the reader (a ▲ and a full page) the text set since the previous wait
// goes, once, to the outputs the command line asked for (clipboard, stdout,
// WebSocket) and to the voice when speaking is on. Ctrl+C copies the page
// (at a wait) or the history's page to the clipboard whatever was asked, and
// V turns speaking on and off. With none of it asked for and no key pressed,
// nothing here acts: every frame and wait stays as it was.
#pragma once

#include <string>

// Opens what the options ask for (after kit_init): the WebSocket server and
// speaking from the start.
void text_out_start();
// On the way out: stops the speech, closes the server.
void text_out_end();
// At every pump: the server and the speaking child. It asks nothing of the
// kit, so a loop that only pumps pumps as it did.
void text_out_pump();
// Where the program reads the reader's input anyway (every pass of a wait and
// of the history): V and Ctrl+C, each acting once a press.
void text_out_look_at_keys();

// A wait for the reader begins (its frame is on the screen): the new text
// goes to the outputs. wait_settled comes once the wait does not pass at once
// (a skip), and starts the speech; wait_ended stops it.
void text_out_at_wait();
void text_out_wait_settled();
void text_out_wait_ended();
// The auto wait's rest starts only when the speech has ended.
bool text_out_speaking();

// Where Ctrl+C copies from: the page being read at a wait, the history's page
// while the history is open, nothing otherwise.
enum class CopyScope { none, reading, history };
extern CopyScope copy_scope;
class CopyScopeGuard {
public:
    explicit CopyScopeGuard(CopyScope scope) : saved_(copy_scope) { copy_scope = scope; }
    ~CopyScopeGuard() { copy_scope = saved_; }
    CopyScopeGuard(const CopyScopeGuard&) = delete;
    CopyScopeGuard& operator=(const CopyScopeGuard&) = delete;

private:
    CopyScope saved_;
};

// The text Ctrl+C would copy now ("" when nothing).
std::string text_to_copy();

// Where the text already handed on ends: the next wait hands on what follows.
extern int text_seen_from;
extern int text_seen_layout;  // page_layouts when it was set

void reset_text_out_state();
