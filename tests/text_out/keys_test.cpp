// The keys: Ctrl+C copies the page being read at a wait and the history's
// page in the history, without any output asked for; V at a wait turns
// speaking on and off, and the title says so.
#include <string>

#include "app/text_out/text_out.h"
#include "app/text_out/voice.h"
#include "harness/scripted_reading.h"
#include "harness/shift_jis.h"
#include "harness/terminal_lines.h"
#include "text/text_fixture.h"

namespace {

ScriptedReading& ctrl_c(ScriptedReading& reader) {
    reader.hold_key(KIT_KEY_LCONTROL, true);
    reader.add(ReaderAction::input(ReaderAction::When::now, -1, -1, -1, {{KIT_KEY_C, true}}));
    reader.add(ReaderAction::input(ReaderAction::When::now, -1, -1, -1, {{KIT_KEY_C, false}, {KIT_KEY_LCONTROL, false}}));
    return reader;
}

TEST(TextKeys, CtrlCCopiesThePageAtAWaitAndTheHistorysPage) {
    TextScenario scene;
    scene.copy_from_source("game/data/history.jpg", "data/history.jpg");
    scene.start(sjis("あい" + repeat("\r\n", 16) + "うえ▲お■"));
    ScriptedReading reader(400);
    reader.key_press(KIT_KEY_RETURN);  // page 1 read; page 2 waits at its ▲
    ctrl_c(reader);
    std::string at_wait;
    reader.look([&] { at_wait = headless_clipboard(); });
    reader.wheel(1);  // the history, on page 2
    // One page back with the history's button: page 1.
    reader.click(390, 570);
    ctrl_c(reader);
    reader.record([] { page_loop(); });
    EXPECT_EQ(at_wait, "うえ");
    EXPECT_EQ(headless_clipboard(), "あい");
    EXPECT_EQ(headless_clipboard_sets(), 2) << "nothing else touched the clipboard";
}

TEST(TextKeys, VTurnsSpeakingOnAndOffAtAWait) {
    TextScenario scene;
    TerminalLines lines;  // no speech command is found in an empty PATH
    scene.start(sjis("あ▲い▲う■"));
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", scene.dir().c_str(), 1);
    unsetenv("VELMORA_VOICE_COMMAND");
    std::string title_on;
    ScriptedReading reader(400);
    reader.key_press(KIT_KEY_V);
    reader.look([&] { title_on = headless_window_title(); });
    reader.key_press(KIT_KEY_V);
    reader.record([] { page_loop(); });
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(title_on, "Velmora - VOICE (no speech command)");
    EXPECT_EQ(headless_window_title(), "Velmora");
    EXPECT_FALSE(voice_on);
    EXPECT_EQ(script_pos, 2) << "V moves nothing on";
}

}  // namespace
