// Speech through a stand-in command that records what it read, when it
// started and when it was told to stop: spoken once per wait, stopped at
// once by an advance, auto mode resting only after it, the music lowered
// while it speaks, and the troubles a command can bring.
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/options.h"
#include "app/text_out/text_out.h"
#include "app/text_out/voice.h"
#include "app/text_out/voice_command.h"
#include "harness/scripted_reading.h"
#include "harness/shift_jis.h"
#include "harness/terminal_lines.h"
#include "text/reader_modes.h"
#include "commands/sound.h"
#include "text/text_fixture.h"

namespace {

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A file that cannot be opened gives an empty string, so asking for the log before the command has
// made it simply means "not yet".
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A stand-in voice command in the scenario's folder. Each run appends
// "start", then what it read (a line), then "term <ns>" when SIGTERM came or
// "end" when it finished by itself after `speak_ms`.
std::string write_fake_voice(Scenario& scene, int speak_ms) {
    const auto path = scene.dir() / "fake-voice";
    // The temporary stream closes at the end of this statement, so the script is whole on disk
    // before anything runs it. $0.log puts the log beside the script. The sleep runs in the
    // background under wait because a shell holds a trap back until a foreground command ends,
    // while wait returns at once on a signal; otherwise the "term" stamp would come only when the
    // sleep was over. The trap exits, so one run logs "term" or "end", not both. 400 ms becomes
    // "sleep 0.400000".
    std::ofstream(path) << "#!/bin/sh\n"
                           "log=\"$0.log\"\n"
                           "trap 'echo \"term $(date +%s%N)\" >> \"$log\"; exit 143' TERM\n"
                           "echo start >> \"$log\"\n"
                           "cat >> \"$log\"\n"
                           "sleep " + std::to_string(speak_ms / 1000.0) + " & wait $!\n"
                           "echo \"end $(date +%s%N)\" >> \"$log\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

std::string fake_log(Scenario& scene) { return slurp(scene.dir() / "fake-voice.log"); }

// Real time passes while the engine spins on its virtual clock: the pump
// hook lets a few milliseconds go by so the child gets the processor.
void breathe() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }

// Callers pass the text with its newline, so a line that is only partly written does not count.
bool log_has(Scenario& scene, const std::string& text) { return fake_log(scene).find(text) != std::string::npos; }

void use_voice(const std::string& command) {
    app_options.text_out.voice = true;
    app_options.text_out.voice_command = command;
    app_options.text_out.voice_command_given = true;
}

TEST(VoiceCommand, SplitsLikeAPlainShellLineWithoutOne) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"spd-say -w -l ja -e", {"spd-say", "-w", "-l", "ja", "-e"}},
        {"  a\t b\n", {"a", "b"}},
        {"'/opt/my voice/say' -x", {"/opt/my voice/say", "-x"}},
        {"say \"a \\\"b\\\" \\\\c\" d", {"say", "a \"b\" \\c", "d"}},
        {"say a\\ b '' x'y'\"z\"", {"say", "a b", "", "xyz"}},
        {"say $HOME `id` ; rm *", {"say", "$HOME", "`id`", ";", "rm", "*"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string problem;
        EXPECT_TRUE(split_voice_command(c.line, words, problem)) << c.line;
        EXPECT_EQ(words, c.words) << c.line;
    }
    // An open quote, a backslash with nothing after it and a line of blanks alone must be refused,
    // each with a reason in problem.
    for (const char* bad : {"say 'a", "say \"a", "say a\\", "   "}) {
        std::vector<std::string> words;
        std::string problem;
        EXPECT_FALSE(split_voice_command(bad, words, problem)) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
}

TEST(Voice, EachWaitIsSpokenOnceAndAnAdvanceStopsItAtOnce) {
    TextScenario scene;
    // Twenty seconds is far longer than the test needs, so a run that ends during it was stopped
    // and did not finish by itself.
    const std::string fake = write_fake_voice(scene, 20000);
    scene.start(sjis("あいう▲えお■"));
    use_voice(fake);
    text_out_start();
    EXPECT_EQ(headless_window_title(), "Velmora - VOICE");
    int64_t advanced_at = 0;
    ScriptedReading reader(300);
    ReaderAction press = ReaderAction::input(ReaderAction::When::ready, -1, -1, -1, {{KIT_KEY_RETURN, true}});
    press.look = [&] { advanced_at = now_ns(); };
    // The key goes down only once the command has logged the first text; stopped any earlier, it
    // might not have read it and the list below would differ. look takes the time from which the
    // stop is measured.
    reader.when_ready([&] { breathe(); return log_has(scene, "あいう\n"); }, press);
    reader.add(ReaderAction::input(ReaderAction::When::now, -1, -1, -1, {{KIT_KEY_RETURN, false}}));
    // Presses nothing; it keeps the reading alive until the second run has read its text, so that
    // text_out_end has a speaking command to stop.
    reader.when_ready([&] { breathe(); return log_has(scene, "えお\n"); },
                      ReaderAction::input(ReaderAction::When::ready, -1, -1, -1, {}));
    reader.record([] { page_loop(); });
    ASSERT_TRUE(reader.finished());
    text_out_end();  // the end of the program stops the second one
    const std::string log = fake_log(scene);
    std::istringstream lines(log);
    std::vector<std::string> got;
    // Cuts each line at its first space, which drops the time stamps; a line without a space stays
    // whole, since find then gives npos.
    for (std::string line; std::getline(lines, line);) got.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(got, (std::vector<std::string>{"start", "あいう", "term", "start", "えお", "term"}));
    const size_t term = log.find("term ");
    ASSERT_NE(term, std::string::npos);
    const int64_t stopped_at = std::stoll(log.substr(term + 5));
    // Whole milliseconds: 49.9 ms counts as 49 and passes, 50.0 fails. The check after it is
    // needed because a stop well before the key press would give a negative difference and pass
    // here.
    EXPECT_LT((stopped_at - advanced_at) / 1000000, 50) << "killed within 50 ms of the advance";
    EXPECT_GE(stopped_at, advanced_at);
}

TEST(Voice, MusicIsHalvedWhileSpeaking) {
    TextScenario scene;
    scene.copy_from_source("game/data/BGM_0001.wav", "data/BGM_0001.wav");
    const std::string fake = write_fake_voice(scene, 20000);
    scene.start(sjis("[BGM_0001.wa2]あ▲■"));
    use_voice(fake);
    text_out_start();
    float ducked = 1, after = 1;
    ScriptedReading reader(300);
    ReaderAction look = ReaderAction::input(ReaderAction::When::ready, -1, -1, -1, {});
    // Both factors are read in one look, so voice_stop itself has to restore the music, without
    // another turn of the loop.
    look.look = [&] {
        ducked = kit_channel_duck(KIT_CHANNEL_MUSIC);
        voice_stop();
        after = kit_channel_duck(KIT_CHANNEL_MUSIC);
    };
    reader.when_ready([&] { breathe(); return log_has(scene, "あ\n"); }, look);
    reader.record([] { page_loop(); });
    ASSERT_GT(bgm_sound, 0);
    EXPECT_FLOAT_EQ(ducked, 0.5f);
    EXPECT_FLOAT_EQ(after, 1.0f);
    text_out_end();
}

TEST(Voice, AutoModeRestsOnlyAfterTheSpeechEnded) {
    TextScenario scene;
    const std::string fake = write_fake_voice(scene, 400);
    scene.start(sjis("あ▲い■"));
    use_voice(fake);
    text_out_start();
    set_auto_mode(true);
    EXPECT_EQ(headless_window_title(), "Velmora - AUTO - VOICE");
    int64_t moved_on_at = 0;
    ScriptedReading reader(300);
    // The page loop reaches the second text only when the auto wait moved on.
    reader.when_ready([&] {
        breathe();
        // script_pos is 2 while the reading stands at the first ▲, so 3 means it has moved past.
        // The zero test keeps the first such moment; if none comes, the 0 left over fails the
        // comparison at the end.
        if (moved_on_at == 0 && script_pos >= 3) moved_on_at = now_ns();
        return log_has(scene, "い\n");
    }, ReaderAction::input(ReaderAction::When::ready, -1, -1, -1, {}));
    reader.record([] { page_loop(); });
    text_out_end();
    const std::string log = fake_log(scene);
    const size_t end = log.find("end ");
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_GT(moved_on_at, std::stoll(log.substr(end + 4))) << "the wait moved on while it spoke";
}

TEST(Voice, TroublesAreToldOnceAndReadingGoesOn) {
    struct Case {
        const char* name;
        std::string script;  // body of the command, "" for one that does not exist
        const char* told;
    };
    // Each body breaks one expectation: status 0 with the text unread, a full read and then status
    // 3, an input never read, and a SIGTERM that is ignored, which the sleeps inherit.
    const Case cases[] = {
        {"missing", "", "cannot start the voice command"},
        {"exits at once", "exit 0\n", "ended without reading the text"},
        {"fails", "cat > /dev/null; exit 3\n", "failed with status 3"},
        {"never reads", "sleep 20\n", "does not read the text"},
        {"ignores SIGTERM", "trap '' TERM\ncat > /dev/null\nsleep 20 & wait $!\nsleep 20\n", "did not stop on SIGTERM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextScenario scene;
        const auto path = scene.dir() / "voice";
        if (!c.script.empty()) {
            std::ofstream(path) << "#!/bin/sh\n" << c.script;
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        TerminalLines lines;
        scene.start(sjis("あ▲い▲う■"));
        use_voice(path.string());
        text_out_start();
        // Two waits, each held 3.5 s of real time (past the unread limit), then on.
        ScriptedReading reader(300);
        for (int i = 0; i < 2; ++i) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
            reader.when_ready([=] { breathe(); return std::chrono::steady_clock::now() > until; },
                              ReaderAction::input(ReaderAction::When::ready, -1, -1, -1, {{KIT_KEY_RETURN, true}}));
            reader.add(ReaderAction::input(ReaderAction::When::now, -1, -1, -1, {{KIT_KEY_RETURN, false}}));
        }
        reader.record([] { page_loop(); });
        EXPECT_TRUE(reader.finished());
        EXPECT_EQ(script_cell(script_pos).lead, 0x81) << "the reading went on to the end";
        text_out_end();
        // Taken after text_out_end so that a complaint made while stopping is counted too. Exactly
        // one newline means the second wait did not repeat the message.
        const std::string told = lines.take();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    }
}

TEST(Voice, NoCommandIsToldOnStderrAndInTheTitle) {
    TextScenario scene;
    TerminalLines lines;
    scene.start(sjis("■"));
    const char* old_path = std::getenv("PATH");
    // Copied before setenv, which may overwrite or move the string that getenv points to.
    const std::string saved = old_path ? old_path : "";
    // The scenario's folder holds no speech command, so the search fails even on a machine that
    // has one installed.
    setenv("PATH", scene.dir().c_str(), 1);
    unsetenv("VELMORA_VOICE_COMMAND");
    set_voice_on(true);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(headless_window_title(), "Velmora - VOICE (no speech command)");
    EXPECT_NE(lines.take().find("no speech command found"), std::string::npos);
    set_voice_on(false);
    EXPECT_EQ(headless_window_title(), "Velmora");
}

}  // namespace
