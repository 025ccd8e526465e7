// dispatch.cpp — reading a command out of its cells and handing it to the
// handler of its type code; the composition of the scene after a new picture.
#include "commands/dispatch.h"

#include <cstring>
#include <iterator>

#include "app/layers.h"
#include "app/program_texts.h"
#include "app/reports.h"
#include "commands/data_paths.h"
#include "commands/effects.h"
#include "commands/jump.h"
#include "commands/pictures.h"
#include "commands/sound.h"
#include "platform/kit.h"
#include "text/script.h"

// Turns the cells of a bracketed command into a name and a type, looks these up in two fixed
// tables, and runs the handler that matches. Parsing has no side effects and yields a
// self-contained record, which is then run, either from the script position or from a text given
// directly. Some built-ins only set the two flags here, which take effect when the scene is next
// composed: the background first, then the frame over it.
int frame_visible = 1, dim_flag = 1;
// A single space stands for no picture, the same form check_path_from_file takes as blank.
char bg_path[32] = " ";
void (*command_observer)(const CommandInfo&, int, bool) = nullptr;

namespace {

struct TypeRow {
    const char* code;
    const char* extension;
    CommandKind kind;
};

// Compared in this order, byte for byte; the first match wins.
constexpr TypeRow type_table[] = {
    {"jpg", "jpg", CommandKind::picture}, {"jp1", "jpg", CommandKind::picture},
    {"jp2", "jpg", CommandKind::picture}, {"jp3", "jpg", CommandKind::picture},
    {"wav", "wav", CommandKind::sound},   {"wa2", "wav", CommandKind::sound},
    {"wa3", "wav", CommandKind::sound},   {"wa4", "wav", CommandKind::sound},
    {"mp3", "mp3", CommandKind::sound},   {"mp2", "mp3", CommandKind::sound},
    {"txt", "txt", CommandKind::jump},
};

struct BuiltIn {
    const char* name;  // all eight bytes are compared
    void (*run)();
};

// A name must be exactly eight characters, because the comparison reads eight bytes whatever its
// length. The row's position is what CommandInfo keeps in built_in.
constexpr BuiltIn built_ins[] = {
    {"txtwrite", text_halo},
    {"frame_on", [] { frame_visible = 1; }},
    {"frame_of", [] { frame_visible = 0; }},
    {"fill_blk", fill_black_wipe},
    {"curtain1", curtain_from_right},
    {"white_01", [] { fade_through_colour(FadeThrough::white_01); }},
    {"white_02", [] { fade_through_colour(FadeThrough::white_02); }},
    {"bright_d", [] { dim_flag = 1; }},
    {"bright_u", [] { dim_flag = 0; }},
    {"black_01", [] { fade_through_colour(FadeThrough::black_01); }},
    {"black_02", [] { fade_through_colour(FadeThrough::black_02); }},
    {"bgm_stop", bgm_stop},
    {"bgm_fade", bgm_fade},
    {"sou_stop", sou_stop},
    {"sou_fade", sou_fade},
};

}  // namespace

CommandText read_command_cells(const ScriptCell* bracket) {
    // Only the first byte of each cell counts; the second byte of a
    // double-byte cell is ignored.
    CommandText command{};
    // With the bracket at cell 0, the name is cells 1 to 8 and the type cells 10 to 12; cell 9,
    // the separator, is skipped unchecked. The zeroed struct supplies both terminators.
    for (int i = 0; i < 8; ++i) command.name[i] = char(bracket[1 + i].lead);
    for (int i = 0; i < 3; ++i) command.type[i] = char(bracket[10 + i].lead);
    return command;
}

CommandInfo parse_command(const CommandText& text) {
    CommandInfo info{};
    info.text = text;
    info.built_in = -1;
    // "com" is settled before the type table, which has no row for it; the kind stays
    // unknown_built_in unless a name matches.
    if (std::memcmp(text.type, "com", 3) == 0) {
        info.kind = CommandKind::unknown_built_in;
        for (int i = 0; i < built_in_count(); ++i) {
            if (std::memcmp(text.name, built_ins[i].name, 8) != 0) continue;
            info.kind = CommandKind::built_in;
            info.built_in = i;
            break;
        }
        return info;
    }
    info.kind = CommandKind::unknown_type;
    for (const TypeRow& row : type_table) {
        if (std::memcmp(text.type, row.code, 3) != 0) continue;
        info.kind = row.kind;
        // Name "scene_01" with type "jp2" gives "data/scene_01.jpg": 5 + 8 + 1 + 4 bytes, 18 of
        // the 32 with the terminator. The path is filled in even when the name is not allowed, so
        // path_allowed must be checked before opening it.
        std::memcpy(info.path, "data/", 5);
        std::memcpy(info.path + 5, text.name, 8);
        info.path[13] = '.';
        std::memcpy(info.path + 14, row.extension, 4);  // with its terminator
        info.path_allowed = command_names_file(text.name);
        break;
    }
    return info;
}

