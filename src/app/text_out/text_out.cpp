// text_out.cpp — the page's text at every wait, to the outputs asked for.
#include "app/text_out/text_out.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/options.h"
#include "app/reports.h"
#include "app/text_out/voice.h"
#include "app/text_out/websocket_server.h"
#include "platform/kit.h"
#include "system/history.h"
#include "text/page_loop.h"
#include "text/page_text.h"
#include "text/script.h"

CopyScope copy_scope = CopyScope::none;
int text_seen_from = 1;
int text_seen_layout = -1;

namespace {

struct Keys {
    bool v = false;       // V at the last look
    bool copy = false;    // Ctrl+C at the last look
};

Keys keys;
bool stdout_broken = false;  // the reader of stdout went away; told once
std::string spoken_next;     // the text of the wait in progress, for the voice

bool any_output() {
    const TextOutOptions& o = app_options.text_out;
    return o.clipboard || o.to_stdout || o.websocket_port > 0;
}

void write_stdout(const std::string& text) {
    if (stdout_broken) return;
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
    stdout_broken = true;
    report_line("cannot write the text to stdout (%s); it is no longer written", std::strerror(errno));
}

// One press, one act: a key counts when it goes down.
bool pressed(bool held, bool& was) {
    const bool now = held && !was;
    was = held;
    return now;
}

}  // namespace

void text_out_look_at_keys() {
    const bool active = kit_window_active() != 0;
    const bool ctrl = kit_key_held(KIT_KEY_LCONTROL) || kit_key_held(KIT_KEY_RCONTROL);
    const bool c = kit_key_held(KIT_KEY_C) != 0;
    const bool v = kit_key_held(KIT_KEY_V) != 0;
    if (pressed(active && ctrl && c, keys.copy) && copy_scope != CopyScope::none) {
        const std::string text = text_to_copy();
        if (!text.empty()) kit_set_clipboard_text(text.c_str());
    }
    if (pressed(active && v && !ctrl, keys.v)) set_voice_on(!voice_on);
}

void text_out_start() {
    const TextOutOptions& o = app_options.text_out;
    if (any_output()) signal(SIGPIPE, SIG_IGN);  // a reader of stdout that quits is told by EPIPE
    if (o.websocket_port > 0) websocket_start(o.websocket_port);
    if (o.voice) set_voice_on(true);
}

void text_out_end() {
    voice_shutdown();
    websocket_stop();
}

void text_out_pump() {
    websocket_pump();
    voice_pump();
}

void text_out_at_wait() {
    const RubyStyle style = app_options.text_out.ruby;
    // A page laid out since the last wait (a new page, a load, a restart)
    // is new from its top.
    const int from = text_seen_layout == page_layouts ? text_seen_from : page_top_pos;
    text_seen_from = script_pos;
    text_seen_layout = page_layouts;
    spoken_next.clear();
    if (!any_output() && !voice_on) return;
    const std::string text = reading_text(from, style);
    if (text.empty()) return;  // nothing new set: nothing is sent
    const TextOutOptions& o = app_options.text_out;
    if (o.clipboard) kit_set_clipboard_text(text.c_str());
    if (o.to_stdout) write_stdout(text);
    if (o.websocket_port > 0) websocket_send(text);
    spoken_next = text;
}

void text_out_wait_settled() {
    if (voice_on && !spoken_next.empty()) voice_speak(spoken_next);
    spoken_next.clear();
}

void text_out_wait_ended() {
    spoken_next.clear();
    voice_stop();
}

bool text_out_speaking() { return voice_speaking(); }

std::string text_to_copy() {
    const RubyStyle style = app_options.text_out.ruby;
    switch (copy_scope) {
        case CopyScope::reading: return page_text(page_top_pos, script_pos, style);
        case CopyScope::history: return history_page_text(history_page, style);
        case CopyScope::none: break;
    }
    return "";
}

void reset_text_out_state() {
    reset_voice_state();
    websocket_stop();
    copy_scope = CopyScope::none;
    text_seen_from = 1;
    text_seen_layout = -1;
    keys = Keys{};
    stdout_broken = false;
    spoken_next.clear();
}
