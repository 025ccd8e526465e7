// voice.cpp — the speaking child: spawn, feed, watch, stop.
#include "app/text_out/voice.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/options.h"
#include "app/reports.h"
#include "app/text_out/voice_command.h"
#include "platform/kit.h"
#include "text/reader_modes.h"

extern char** environ;

bool voice_on = false;

namespace {

using Clock = std::chrono::steady_clock;

// How long a stopped group has to end after SIGTERM before it gets SIGKILL.
constexpr auto term_grace = std::chrono::milliseconds(150);
// A command that has not taken a byte of its input after this long is not
// reading it: it is stopped, so an auto wait does not wait for it for ever.
constexpr auto unread_limit = std::chrono::seconds(3);
// The music's amplitude while the text is spoken.
constexpr float music_duck = 0.5f;

struct Speech {
    pid_t pid = -1;          // leader of the child's own process group
    int input = -1;          // our end of its standard input, until all is written
    int watch = -1;          // a reading end we keep, to see what it has not read
    std::string unwritten;   // bytes not yet in the pipe
    size_t written = 0;      // bytes put in the pipe
    Clock::time_point since;  // start, or SIGTERM for a stopped one
    bool killed = false;     // SIGKILL sent
};

enum class CommandState { unsettled, ready, none };

struct VoiceState {
    CommandState command = CommandState::unsettled;
    std::vector<std::string> words;
    Speech speaking;             // pid -1: none
    std::vector<Speech> stopped;  // told to stop, not yet reaped
    bool ducked = false;         // the music is lowered now
    // Each trouble is told once a run.
    bool told_spawn = false, told_status = false, told_unread = false, told_kill = false;
};

VoiceState state;

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

std::string shown_command() {
    std::string line;
    for (const std::string& w : state.words) line += (line.empty() ? "" : " ") + w;
    return kit_shown_path(line.c_str()).text;
}

void settle_command() {
    if (state.command != CommandState::unsettled) return;
    const TextOutOptions& opt = app_options.text_out;
    const char* env = std::getenv("VELMORA_VOICE_COMMAND");
    std::string problem;
    if (opt.voice_command_given || (env && *env)) {
        const std::string line = opt.voice_command_given ? opt.voice_command : env;
        const char* from = opt.voice_command_given ? "--voice-command" : "VELMORA_VOICE_COMMAND";
        if (!split_voice_command(line, state.words, problem)) {
            report_line("%s: %s; nothing will be spoken", from, problem.c_str());
            state.words.clear();
        }
    } else {
        state.words = default_voice_command(std::getenv("PATH"));
        if (state.words.empty())
            report_line("no speech command found (neither spd-say nor espeak-ng is installed; "
                        "see --voice-command); nothing will be spoken");
    }
    state.command = state.words.empty() ? CommandState::none : CommandState::ready;
}

void duck_music(bool down) {
    if (down == state.ducked) return;
    kit_set_channel_duck(KIT_CHANNEL_MUSIC, down ? music_duck : 1.0f);
    state.ducked = down;
}

// Bytes still in the pipe, not taken by the command.
int unread_bytes(const Speech& s) {
    int n = 0;
    if (s.watch < 0 || ioctl(s.watch, FIONREAD, &n) != 0) return 0;
    return n;
}

void release(Speech& s) {
    close_fd(s.input);
    close_fd(s.watch);
    s.unwritten.clear();
}

// The child's end, as waitpid told it; a stopped one ends quietly.
void tell_end(const Speech& s, int status, bool read_all) {
    if (!read_all && !state.told_unread) {
        state.told_unread = true;
        report_line("the voice command '%s' ended without reading the text", shown_command().c_str());
    } else if ((WIFEXITED(status) && WEXITSTATUS(status) != 0) || WIFSIGNALED(status)) {
        if (state.told_status) return;
        state.told_status = true;
        if (WIFEXITED(status))
            report_line("the voice command '%s' failed with status %d", shown_command().c_str(), WEXITSTATUS(status));
        else
            report_line("the voice command '%s' ended by signal %d", shown_command().c_str(), WTERMSIG(status));
    }
    (void)s;
}

void feed(Speech& s) {
    while (s.input >= 0 && !s.unwritten.empty()) {
        const ssize_t n = write(s.input, s.unwritten.data(), s.unwritten.size());
        if (n > 0) {
            s.unwritten.erase(0, size_t(n));
            s.written += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;  // the pipe is full: the rest at a later pump
        } else {
            s.unwritten.clear();  // EPIPE: the command is gone
        }
    }
    if (s.unwritten.empty()) close_fd(s.input);  // end of input: the command may speak
}

void stop(Speech& s) {
    if (s.pid <= 0) return;
    kill(-s.pid, SIGTERM);
    release(s);
    s.since = Clock::now();
    state.stopped.push_back(s);
    s = Speech{};
}

void look_after_stopped() {
    for (size_t i = 0; i < state.stopped.size();) {
        Speech& s = state.stopped[i];
        int status = 0;
        const pid_t r = waitpid(s.pid, &status, WNOHANG);
        if (r == s.pid || (r < 0 && errno == ECHILD)) {
            state.stopped.erase(state.stopped.begin() + long(i));
            continue;
        }
        if (!s.killed && Clock::now() - s.since >= term_grace) {
            kill(-s.pid, SIGKILL);
            s.killed = true;
            if (!state.told_kill) {
                state.told_kill = true;
                report_line("the voice command '%s' did not stop on SIGTERM; it was killed",
                            shown_command().c_str());
            }
        }
        ++i;
    }
}

void look_after_speaking() {
    Speech& s = state.speaking;
    if (s.pid <= 0) return;
    feed(s);
    int status = 0;
    const pid_t r = waitpid(s.pid, &status, WNOHANG);
    if (r == s.pid || (r < 0 && errno == ECHILD)) {
        tell_end(s, status, s.unwritten.empty() && unread_bytes(s) == 0);
        release(s);
        s = Speech{};
        duck_music(false);
        return;
    }
    if (s.input < 0 && size_t(unread_bytes(s)) == s.written && s.written > 0 &&
        Clock::now() - s.since >= unread_limit) {
        if (!state.told_unread) {
            state.told_unread = true;
            report_line("the voice command '%s' does not read the text on its input; it was stopped",
                        shown_command().c_str());
        }
        stop(s);
        duck_music(false);
    }
}

bool spawn(Speech& s, const std::string& text) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // Its own output goes to stderr, so that the page text on stdout stays clean.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // ignored here, as it should not be there
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    for (std::string& w : state.words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        close(fds[0]);
        close(fds[1]);
        if (!state.told_spawn) {
            state.told_spawn = true;
            report_line("cannot start the voice command '%s': %s", shown_command().c_str(), std::strerror(err));
        }
        return false;
    }
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    s.pid = pid;
    s.watch = fds[0];
    s.input = fds[1];
    s.unwritten = text + "\n";
    s.written = 0;
    s.since = Clock::now();
    feed(s);
    return true;
}

}  // namespace

