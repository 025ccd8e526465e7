// settings_screen.h — the reader's settings: the volumes, the text speed, the
// auto-mode rest, what Ctrl skips, the window, the right button. Opened from
// the side menu's entry, by F1 or by a pad's Back; kept when it closes.
#pragma once

void open_settings_screen();
