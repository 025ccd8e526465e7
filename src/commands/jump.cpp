// jump.cpp — the scenario jump: only the script changes; the picture, the
// sounds, the flags and the screen carry over.
#include "commands/jump.h"

#include "app/program_texts.h"
#include "app/reports.h"
#include "platform/kit.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/script.h"

void report_open_failure(const char* path) {
    kit_draw_text(0, 30, kit_color(255, 255, 255), text_file_open_failed);
    report_script_open_failed(path);
}

void jump_to_script(const char* path) {
    if (!load_jump_script(path)) {
        report_open_failure(path);
        return;
    }
    // The page record counts pages of the new script from its first cell.
    reset_page_history();
    page_count = 1;
    resume_pos = 1;
    restart_flag = 1;
}
