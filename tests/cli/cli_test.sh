#!/usr/bin/env bash
# cli_test.sh CASE VELMORA SOURCE_DIR — the player as a command.
#   arguments    help, version and every kind of misuse, with no display: a
#                misuse must end with status 2 before any window is tried.
#   game_folder  under Xvfb: started from another folder with the game's
#                folder as its argument it shows the first page; given a
#                folder without data/ it shows where it looked and says so on
#                stderr, and closes with status 0.
# Exit status 0 is a pass. Set WINDOW_TEST_SHOTS to a folder to keep the
# screenshots.
set -euo pipefail
case_name=$1
velmora=$(realpath "$2")
source_dir=$(realpath "$3")

fail() {
    echo "FAIL [cli.$case_name]: $*" >&2
    for f in "${work:-/nonexistent}"/*.err; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }
    done
    exit 1
}

# ---------------------------------------------------------------- arguments

if [ "$case_name" = arguments ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # No display and a video driver that does not exist: anything that tried
    # to open a window would end with 255, not 2.
    unset DISPLAY WAYLAND_DISPLAY
    export SDL_VIDEODRIVER=nonexistent
    run() {  # args... ; sets status, out, err
        status=0
        (cd "$work" && timeout 20 "$velmora" "$@") >"$work/out" 2>"$work/err" || status=$?
        out=$(cat "$work/out")
        err=$(cat "$work/err")
    }

    run --help
    [ "$status" = 0 ] || fail "--help: status $status"
    [ -z "$err" ] || fail "--help wrote to stderr: $err"
    [ "$(head -1 "$work/out")" = "Usage: velmora [OPTIONS] [GAME_DIR]" ] || fail "--help: $(head -1 "$work/out")"
    for option in --fullscreen --windowed --scale --text-speed --skip-unread --text-out --text-ruby --voice --voice-command --verbose --help --version; do
        grep -q -- "$option" "$work/out" || fail "--help does not list $option"
    done
    run -h
    [ "$status" = 0 ] && [ "$(head -1 "$work/out")" = "Usage: velmora [OPTIONS] [GAME_DIR]" ] || fail "-h"
    # Short options combine.
    run -fh
    [ "$status" = 0 ] && [ "$(head -1 "$work/out")" = "Usage: velmora [OPTIONS] [GAME_DIR]" ] || fail "-fh"

    run --version
    [ "$status" = 0 ] || fail "--version: status $status"
    [[ "$out" =~ ^velmora\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$out'"
    # The manual page names the same version.
    grep -q "^\.TH VELMORA 6 .* \"$out\"" "$source_dir/docs/man/velmora.6" ||
        fail "docs/man/velmora.6 does not name $out"

    # A help that cannot be written is not a success.
    status=0
    "$velmora" --help >/dev/full 2>/dev/null || status=$?
    [ "$status" = 1 ] || fail "--help into a full device: status $status, expected 1"

    touch "$work/a_file"
    while IFS='|' read -r args problem; do
        # shellcheck disable=SC2086
        run $args
        [ "$status" = 2 ] || fail "'$args': status $status, expected 2 (stderr: $err)"
        [ -z "$out" ] || fail "'$args' wrote to stdout: $out"
        [ "$(wc -l <"$work/err")" = 2 ] || fail "'$args': stderr is not two lines: $err"
        [ "$(head -1 "$work/err")" = "$problem" ] || fail "'$args': '$(head -1 "$work/err")', expected '$problem'"
        [[ "$(tail -1 "$work/err")" == "Usage: velmora [OPTIONS] [GAME_DIR]"* ]] || fail "'$args': no usage line"
    done <<'CASES'
--bogus|velmora: unknown option '--bogus'
-x|velmora: unknown option '-x'
-fx|velmora: unknown option '-x'
--full|velmora: unknown option '--full'
--scale=9|velmora: --scale needs a whole number from 1 to 8, not '9'
--scale 9|velmora: --scale needs a whole number from 1 to 8, not '9'
--scale|velmora: --scale needs a value
--text-speed slow|velmora: --text-speed needs normal, fast or instant, not 'slow'
one two|velmora: one game folder only: 'one' and 'two'
one -- -two|velmora: one game folder only: 'one' and '-two'
/nonexistent/game|velmora: game folder '/nonexistent/game': No such file or directory
a_file|velmora: game folder 'a_file' is not a folder
CASES

    # A good command line gets as far as the window, which cannot open here.
    mkdir -p "$work/game/data"
    run --scale 2 -f "$work/game"
    [ "$status" = 255 ] || fail "a good command line: status $status, expected 255 without a display"
    echo "PASS [cli.$case_name]"
    exit 0
fi

[ "$case_name" = game_folder ] || fail "unknown case"

# ---------------------------------------------------------------- game_folder, inside X

source "$source_dir/tests/window/x_server.sh"
run_test_in_x_server 1280x1024x24 "Xvfb openbox xdotool xwininfo import convert" "$0" "$@"

source "$source_dir/tests/window/desktop_session.sh"

# Starts the player from $work/elsewhere with the given arguments.
start() {  # name args...
    local name=$1
    shift
    (cd "$work/elsewhere" && exec "$velmora" "$@") >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    last_pid=$!
}

shot_prefix=cli_

# The message of a folder without data/: five lines of white text at the
# top, drawn at once.
message_shown() {
    client_shot "$work/no_game.png"
    for y in 30 54 78 118 142 182 206 230; do
        [ "$(brightest "$work/no_game.png" 20 "$y" 760 16)" -ge 200 ] || return 1
    done
}

# What the player wrote to stderr: its own lines only, since the platform
# libraries' chatter (ALSA on a machine without a sound card) is quiet unless
# --verbose asks for it.
own_stderr() {  # name
    cat "$work/$1.err"
}

close_window() {  # window pid [status, 0 unless given]
    activate "$1"
    wid=$1 press_close "$2"
    wait_exit "$2" 10
    [ "$exit_status" = "${3:-0}" ] || fail "status $exit_status after closing, expected ${3:-0}"
}

mkdir -p "$work/elsewhere" "$work/My Games/story/data" "$work/no game"
# One short page: あいうえお, then the end mark.
printf '\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a\r\n\xe2\x96\xa0' |
    iconv -f UTF-8 -t CP932 >"$work/My Games/story/data/000_0001.txt"

# A relative game folder with a blank in its name, from another folder.
start story "../My Games/story"
use_window Velmora
poll_until 60 text_shown 1 5 || fail "the first page is not shown"
close_window "$wid" "$last_pid"
[ -z "$(own_stderr story)" ] || fail "a normal run wrote to stderr: $(own_stderr story)"

# A folder without data/: the message on the screen (where it looked, how to
# start the player, how to open the installed demo game), one line on stderr,
# and status 1 once the window is closed: the game never started.
start empty "$work/no game"
use_window Velmora
poll_until 60 message_shown || fail "the message is not shown (eight lines from y 30 to 230)"
[ "$(brightest "$work/no_game.png" 0 260 800 340)" = 0 ] || fail "something below the message"
expected="velmora: cannot open $work/no game/data/000_0001.txt: No such file or directory (start velmora with the game folder: velmora PATH; the installed demo game: velmora /"
[[ "$(own_stderr empty)" == "$expected"*/velmora/game\) ]] ||
    fail "stderr: '$(own_stderr empty)', expected '$expected.../velmora/game)'"
close_window "$wid" "$last_pid" 1
echo "PASS [cli.$case_name]"
