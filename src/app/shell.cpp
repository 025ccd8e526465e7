// shell.cpp — the program's frame: start-up, the main loop and the one way out.
#include "app/shell.h"

#include "app/layers.h"
#include "app/program_texts.h"
#include "app/startup_error.h"
#include "app/text_out/text_out.h"
#include "commands/dispatch.h"
#include "platform/kit.h"
#include "system/save_files.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/read_record.h"
#include "text/script.h"

bool startup_script_opened = true;
bool keep_reader_state = true;

namespace {

// The status of a run whose game never started (no first script): a script
// that started the player can tell it from a reader's ordinary close.
constexpr int status_game_not_started = 1;

int end_status() { return startup_script_opened ? 0 : status_game_not_started; }

// Steps 1 to 6: how the window is to be, told to the kit before it starts.
void configure_window() {
    kit_set_graphics_mode(800, 600, 32, 60);
    kit_set_windowed(1);
    kit_set_wait_vsync(1);
    kit_set_run_always(1);
    kit_set_window_title("Velmora");
    kit_set_close_disabled(1);  // the close button only raises the close request
}

}  // namespace

int start_up() {
    configure_window();
    if (kit_init() != 0) return -1;
    kit_set_color_key(0, 255, 0);
    kit_set_default_font_face(text_font_face);
    kit_set_default_font_thickness(5);
    frame_visible = 1;
    dim_flag = 1;
    kit_set_premultiplied_glyphs(1);
    create_fonts();
    make_layers();
    restart_flag = 0;
    reset_page_history();
    // A save cut short by a kill or a crash in an earlier run is finished or
    // undone before anything else touches the slots.
    if (keep_reader_state) settle_slots();
    startup_script_opened = load_startup_script();
    text_out_start();
    return 0;
}

int main_loop() {
    if (start_up() != 0) return -1;
    if (!startup_script_opened) show_startup_error();
    page_loop();  // returns only when the window is gone, the kit ended
    text_out_end();
    return end_status();
}

void end_program() {
    read_record_flush();  // what was read this last second is kept too
    text_out_end();       // no speech outlives the program
    kit_end();
    kit_exit(end_status());
}
