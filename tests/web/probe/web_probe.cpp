// web_probe — a small program on the web provider for the page test
// (tests/web/page_test.py), which loads it with probe.html beside a published
// game (whose data file gives it /game): what the kit reads in the browser.
//
// At start it sets a Shift-JIS title and shows a known picture in two flips
// (a red box at (100, 50)-(300, 250), then a green square at (500, 400)-(520,
// 420) that changes only its own rectangle). Then it pumps for ever and
// after each pump leaves what the kit reads as JSON in Module.probeReport:
//   scale       the render scale the provider chose
//   now         the clock at the last pump; backward: steps it went back
//   keys        kit code -> [held now, presses seen] for the codes it watches
//   buttons     the mouse buttons held; clicks: left presses seen
//   x, y        the pointer in game pixels; wheel: every step taken, + up
//   active      the window active (the tab visible); any: any input held
//   pump_ms     how long the last pump held the program (the browser's turn)
//   time        the local time, "YYYY-MM-DD hh:mm:ss"
//   sound       the sound playing: its frames decoded at load, rate, channels,
//               and the frame its voice has reached (-1 when none sounds)
// The page queues commands in Module.probeCommands: "play PATH" (the sound,
// looped, alone), "stop", and "exit N" (the program ends with status N),
// taken one a pump.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound_decode.h"

namespace {

// "ウェブの試験" in Shift-JIS.
constexpr const char* probe_title = "\x83\x45\x83\x46\x83\x75\x82\xcc\x8e\x8e\x8c\xb1";

constexpr int watched_keys[] = {KIT_KEY_RETURN, KIT_KEY_NUMPAD_ENTER, KIT_KEY_SPACE, KIT_KEY_LSHIFT,
                                KIT_KEY_ESCAPE, KIT_KEY_LEFT, KIT_KEY_A};
constexpr int key_count = int(sizeof watched_keys / sizeof watched_keys[0]);

struct ProbeState {
    int now = -1;
    int backward = 0;
    bool held[key_count] = {};
    int presses[key_count] = {};
    int buttons = 0, clicks = 0;
    int x = 0, y = 0;
    int wheel = 0;
    double pump_ms = 0;
    int sound = -1;
    long long sound_frames = 0;
    int sound_rate = 0, sound_channels = 0;
    char report[2048] = "{}";
};

ProbeState probe;

void show_known_picture() {
    kit_set_draw_target(KIT_BACK_BUFFER);
    kit_fill_box(0, 0, 800, 600, kit_color(0, 0, 0));
    kit_fill_box(100, 50, 300, 250, kit_color(255, 0, 0));
    kit_flip();
    kit_fill_box(500, 400, 520, 420, kit_color(0, 255, 0));
    kit_flip();
}

void play(const char* path) {
    kit_delete_sound(probe.sound);
    probe.sound = kit_load_sound(path);
    const auto data = decode_sound(path);
    probe.sound_frames = data ? data->frames() : 0;
    probe.sound_rate = data ? data->rate : 0;
    probe.sound_channels = data ? data->channels : 0;
    kit_play_sound(probe.sound, KIT_PLAY_LOOP);
}

EM_JS(int, web_next_command, (char* out, int size), {
    const queue = Module["probeCommands"];
    if (!queue || !queue.length) return 0;
    stringToUTF8(String(queue.shift()), out, size);
    return 1;
});
EM_JS(void, web_publish_report, (const char* json), { Module["probeReport"] = UTF8ToString(json); });

void take_command() {
    char text[512];
    if (!web_next_command(text, int(sizeof text))) return;
    const std::string command = text;
    if (command.rfind("play ", 0) == 0) play(command.c_str() + 5);
    if (command == "stop") kit_stop_sound(probe.sound);
    if (command.rfind("exit ", 0) == 0) {
        kit_end();
        kit_exit(std::atoi(command.c_str() + 5));
    }
}

long long voice_position() {
    for (const VoiceInfo& v : mixer_voices())
        if (v.sound == probe.sound) return v.position;
    return -1;
}

void read_kit() {
    const int now = kit_now_ms();
    if (probe.now >= 0 && ((unsigned(now) - unsigned(probe.now)) & 0x7FFFFFFFu) > 0x40000000u) ++probe.backward;
    probe.now = now;
    for (int i = 0; i < key_count; ++i) {
        const bool held = kit_key_held(watched_keys[i]) != 0;
        if (held && !probe.held[i]) ++probe.presses[i];
        probe.held[i] = held;
    }
    const int buttons = kit_mouse_buttons();
    if ((buttons & KIT_MOUSE_LEFT) && !(probe.buttons & KIT_MOUSE_LEFT)) ++probe.clicks;
    probe.buttons = buttons;
    kit_mouse_position(&probe.x, &probe.y);
    probe.wheel += kit_take_wheel();
}

void write_report() {
    std::string keys;
    for (int i = 0; i < key_count; ++i) {
        char one[48];
        std::snprintf(one, sizeof one, "%s\"%d\":[%d,%d]", i ? "," : "", watched_keys[i], probe.held[i] ? 1 : 0,
                      probe.presses[i]);
        keys += one;
    }
    KitDateTime t{};
    kit_local_time(&t);
    std::snprintf(probe.report, sizeof probe.report,
                  "{\"scale\":%d,\"now\":%d,\"backward\":%d,\"keys\":{%s},\"buttons\":%d,\"clicks\":%d,"
                  "\"x\":%d,\"y\":%d,\"wheel\":%d,\"active\":%d,\"any\":%d,\"pump_ms\":%.1f,"
                  "\"time\":\"%04d-%02d-%02d %02d:%02d:%02d\",\"sound\":{\"frames\":%lld,\"rate\":%d,"
                  "\"channels\":%d,\"position\":%lld}}",
                  kit_render_scale(), probe.now, probe.backward, keys.c_str(), probe.buttons, probe.clicks,
                  probe.x, probe.y, probe.wheel, kit_window_active(), provider_any_input_held(), probe.pump_ms,
                  t.year, t.month, t.day, t.hour, t.minute, t.second, probe.sound_frames, probe.sound_rate,
                  probe.sound_channels, voice_position());
}

}  // namespace

int main() {
    kit_set_graphics_mode(800, 600, 32, 60);
    kit_set_window_title(probe_title);
    if (kit_init() != 0) return 1;
    show_known_picture();
    for (;;) {
        const double before = emscripten_get_now();
        kit_pump();
        probe.pump_ms = emscripten_get_now() - before;
        take_command();
        read_kit();
        write_report();
        web_publish_report(probe.report);
    }
}
