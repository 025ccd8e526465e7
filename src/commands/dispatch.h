// dispatch.h — the bracketed 14-cell commands and the scene composition.
#pragma once

#include "text/script.h"

extern int frame_visible;  // 1: the message frame is composed into scene_layer
extern int dim_flag;       // 1: the background is composed at brightness 150
extern char bg_path[32];   // the current background picture

// A command as read out of its cells: the eight name bytes and the three
// type bytes, each zero-terminated for printing (the name itself may hold a
// zero byte; command_names_file tells whether it can name a file).
struct CommandText {
    char name[9];
    char type[4];
};

constexpr int command_width = 14;  // cells: "[", eight of the name, the separator, three of the type, the closing cell

// What a type code asks for.
enum class CommandKind {
    picture,           // "jpg", "jp1", "jp2", "jp3"
    sound,             // "wav", "wa2", "wa3", "wa4", "mp3", "mp2"
    jump,              // "txt"
    built_in,          // "com" with one of the fifteen names
    unknown_type,      // no row of the type table: ignored
    unknown_built_in,  // "com" with a name of no built-in: ignored
};

// A command read and looked up, before anything runs.
struct CommandInfo {
    CommandText text;
    CommandKind kind;
    int built_in;      // index of the built-in for CommandKind::built_in, else -1
    bool path_allowed; // the name passes command_names_file (kinds that name a file)
    char path[32];     // "data/" + name + "." + extension for the kinds that name a file, else ""
};

// The command whose "[" is cells[0]: the first byte of cells 1 to 8 and 10
// to 12. The caller makes sure all 14 cells can be read.
CommandText read_command_cells(const ScriptCell* bracket);
// Looks the command up in the type table and the built-ins, in the order
// the player compares them; builds the path of a file it names.
CommandInfo parse_command(const CommandText& text);
// The type codes and the built-in names, in the order they are compared.
int command_type_count();
const char* command_type_code(int index);
int built_in_count();
const char* built_in_name(int index);

// The command whose "[" is at script_pos. A command whose name and type cells
// do not all lie inside the loaded script is ignored, like an unknown type.
void run_command();
// The command with this name and type, without reading the script.
void run_command_text(const CommandText& command);
void compose_scene();  // scene_layer from bg_layer and frame_layer
void reset_dispatch_state();

// Told about every command run_command runs, before its handler (finished
// false) and after it (finished true), with the cell of its "[". Tools that
// watch the engine (the proof sheet) set it; null in the player.
extern void (*command_observer)(const CommandInfo& command, int bracket, bool finished);

// True when "data/" + name + "." + extension is a file name inside data/:
// the name holds no zero byte and the path keeps to path_within_data.
bool command_names_file(const char (&name)[9]);
// 1 when the file can be opened for reading (it is closed again at once).
bool file_exists(const char* path);
// "ファイルがありません" + what, at (0, 30) in white on the back buffer, and
// the file's path on the terminal.
void report_missing(const char* what, const char* path);
