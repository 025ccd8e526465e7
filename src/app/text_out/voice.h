// voice.h — speaking the page's text through an external command, as screen
// readers do: the text goes to the command's standard input (never through a
// shell or on its command line), the command runs in a process group of its
// own, and stopping it sends SIGTERM to the group, then SIGKILL to a group
// still there a moment later. Nothing here blocks the reader: input is
// written without blocking, and the pump looks after the child.
#pragma once

#include <string>
#include <vector>

extern bool voice_on;  // V toggles; --voice starts with it on

// Turns speaking on or off (off stops the speech). The first time it is
// turned on the command is settled: --voice-command, else
// VELMORA_VOICE_COMMAND, else the default; when there is none, one line on
// stderr and the title say so.
void set_voice_on(bool on);
// What the title adds: "" when off, " - VOICE", or " - VOICE (no speech command)".
const char* voice_title_part();

// Stops any speech and speaks text (nothing for an empty text or when off).
void voice_speak(const std::string& utf8);
// Stops the speech at once; the music comes back up.
void voice_stop();
// A speech is going on: started and neither ended nor stopped.
bool voice_speaking();
// At every pump: writes what the command has not taken yet, notices its end,
// kills a stopped group that outlived its grace.
void voice_pump();
// On the way out: stops everything and reaps the children (a fraction of a second at most).
void voice_shutdown();
void reset_voice_state();

// The words of the command in force, for tests; empty when there is none.
const std::vector<std::string>& voice_command_words();
