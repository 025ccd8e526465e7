// dispatch.cpp — reading a command out of its cells and handing it to the
// handler of its type code; the composition of the scene after a new picture.
#include "commands/dispatch.h"

#include <cstring>

#include "app/layers.h"
#include "app/program_texts.h"
#include "app/reports.h"
#include "commands/effects.h"
#include "commands/jump.h"
#include "commands/pictures.h"
#include "commands/sound.h"
#include "platform/kit.h"
#include "text/script.h"

int frame_visible = 1, dim_flag = 1;
char bg_path[32] = " ";

namespace {

enum class Group { picture, sound, jump };

struct TypeRow {
    const char* code;
    const char* extension;
    Group group;
};

// Compared in this order, byte for byte; the first match wins.
constexpr TypeRow type_table[] = {
    {"jpg", "jpg", Group::picture}, {"jp1", "jpg", Group::picture},
    {"jp2", "jpg", Group::picture}, {"jp3", "jpg", Group::picture},
    {"wav", "wav", Group::sound},   {"wa2", "wav", Group::sound},
    {"wa3", "wav", Group::sound},   {"wa4", "wav", Group::sound},
    {"mp3", "mp3", Group::sound},   {"mp2", "mp3", Group::sound},
    {"txt", "txt", Group::jump},
};

struct BuiltIn {
    const char* name;  // all eight bytes are compared
    void (*run)();
};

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

// Only the first byte of each cell counts; the second byte of a double-byte
// cell is ignored.
CommandText read_command_cells(int bracket) {
    CommandText command{};
    for (int i = 0; i < 8; ++i) command.name[i] = char(script_cell(bracket + 1 + i).lead);
    for (int i = 0; i < 3; ++i) command.type[i] = char(script_cell(bracket + 10 + i).lead);
    return command;
}

}  // namespace

bool command_names_file(const char (&name)[9]) {
    if (std::memchr(name, 0, 8) != nullptr) return false;
    // A ".." step before a separator climbs out of data/. The last step always
    // gets "." and the extension appended, so it is an ordinary file name.
    int step_start = 0;
    for (int i = 0; i < 8; ++i) {
        if (name[i] != '/' && name[i] != '\\') continue;
        if (i - step_start == 2 && name[step_start] == '.' && name[step_start + 1] == '.') return false;
        step_start = i + 1;
    }
    return true;
}

bool file_exists(const char* path) {
    int handle = kit_file_open(path);
    if (handle == 0 || handle == -1) return false;
    kit_file_close(handle);
    return true;
}

void report_missing(const char* what, const char* path) {
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_draw_text(0, 30, kit_color(255, 255, 255), text_file_missing, what);
    report_missing_file(path);
}

bool read_command_at(int bracket, CommandText& command) {
    // The cells read are the eight of the name and the three of the type; a
    // command cut off by the end of the script is ignored, like an unknown type.
    if (bracket < 1 || static_cast<long long>(bracket) + 12 > script_end) return false;
    command = read_command_cells(bracket);
    return true;
}

void run_command() {
    CommandText command;
    if (read_command_at(script_pos, command)) run_command_text(command);
}

CommandPlan plan_command(const CommandText& command) {
    CommandPlan plan;
    if (std::memcmp(command.type, "com", 3) == 0) {
        for (const BuiltIn& op : built_ins) {
            if (std::memcmp(command.name, op.name, 8) != 0) continue;
            plan.kind = CommandPlan::Kind::built_in;
            plan.built_in = op.run;
            break;
        }
        return plan;
    }
    for (const TypeRow& row : type_table) {
        if (std::memcmp(command.type, row.code, 3) != 0) continue;
        std::memcpy(plan.path, "data/", 5);
        std::memcpy(plan.path + 5, command.name, 8);
        plan.path[13] = '.';
        std::memcpy(plan.path + 14, row.extension, 4);  // with its terminator
        plan.type = row.code;
        plan.inside_data = command_names_file(command.name);
        switch (row.group) {
            case Group::picture: plan.kind = CommandPlan::Kind::picture; break;
            case Group::sound: plan.kind = CommandPlan::Kind::sound; break;
            case Group::jump: plan.kind = CommandPlan::Kind::jump; break;
        }
        break;
    }
    return plan;
}

void run_command_text(const CommandText& command) {
    const CommandPlan plan = plan_command(command);
    switch (plan.kind) {
        case CommandPlan::Kind::ignored: break;
        case CommandPlan::Kind::built_in: plan.built_in(); break;
        case CommandPlan::Kind::picture:
            run_picture_command(plan.type, plan.path, plan.inside_data && file_exists(plan.path));
            break;
        case CommandPlan::Kind::sound:
            run_sound_command(plan.type, command.name, plan.path, plan.inside_data && file_exists(plan.path));
            break;
        case CommandPlan::Kind::jump:
            if (plan.inside_data)
                jump_to_script(plan.path);
            else
                report_open_failure(plan.path);
            break;
    }
}

void compose_scene() {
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
    if (dim_flag == 1) fade_in_scene();
}

void reset_dispatch_state() {
    frame_visible = 1;
    dim_flag = 1;
    std::strcpy(bg_path, " ");
}
