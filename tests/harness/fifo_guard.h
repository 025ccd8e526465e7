// fifo_guard.h — runs a call that is given a FIFO and tells whether it waited
// on it. Should the call block (opening or reading the FIFO), a watchdog
// opens the FIFO's other end after a while, so the call returns and the test
// fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// True when fn returned on its own within patience_ms; false when the
// watchdog had to free it.
inline bool returns_without_blocking(const std::string& fifo, const std::function<void()>& fn, int patience_ms = 2000) {
    std::atomic<bool> done{false}, freed{false};
    std::thread watchdog([&] {
        constexpr int STEP_MS = 10;
        for (int waited = 0; waited < patience_ms; waited += STEP_MS) {
            if (done) return;
            usleep(STEP_MS * 1000);
        }
        // The reader may be inside open(): a writer end opens once a reader
        // waits; closing it again then gives the reader end of file.
        while (!done) {
            freed = true;
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            usleep(STEP_MS * 1000);
        }
    });
    fn();
    done = true;
    watchdog.join();
    return !freed;
}
