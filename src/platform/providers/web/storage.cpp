// storage.cpp — the reader's folder (HOME: the slots, the read record, the
// settings) lives in IndexedDB through Emscripten's IDBFS, mounted and read
// back before the program starts (web_pre.js). Files are written as on the
// desktop (a new file, then a rename), into memory; after the program worked,
// at most once a second, the changed files are written back to the browser's
// store, and again when the page is hidden or left. A write the browser never
// got back leaves the file as it was before, whole.
#include <emscripten.h>
#include <sys/stat.h>

#include "platform/providers/web/web_state.h"

namespace {

// Emscripten's C library starts with a umask of 0777, so every file made
// with the usual 0666 & ~umask would have no permission at all, and could
// not be read back. The program starts with the common 022 instead.
const bool usual_umask = (umask(022), true);

}  // namespace

EM_JS(int, web_page_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(void, web_sync_storage, (), {
    if (Module["velmoraSyncing"]) { Module["velmoraSyncAgain"] = true; return; }
    const run = () => {
        Module["velmoraSyncing"] = true;
        Module["velmoraSyncAgain"] = false;
        FS.syncfs(false, (error) => {
            Module["velmoraSyncing"] = false;
            Module["velmoraSyncs"] = (Module["velmoraSyncs"] || 0) + 1;
            if (error) console.warn("velmora: the saved files could not be kept in this browser:", error);
            if (Module["velmoraSyncAgain"]) run();
        });
    };
    run();
});

namespace web_provider {

namespace {
uint64_t work_at_sync = 0;
}

bool page_hidden() { return web_page_hidden() != 0; }

void storage_sync_if_due(Micros now) {
    if (now - pump_state.last_sync < storage_sync_interval) return;
    pump_state.last_sync = now;
    const uint64_t work = kit_work_count();
    if (work == work_at_sync) return;
    work_at_sync = work;
    web_sync_storage();
}

void storage_sync_now() {
    work_at_sync = kit_work_count();
    web_sync_storage();
}

}  // namespace web_provider
