// reader_modes.h — the reader's own ways through the text beside the ordinary
// inputs: Ctrl held skips pages already read, A turns auto mode on and off,
// and the text speed from the command line. None of them is in force unless
// the reader uses it, so without them the text runs exactly as it always has.
#pragma once

extern bool auto_mode;          // on: the waits move on by themselves; the side menu ends it
extern int chars_since_wait;    // characters set by draw_glyph since the last wait began
extern bool auto_key_was_held;  // A at the last look, so that one press toggles once

// Either Ctrl or a pad's right trigger, while the window is active.
bool skip_key_held();
// Characters are set without fade and without a present of their own: left
// Shift held, Ctrl held, or the instant text speed.
bool sets_characters_at_once(bool left_shift_held);
// The fast text speed presents every other fade step.
bool fast_text();

void set_auto_mode(bool on);  // the window title says when it is on
// M: the sounds silenced or back; the title says so beside auto mode.
void toggle_mute();
// "Velmora", with " - AUTO" and the voice's part when they are on.
void refresh_window_title();
// True once for each new press of A (a pad's X), which toggles auto mode.
bool take_auto_key_press();
// After a nested screen: A held through it is no new press.
void resync_auto_key();
// How long a wait rests in auto mode before it moves on by itself.
int auto_delay_ms(int chars);

void reset_reader_modes_state();
