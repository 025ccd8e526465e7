// The command line: what each form asks for, and the misuses that must stop
// the program before any window opens.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

// Puts a program name in front, since argv[0] is not an argument. No null pointer follows the last
// entry, so the parser has to go by the count it is given.
CommandLine parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"velmora"};
    argv.insert(argv.end(), args);
    return parse_command_line(int(argv.size()), argv.data());
}

}  // namespace

// Fullscreen is compared with whatever AppOptions starts with, while scale, the two flags and the
// text speed are pinned to fixed values, so a changed default for one of those fails here.
TEST(CommandLine, NoArgumentsChangeNothing) {
    const CommandLine line = parse({});
    EXPECT_EQ(line.action, CommandAction::run);
    const AppOptions defaults;
    EXPECT_EQ(line.options.game_dir, "");
    EXPECT_EQ(line.options.fullscreen, defaults.fullscreen);
    EXPECT_EQ(line.options.scale, 1);
    EXPECT_FALSE(line.options.verbose);
    EXPECT_FALSE(line.options.skip_unread);
    EXPECT_EQ(line.options.text_speed, TextSpeed::normal);
}

// Each case compares the listed fields of the whole option set, not just the one it names, so an
// option that also disturbs another of them fails.
TEST(CommandLine, ReadsEveryOptionInEitherSpelling) {
    struct Case {
        std::initializer_list<const char*> args;
        AppOptions want;
    };
    // Builds the wanted options from the defaults plus one change, so a case spells out only what
    // should differ. A case wanting plain AppOptions{} says that the arguments end at the
    // defaults.
    auto with = [](auto change) {
        AppOptions o;
        change(o);
        return o;
    };
    // Repeating a flag, as in "-ff", is no misuse. Repeated --text-out options add up where the
    // window modes replace each other: "websocket" and then "stdout" leave both on, with port 6677
    // when none is given.
    const Case cases[] = {
        {{"-f"}, with([](AppOptions& o) { o.fullscreen = true; })},
        {{"-ff"}, with([](AppOptions& o) { o.fullscreen = true; })},
        {{"--fullscreen", "game"}, with([](AppOptions& o) { o.fullscreen = true, o.game_dir = "game"; })},
        // The last of the two window modes wins.
        {{"--fullscreen", "--windowed"}, AppOptions{}},
        {{"--windowed", "-f"}, with([](AppOptions& o) { o.fullscreen = true; })},
        {{"--scale", "2"}, with([](AppOptions& o) { o.scale = 2; })},
        {{"--scale=8"}, with([](AppOptions& o) { o.scale = 8; })},
        {{"--scale", "1"}, AppOptions{}},
        {{"--render-scale", "2"}, with([](AppOptions& o) { o.render_scale = 2; })},
        {{"--render-scale=1", "--scale=3"}, with([](AppOptions& o) { o.render_scale = 1, o.scale = 3; })},
        {{"--verbose"}, with([](AppOptions& o) { o.verbose = true; })},
        {{"--skip-unread"}, with([](AppOptions& o) { o.skip_unread = true; })},
        {{"--text-speed", "fast"}, with([](AppOptions& o) { o.text_speed = TextSpeed::fast; })},
        {{"--text-speed=instant"}, with([](AppOptions& o) { o.text_speed = TextSpeed::instant; })},
        {{"--text-speed", "normal"}, AppOptions{}},
        {{"--typesetting=jlreq"}, with([](AppOptions& o) { o.typesetting = Typesetting::jlreq; })},
        {{"--typesetting", "exact"}, AppOptions{}},
        // Options after the folder; "--" lets a folder start with '-'; a lone
        // "-" is a folder name, not an option.
        {{"/games/a", "--scale", "3"}, with([](AppOptions& o) { o.game_dir = "/games/a", o.scale = 3; })},
        {{"--", "-f"}, with([](AppOptions& o) { o.game_dir = "-f"; })},
        {{"-"}, with([](AppOptions& o) { o.game_dir = "-"; })},
        {{"ゲーム"}, with([](AppOptions& o) { o.game_dir = "ゲーム"; })},
        {{"--text-out=clipboard,stdout"}, with([](AppOptions& o) { o.text_out.clipboard = o.text_out.to_stdout = true; })},
        {{"--text-out", "websocket", "--text-out=stdout"},
         with([](AppOptions& o) { o.text_out.websocket_port = 6677, o.text_out.to_stdout = true; })},
        {{"--text-out=websocket:9001"}, with([](AppOptions& o) { o.text_out.websocket_port = 9001; })},
        {{"--text-ruby=paren", "--voice"}, with([](AppOptions& o) {
             // Neither option may switch on an output: clipboard, stdout and the port are still
             // expected at their defaults.
             o.text_out.ruby = RubyStyle::paren, o.text_out.voice = true;
         })},
        {{"--voice-command", "say -x 'a b'"}, with([](AppOptions& o) {
             // The command is one argument and must come through with its spaces and inner quotes
             // untouched. That it was given is recorded apart from its text, and the voice flag
             // itself stays at its default.
             o.text_out.voice_command = "say -x 'a b'", o.text_out.voice_command_given = true;
         })},
    };
    for (const Case& c : cases) {
        // The arguments joined into one label, which SCOPED_TRACE adds to each failure in this
        // round of the loop.
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        const CommandLine line = parse(c.args);
        // An ASSERT, unlike the EXPECTs below, leaves the whole test: after a case that does not
        // parse as a run, the later cases are not tried.
        ASSERT_EQ(line.action, CommandAction::run) << line.error;
        EXPECT_EQ(line.options.game_dir, c.want.game_dir);
        EXPECT_EQ(line.options.fullscreen, c.want.fullscreen);
        EXPECT_EQ(line.options.scale, c.want.scale);
        EXPECT_EQ(line.options.render_scale, c.want.render_scale);
        EXPECT_EQ(line.options.verbose, c.want.verbose);
        EXPECT_EQ(line.options.skip_unread, c.want.skip_unread);
        EXPECT_EQ(line.options.text_speed, c.want.text_speed);
        const TextOutOptions &got = line.options.text_out, &want = c.want.text_out;
        EXPECT_EQ(got.clipboard, want.clipboard);
        EXPECT_EQ(got.to_stdout, want.to_stdout);
        EXPECT_EQ(got.websocket_port, want.websocket_port);
        EXPECT_EQ(got.ruby, want.ruby);
        EXPECT_EQ(got.voice, want.voice);
        EXPECT_EQ(got.voice_command, want.voice_command);
        EXPECT_EQ(got.voice_command_given, want.voice_command_given);
        EXPECT_EQ(line.options.typesetting, c.want.typesetting);
    }
}

