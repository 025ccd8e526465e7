// Puts every engine global back to its start value.
#include "app/layers.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/text_out/text_out.h"
#include "commands/dispatch.h"
#include "commands/sound.h"
#include "system/history.h"
#include "system/key_focus.h"
#include "system/load_screen.h"
#include "system/menu.h"
#include "system/save_files.h"
#include "text/glyph.h"
#include "text/page_loop.h"
#include "text/read_record.h"
#include "text/reader_modes.h"
#include "text/script.h"

// Hands the work to one reset function per module and sets two flags directly. The fuzz harnesses
// call it after headless_reset and before start_up; between inputs fuzz_reading_reset repeats only
// some of these resets, so fonts and layers survive.
void engine_reset() {
    reset_app_options();
    // Both flags start as true, so zeroing them would not restore the start state.
    startup_script_opened = true;
    keep_reader_state = true;
    reset_layers_state();
    reset_script_state();
    reset_page_loop_state();
    reset_glyph_state();
    reset_dispatch_state();
    reset_sound_state();
    reset_menu_state();
    reset_save_files_state();
    reset_load_state();
    reset_history_state();
    reset_read_record_state();
    reset_reader_modes_state();
    reset_text_out_state();
    reset_settings_state();
    reset_key_focus_state();
}
