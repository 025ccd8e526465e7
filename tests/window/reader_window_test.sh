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

if [ -z "${WINDOW_TEST_INNER:-}" ]; then
    for tool in Xvfb openbox xdotool xwininfo import convert iconv; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
    done
    source "$(dirname "$0")/x_server.sh"
    status=0
    run_in_x_server 1280x1024x24 env WINDOW_TEST_INNER=1 bash "$0" "$@" || status=$?
    exit "$status"
fi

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

start_game() {
    (cd "$work/game" && exec "$velmora") >"$work/velmora.out" 2>"$work/velmora.err" &
    game_pid=$!
    pids+=($game_pid)
    wid=$(find_window Velmora)
    read -r ox oy _ _ <<<"$(geometry "$wid")"
    activate "$wid"
    xdotool mousemove $((ox + 400)) $((oy + 300))
}

shot() {  # file
    import -window root -crop "800x600+$ox+$oy" +repage "$1"
    if [ -n "${WINDOW_TEST_SHOTS:-}" ]; then
        mkdir -p "$WINDOW_TEST_SHOTS"
        cp "$1" "$WINDOW_TEST_SHOTS/reader_${case_name}_$(basename "$1")"
    fi
}

brightest() {  # file x y w h -> 0..255
    convert "$1" -crop "$4x$5+$2+$3" +repage -format '%[fx:int(255*maxima)]' info:
}

# The page on the screen: the column (1 to 16, from the right) whose first
# place holds a character; 0 when none does (or during a fade). One pass of
# convert: the strip of first places scaled to one pixel a column.
page_shown() {
    local file="$work/page.png"
    shot "$file"
    convert "$file" -crop 704x28+80+32 +repage -scale '16x1!' txt:- |
        sed -n 's/^\([0-9]*\),0: (\([0-9.]*\),.*/\1 \2/p' |
        awk '$2 > 12 {col = 16 - $1} END {print col + 0}'
}

# Until the screen shows page $1 (polls for up to $2 seconds).
wait_page() {  # page seconds
    local now=0
    for _ in $(seq $(($2 * 4))); do
        now=$(page_shown)
        [ "$now" = "$1" ] && return 0
        sleep 0.25
    done
    fail "page $now shown, expected page $1 within $2 s"
}

# Until the screen shows page $1 or a later one.
wait_page_from() {  # page seconds
    local now=0
    for _ in $(seq $(($2 * 4))); do
        now=$(page_shown)
        [ "$now" -ge "$1" ] && return 0
        sleep 0.25
    done
    fail "page $now shown, expected page $1 or later within $2 s"
}

title() { xdotool getwindowname "$wid"; }

# Presses the program can see: held across several of its polls.
press_key() {  # key
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
}
click_page() {
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
}

quit_game() {
    xdotool key alt+F4
    for _ in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the program did not end on the close button"
    wait "$game_pid" || fail "the program ended with status $?"
}

case "$case_name" in
wheel)
    start_game
    wait_page 1 10
    sleep 0.5
    # The history: its picture covers the black screen below the text.
    xdotool click 4
    sleep 1.5
    shot "$work/history.png"
    [ "$(brightest "$work/history.png" 100 560 600 40)" -ge 40 ] || fail "wheel up did not open the history"
    xdotool click 5  # on the newest page: closes, back to the same wait
    sleep 1.5
    [ "$(page_shown)" = 1 ] || fail "after the history, page $(page_shown) is shown, expected page 1"
    shot "$work/back.png"
    [ "$(brightest "$work/back.png" 100 560 600 40)" = 0 ] || fail "the history did not close"
    xdotool click 5  # well after the 150 ms: moves on like a click
    wait_page 2 10
    ;;

ctrl_skip)
    start_game
    wait_page 1 10
    click_page  # page 1 read
    wait_page 2 10
    sleep 0.5
    quit_game
    [ -s "$(find "$XDG_DATA_HOME" -name read.dat | head -1)" ] || fail "no read.dat after the first run"
    start_game
    xdotool keydown Control_L
    # Page 1 passes by itself; page 2, not read yet, stays.
    wait_page 2 10
    sleep 2
    now=$(page_shown)
    xdotool keyup Control_L
    [ "$now" = 2 ] || fail "Ctrl went on to page $now, past the first page not read"
    ;;

auto)
    start_game
    wait_page 1 10
    [ "$(title)" = Velmora ] || fail "title '$(title)' before auto mode"
    press_key a  # on, and counts as a key for the wait: page 2
    sleep 0.3
    [ "$(title)" = "Velmora - AUTO" ] || fail "title '$(title)' in auto mode"
    # No further input: page 2 rests 1,060 ms and moves on by itself (and
    # so do the pages after it, each about two seconds).
    wait_page_from 3 10
    ;;

*)
    fail "unknown case"
    ;;
esac
echo "PASS [reader $case_name]"