// Order decides: the first help, version or misuse met settles the action. "--scale 99" is out of
// range and "a b" is one folder too many, yet neither counts after a help or version request.
TEST(CommandLine, HelpAndVersionWinOverWhatFollows) {
    EXPECT_EQ(parse({"-h"}).action, CommandAction::help);
    EXPECT_EQ(parse({"--help", "--bogus", "a", "b"}).action, CommandAction::help);
    EXPECT_EQ(parse({"game", "--version"}).action, CommandAction::version);
    EXPECT_EQ(parse({"--version", "--scale", "99"}).action, CommandAction::version);
    // Combined short options: the help wins over the fullscreen before it.
    EXPECT_EQ(parse({"-fh", "--bogus"}).action, CommandAction::help);
    // A misuse before them is still a misuse.
    EXPECT_EQ(parse({"--bogus", "--help"}).action, CommandAction::misuse);
    // The second folder has to be noticed when "b" is reached; a count made only after the whole
    // line was read would let --help win.
    EXPECT_EQ(parse({"a", "b", "--help"}).action, CommandAction::misuse);
}

// Messages are compared whole, with the program's name and the quoted value, so any rewording has
// to be made here too.
TEST(CommandLine, MisuseNamesTheProblemOnOneLine) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* error;
    };
    // The numbers sit just outside each range: 0 and 9 for 1 to 8, 0 and 4 for 1 to 3. "00000002"
    // is refused although its value is 2. "--scale=" has an empty value and gets the range
    // message, while a bare "--scale" has none and gets "needs a value". "-1" is taken as the
    // value of --scale, not as an unknown option, and "-fx" blames only the x.
    const Case cases[] = {
        {{"--bogus"}, "velmora: unknown option '--bogus'"},
        {{"-x"}, "velmora: unknown option '-x'"},
        {{"-fx"}, "velmora: unknown option '-x'"},
        {{"--full"}, "velmora: unknown option '--full'"},
        {{"--scale"}, "velmora: --scale needs a value"},
        {{"--scale", "0"}, "velmora: --scale needs a whole number from 1 to 8, not '0'"},
        {{"--scale", "9"}, "velmora: --scale needs a whole number from 1 to 8, not '9'"},
        {{"--scale", "-1"}, "velmora: --scale needs a whole number from 1 to 8, not '-1'"},
        {{"--scale", "2x"}, "velmora: --scale needs a whole number from 1 to 8, not '2x'"},
        {{"--scale", " 2"}, "velmora: --scale needs a whole number from 1 to 8, not ' 2'"},
        {{"--scale", "00000002"}, "velmora: --scale needs a whole number from 1 to 8, not '00000002'"},
        {{"--scale="}, "velmora: --scale needs a whole number from 1 to 8, not ''"},
        {{"--render-scale", "0"}, "velmora: --render-scale needs a whole number from 1 to 3, not '0'"},
        {{"--render-scale=4"}, "velmora: --render-scale needs a whole number from 1 to 3, not '4'"},
        {{"--text-speed", "slow"}, "velmora: --text-speed needs normal, fast or instant, not 'slow'"},
        {{"--text-speed"}, "velmora: --text-speed needs a value"},
        {{"--text-out=printer"}, "velmora: --text-out needs clipboard, stdout or websocket[:PORT] (PORT 1 to 65535), "
                                 "joined by commas, not 'printer'"},
        {{"--text-out=websocket:0"}, "velmora: --text-out needs clipboard, stdout or websocket[:PORT] (PORT 1 to 65535), "
                                     "joined by commas, not 'websocket:0'"},
        {{"--text-out=stdout,"}, "velmora: --text-out needs clipboard, stdout or websocket[:PORT] (PORT 1 to 65535), "
                                 "joined by commas, not 'stdout,'"},
        {{"--text-ruby=keep"}, "velmora: --text-ruby needs drop or paren, not 'keep'"},
        {{"--typesetting", "JLReq"}, "velmora: --typesetting needs exact or jlreq, not 'JLReq'"},
        {{"--verbose=yes"}, "velmora: --verbose takes no value"},
        {{"a", "b"}, "velmora: one game folder only: 'a' and 'b'"},
        {{"a", "--", "b"}, "velmora: one game folder only: 'a' and 'b'"},
        {{""}, "velmora: the game folder's name is empty"},
        // Control bytes are not echoed to the terminal.
        {{"--\x1b[2J"}, "velmora: unknown option '--?[2J'"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.action, CommandAction::misuse) << c.error;
        EXPECT_EQ(line.error, c.error);
        // States the one-line rule by itself, so it still holds if an expected message above is
        // edited to contain a line break.
        EXPECT_EQ(line.error.find('\n'), std::string::npos);
    }
}

// The option list is kept by hand: a new option goes unchecked until its help entry is added here.
TEST(CommandLine, HelpListsEveryOption) {
    const std::string help = help_text();
    // rfind with position 0 can match only at the very start, which makes this a prefix test; the
    // newline pins the complete first line.
    EXPECT_EQ(help.rfind("Usage: velmora [OPTIONS] [GAME_DIR]\n", 0), 0u);
    // The space ending "--voice " matters: without it the entry for --voice-command would satisfy
    // the search.
    for (const char* option : {"-f, --fullscreen", "--windowed", "--scale N", "--render-scale N", "--text-speed SPEED",
                               "--typesetting MODE", "--skip-unread", "--verbose", "-h, --help", "--version", "--text-out WHERE",
                               "--text-ruby STYLE", "--voice ", "--voice-command CMD"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // No newline is asked for here, so the usage line may go on after the folder.
    EXPECT_EQ(std::string(usage_line()).rfind("Usage: velmora [OPTIONS] [GAME_DIR]", 0), 0u);
}
