#!/usr/bin/env bash
# reader_window_test.sh CASE VELMORA GAME_DATA — the reader's additions in
# the desktop build: the wheel (X buttons 4 and 5) opens the history from a
# page wait and moves on; Ctrl held skips a page read in an earlier run; A
# turns auto mode on, pages move on by themselves and the title says so.
#
# Runs itself again inside a fresh X server with openbox as the
# window manager. Exit status 0 is a pass. Set WINDOW_TEST_SHOTS to a folder
# to keep the screenshots.
set -euo pipefail
case_name=$1
velmora=$(realpath "$2")
game_data=$(realpath "$3")

fail() {
    echo "FAIL [reader $case_name]: $*" >&2
    [ -s "${work:-/nonexistent}/velmora.err" ] && tail -20 "$work/velmora.err" >&2
    exit 1
}

source "$(dirname "$0")/x_server.sh"
run_test_in_x_server 1280x1024x24 "Xvfb openbox xdotool xwininfo import convert iconv" "$0" "$@"

source "$(dirname "$0")/desktop_session.sh"  # XDG_DATA_HOME is in the scratch folder too

# Six pages of one character each; page k sets its character in column k
# (the columns before it are empty), so the column with ink tells the page.
mkdir -p "$work/game/data"
cp "$game_data/history.jpg" "$work/game/data/"
{
    k=0
    for ch in あ い う え お か; do
        for _ in $(seq $k); do printf '\r\n'; done
        printf '%s\r\n' "$ch"
        for _ in $(seq $((15 - k))); do printf '\r\n'; done
        k=$((k + 1))
    done
    printf '■'
} | iconv -f UTF-8 -t CP932 >"$work/game/data/000_0001.txt"

shot_prefix="reader_${case_name}_"

start_game() {
    (cd "$work/game" && exec "$velmora") >"$work/velmora.out" 2>"$work/velmora.err" &
    game_pid=$!
    pids+=($game_pid)
    use_window Velmora
    activate "$wid"
    xdotool mousemove $((ox + 400)) $((oy + 300))
}

# The page on the screen: the column (1 to 16, from the right) whose first
# place holds a character; 0 when none does (or during a fade). One pass of
# convert: the strip of first places scaled to one pixel a column.
page_shown() {
    local file="$work/page.png"
    client_shot "$file"
    convert "$file" -crop 704x28+80+32 +repage -scale '16x1!' txt:- |
        sed -n 's/^\([0-9]*\),0: (\([0-9.]*\),.*/\1 \2/p' |
        awk '$2 > 12 {col = 16 - $1} END {print col + 0}'
}

page_from() {  # page
    [ "$(page_shown)" -ge "$1" ]
}

title() { xdotool getwindowname "$wid"; }

# A press of a key the program can see: held across several of its polls.
press_key() {  # key
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
}

# The history's picture covers the black screen below the text.
history_shown() {
    client_shot "$work/history.png"
    [ "$(brightest "$work/history.png" 100 560 600 40)" -ge 40 ]
}

# Page k, its one character drawn whole, and no history over it.
page_alone() {  # page
    [ "$(page_shown)" = "$1" ] && [ "$(brightest "$work/page.png" 100 560 600 40)" = 0 ]
}

# Wheel steps (X button 4 up, 5 down) until the command succeeds: again when
# a step showed nothing within 5 s, three at most.
press_until_wheel() {  # button command...
    local button=$1
    shift
    for _ in 1 2 3; do
        xdotool click "$button"
        poll_until 5 "$@" && return 0
    done
    return 1
}

quit_game() {
    press_close "$game_pid"
    poll_until 10 process_gone "$game_pid" || fail "the program did not end on the close button"
    wait "$game_pid" || fail "the program ended with status $?"
}

case "$case_name" in
wheel)
    # Page k's one character stands at place 1 of column k. Wheel steps
    # turned before a wait begins are dropped, so a step is turned again
    # when it showed nothing.
    start_game
    wait_for_text 1 1 30
    press_until_wheel 4 history_shown || fail "wheel up did not open the history"
    xdotool click 5  # on the newest page: closes, back to the same wait
    poll_until 20 page_alone 1 || fail "after the history, page $(page_shown) is shown (or the history), expected page 1"
    # Wheel down within 150 ms of the history closing is the end of the
    # flick that closed it; this one comes later and moves on like a click.
    sleep 0.2
    press_until_wheel 5 text_shown 2 1 || fail "wheel down did not move on to page 2"
    ;;

ctrl_skip)
    start_game
    wait_for_text 1 1 30
    press_until 400 300 10 "page 2" text_shown 2 1  # page 1 read
    quit_game
    [ -s "$(find "$XDG_DATA_HOME" -name read.dat | head -1)" ] || fail "no read.dat after the first run"
    start_game
    xdotool keydown Control_L
    # Page 1 passes by itself; page 2, not read yet, stays: were Ctrl to pass
    # it, page 3 would follow within a second.
    wait_for_text 2 1 30
    sleep 2
    now=$(page_shown)
    xdotool keyup Control_L
    [ "$now" = 2 ] || fail "Ctrl went on to page $now, past the first page not read"
    ;;

auto)
    start_game
    wait_for_text 1 1 30
    [ "$(title)" = Velmora ] || fail "title '$(title)' before auto mode"
    press_key a  # on, and counts as a key for the wait: page 2
    poll_until 10 has_title "$wid" "Velmora - AUTO" || fail "title '$(title)' in auto mode"
    # No further input: page 2 rests 1,060 ms and moves on by itself (and
    # so do the pages after it, each about two seconds).
    wait_until 30 "page 3 or a later one" page_from 3
    ;;

*)
    fail "unknown case"
    ;;
esac
echo "PASS [reader $case_name]"