// One more than the table, for "com", which is listed last although it is compared first.
int command_type_count() { return int(std::size(type_table)) + 1; }
const char* command_type_code(int index) {
    if (index == int(std::size(type_table))) return "com";
    return index >= 0 && index < int(std::size(type_table)) ? type_table[index].code : "";
}
int built_in_count() { return int(std::size(built_ins)); }
const char* built_in_name(int index) { return index >= 0 && index < built_in_count() ? built_ins[index].name : ""; }

bool command_names_file(const char (&name)[9]) {
    // A zero byte would end the path early, so the file opened would not be the one the eight
    // bytes spell.
    if (std::memchr(name, 0, 8) != nullptr) return false;
    // The extension is not needed: it only lengthens the last step, which can
    // then never be "..".
    char path[16];
    // 5 + 8 + 3 bytes fill the 16 exactly, the last being the terminator of ".x".
    std::memcpy(path, "data/", 5);
    std::memcpy(path + 5, name, 8);
    std::memcpy(path + 13, ".x", 3);
    return path_within_data(path);
}

bool file_exists(const char* path) {
    int handle = kit_file_open(path);
    // Both 0 and -1 count as a failed open, and neither is closed.
    if (handle == 0 || handle == -1) return false;
    kit_file_close(handle);
    return true;
}

void report_missing(const char* what, const char* path) {
    // The back buffer stays the draw target afterwards; a caller that draws elsewhere has to set
    // its own.
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_text(0, 30, kit_color(255, 255, 255), text_file_missing, what);
    report_missing_file(path);
}

namespace {

void run_parsed_command(const CommandInfo& command) {
    const char* path = command.path;
    switch (command.kind) {
        case CommandKind::built_in: built_ins[command.built_in].run(); break;
        case CommandKind::picture:
            // The && keeps a path that is not allowed from even being opened. The handler still
            // runs, with false, just as for a missing file.
            run_picture_command(command.text.type, path, command.path_allowed && file_exists(path));
            break;
        case CommandKind::sound:
            run_sound_command(command.text.type, command.text.name, path, command.path_allowed && file_exists(path));
            break;
        case CommandKind::jump:
            // No existence test here: an allowed path goes straight to the jump, and one not
            // allowed is only reported.
            if (command.path_allowed)
                jump_to_script(path);
            else
                report_open_failure(path);
            break;
        case CommandKind::unknown_type:
        case CommandKind::unknown_built_in: break;  // ignored, without a message
    }
}

}  // namespace

void run_command() {
    // The cells read are the eight of the name and the three of the type; a
    // command cut off by the end of the script is ignored, like an unknown type.
    if (script_pos < 1 || static_cast<long long>(script_pos) + 12 > script_end) return;
    // The position and the command are copied before the handler runs, so the second observer call
    // reports the same values even if the handler moves script_pos or replaces the script.
    const int bracket = script_pos;
    const CommandInfo command = parse_command(read_command_cells(&script_cells[bracket]));
    if (command_observer) command_observer(command, bracket, false);
    run_parsed_command(command);
    if (command_observer) command_observer(command, bracket, true);
}

void run_command_text(const CommandText& command) { run_parsed_command(parse_command(command)); }

void compose_scene() {
    // The level dims the background alone; brightness goes back to 255 before the frame is drawn,
    // and again at the end in case the frame is hidden.
    const int level = dim_flag == 1 ? 150 : 255;
    kit_set_draw_brightness(level, level, level);
    kit_set_draw_target(scene_layer);
    kit_set_blend(KIT_BLEND_ALPHA, 255);
    kit_draw_image(0, 0, bg_layer, 0);
    if (frame_visible == 1) {
        kit_set_draw_brightness(255, 255, 255);
        kit_set_draw_target(scene_layer);
        kit_set_blend(KIT_BLEND_ALPHA, 255);
        kit_draw_image(0, 0, frame_layer, 1);
    }
    kit_set_draw_brightness(255, 255, 255);
    // Comes last, once scene_layer is complete and the brightness is restored.
    if (dim_flag == 1) fade_in_scene();
}

void reset_dispatch_state() {
    frame_visible = 1;
    dim_flag = 1;
    std::strcpy(bg_path, " ");
    // The observer is dropped too, so a tool that watches commands must set it again after a
    // reset.
    command_observer = nullptr;
}
