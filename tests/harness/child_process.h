// child_process.h — running a piece of a test in a forked child, for tests
// that kill work at chosen moments and look at what it left behind.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

// Runs fn in a child process: the signal that ended it, or 0 when it ended by itself.
inline int run_in_child(const std::function<void()>& fn) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}