void set_voice_on(bool on) {
    if (on == voice_on) return;
    voice_on = on;
    if (on) {
        signal(SIGPIPE, SIG_IGN);  // a command that quits early must not end the player
        settle_command();
    } else {
        voice_stop();
    }
    refresh_window_title();
}

const char* voice_title_part() {
    if (!voice_on) return "";
    return state.command == CommandState::none ? " - VOICE (no speech command)" : " - VOICE";
}

void voice_speak(const std::string& utf8) {
    voice_stop();
    if (!voice_on || utf8.empty() || state.command != CommandState::ready) return;
    if (spawn(state.speaking, utf8)) duck_music(true);
}

void voice_stop() {
    stop(state.speaking);
    duck_music(false);
    look_after_stopped();
}

bool voice_speaking() { return state.speaking.pid > 0; }

void voice_pump() {
    if (state.speaking.pid <= 0 && state.stopped.empty()) return;
    look_after_speaking();
    look_after_stopped();
}

void voice_shutdown() {
    voice_stop();
    const auto until = Clock::now() + term_grace;
    while (!state.stopped.empty() && Clock::now() < until) {
        look_after_stopped();
        usleep(2000);
    }
    for (Speech& s : state.stopped) {
        kill(-s.pid, SIGKILL);
        waitpid(s.pid, nullptr, 0);
    }
    state.stopped.clear();
}

void reset_voice_state() {
    voice_shutdown();
    duck_music(false);
    state = VoiceState{};
    voice_on = false;
}

const std::vector<std::string>& voice_command_words() { return state.words; }
