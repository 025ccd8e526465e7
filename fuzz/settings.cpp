// settings.cpp — the settings file's parser on any bytes: every value it
// leaves is one the settings screen can show, and what it writes back reads
// again to the same values with nothing damaged.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"

namespace {

bool in_range(const ReaderSettings& s) {
    auto volume_ok = [](int v) { return v >= 0 && v <= 100 && v % volume_step == 0; };
    bool wait_ok = false;
    for (int p : auto_wait_percents) wait_ok = wait_ok || p == s.auto_wait_percent;
    const int speed = int(s.text_speed);
    return volume_ok(s.music_volume) && volume_ok(s.effects_volume) && wait_ok && speed >= 0 && speed <= 2;
}

bool same(const ReaderSettings& a, const ReaderSettings& b) {
    return a.music_volume == b.music_volume && a.effects_volume == b.effects_volume &&
           a.text_speed == b.text_speed && a.auto_wait_percent == b.auto_wait_percent &&
           a.skip_unread == b.skip_unread && a.fullscreen == b.fullscreen && a.right_click_menu == b.right_click_menu;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(settings_file_limit)) return 0;
    ReaderSettings s;
    const int bad_line = parse_settings(reinterpret_cast<const char*>(data), size, s);
    if (bad_line < 0 || !in_range(s)) std::abort();
    const std::string again = format_settings(s);
    ReaderSettings reread;
    if (parse_settings(again.data(), again.size(), reread) != 0 || !same(s, reread)) std::abort();
    return 0;
}
