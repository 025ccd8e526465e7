// waits.h — where the reader moves the text on.
#pragma once

void wait_click();  // at a click-wait mark
void wait_page();   // at a full page

// Told when the text stops for the reader, once the frame they read is on the
// screen: at a click-wait mark and at a full page (also at a click-wait mark
// right after a full page). Tools that watch the engine (the proof sheet) set
// it; null in the player.
enum class ReaderWait { click, page };
extern void (*reader_wait_observer)(ReaderWait wait);
