// The page's text as UTF-8: what each wait hands on, ruby dropped or in
// parentheses, the marks and commands left out, the grid's end, the
// history's pages, and the stdout output of a whole reading.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/text_out/text_out.h"
#include "harness/scripted_reading.h"
#include "harness/terminal_lines.h"
#include "harness/shift_jis.h"
#include "text/page_text.h"
#include "text/text_fixture.h"

namespace {

const std::string command = "[se_bell1.wav]";  // 14 cells, run as the script stands

struct TextCase {
    const char* name;
    std::string script;  // UTF-8; the test writes it as Shift-JIS
    RubyStyle style;
    std::string expected;
};

TEST(PageText, CellsOfOnePageAsOneLine) {
    const std::string full_column = repeat("あ", 19);
    const TextCase cases[] = {
        {"marks and line breaks set nothing", "あい▲う●え★お\r\nかき■くけ", RubyStyle::dropped, "あいうえおかき"},
        {"commands set nothing", command + "あ" + command + "い■", RubyStyle::dropped, "あい"},
        {"ruby dropped", "{しお}潮見の町", RubyStyle::dropped, "潮見の町"},
        {"ruby after its base", "{しお}潮見の町", RubyStyle::paren, "潮（しお）見の町"},
        {"a run of annotated characters shares one reading", "『{ふう}風{りん}鈴を』", RubyStyle::paren,
         "『風鈴（ふうりん）を』"},
        {"a padded one-character reading", "{じ　}字と{かん}漢", RubyStyle::paren, "字（じ）と漢（かん）"},
        {"half-width katakana", "ｶﾀﾝ、ｺﾄﾝ。■", RubyStyle::dropped, "ｶﾀﾝ、ｺﾄﾝ。"},
        {"the grid ends the page", repeat(full_column + "\r\n", 16) + "い", RubyStyle::dropped,
         repeat(full_column, 16)},
        {"a 20th character moves to the next column; 。 may hang",
         full_column + "。" + full_column + "い", RubyStyle::dropped, full_column + "。" + full_column + "い"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextScenario scene;
        scene.start(sjis(c.script));
        EXPECT_EQ(page_text(1, script_capacity, c.style), c.expected);
    }
}

// The text of every wait of a reading, as --text-out=stdout writes it.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        std::FILE* f = std::tmpfile();
        fd_ = dup(fileno(f));
        std::fclose(f);
        dup2(fd_, STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    std::string take() {
        restore();
        std::string out;
        lseek(fd_, 0, SEEK_SET);
        char buf[4096];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1, fd_ = -1;
};

// Presses Return at every wait, count times.
ScriptedReading advancing(int count) {
    ScriptedReading reader(400);
    for (int i = 0; i < count; ++i) reader.key_press(KIT_KEY_RETURN);
    return reader;
}

TEST(PageText, EveryWaitWritesTheNewTextOnceToStdout) {
    TextScenario scene;
    const std::string page1 = "あい▲うえ\r\n" + repeat("か\r\n", 15);
    scene.start(sjis(page1 + "▲{しお}潮見" + command + "▲▲さし■"));
    app_options.text_out.to_stdout = true;
    app_options.text_out.ruby = RubyStyle::paren;
    TerminalLines quiet;  // the missing sound of the command
    StdoutCapture out;
    ScriptedReading reader = advancing(5);
    reader.record([] { page_loop(); });
    EXPECT_EQ(out.take(),
              "あい\n"                               // the ▲ in mid-page
              "うえ" + repeat("か", 15) + "\n"      // the rest of the full page
              // the ▲ right after the full page set nothing new: no line
              "潮（しお）見\n"                       // the next page, and the ▲ right after it
              "さし\n");                             // a ▲ with nothing before it sends nothing
}

TEST(PageText, HistoryPagesGiveTheSameText) {
    TextScenario scene;
    const std::string page1 = "あい" + repeat("\r\n", 16);
    scene.start(sjis(page1 + "{しお}潮見▲の町■"));
    app_options.text_out.to_stdout = true;
    StdoutCapture out;
    ScriptedReading reader = advancing(1);
    reader.record([] { page_loop(); });
    EXPECT_EQ(out.take(), "あい\n潮見\n");
    ASSERT_EQ(page_count - 1, 2);
    EXPECT_EQ(history_page_text(1, RubyStyle::dropped), "あい");
    // The page being read, up to where the reading stands; its leading
    // annotation comes before the recorded start, as the history shows it.
    EXPECT_EQ(history_page_text(2, RubyStyle::dropped), "潮見");
    copy_scope = CopyScope::reading;
    EXPECT_EQ(text_to_copy(), "潮見");
    copy_scope = CopyScope::none;
}

}  // namespace
