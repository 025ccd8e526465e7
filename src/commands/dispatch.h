// dispatch.h — the bracketed 14-cell commands and the scene composition.
#pragma once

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

// What a command asks for, decided from its text alone: nothing is opened,
// loaded or drawn yet. run_command_text carries it out.
struct CommandPlan {
    enum class Kind { ignored, built_in, picture, sound, jump };
    Kind kind = Kind::ignored;
    void (*built_in)() = nullptr;  // for built_in
    const char* type = "";         // the type code of the table row (picture, sound, jump)
    char path[32] = "";            // "data/" + name + "." + extension (picture, sound, jump)
    bool inside_data = false;      // the path names a file inside data/
};
CommandPlan plan_command(const CommandText& command);
// The command read out of the cells from the "[" at bracket; false when its
// name and type cells do not all lie inside the loaded script.
bool read_command_at(int bracket, CommandText& command);

// The command whose "[" is at script_pos. A command whose name and type cells
// do not all lie inside the loaded script is ignored, like an unknown type.
void run_command();
// The command with this name and type, without reading the script.
void run_command_text(const CommandText& command);
void compose_scene();  // scene_layer from bg_layer and frame_layer
void reset_dispatch_state();

// True when "data/" + name + "." + extension is a file name inside data/:
// the name holds no zero byte and no ".." step climbs out of the folder.
bool command_names_file(const char (&name)[9]);
// 1 when the file can be opened for reading (it is closed again at once).
bool file_exists(const char* path);
// "ファイルがありません" + what, at (0, 30) in white on the back buffer, and
// the file's path on the terminal.
void report_missing(const char* what, const char* path);
