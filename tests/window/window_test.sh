#!/usr/bin/env bash
# window_test.sh CASE VELMORA PROBE — one window test of the desktop build.
#
# Runs itself again inside a fresh X server (Xvfb) with openbox as the
# window manager, so that focus, decorations and the close command behave as
# on a desktop, and drives the window with xdotool. Exit status 0 is a pass.
# Set WINDOW_TEST_SHOTS to a folder to keep the screenshots taken.
set -euo pipefail
case_name=$1
velmora=$(realpath "$2")
probe=$(realpath "$3")

fail() {
    echo "FAIL [$case_name]: $*" >&2
    # What the programs said, to tell a fault from a slow machine.
    for f in "${work:-/nonexistent}"/*.err; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }
    done
    exit 1
}

# ---------------------------------------------------------------- outside X

if [ "$case_name" = failing_video_driver ]; then
    # A video driver that does not exist: the kit cannot start, nothing runs,
    # and the status is -1 (255 as the shell sees it).
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    status=0
    (cd "$work" && SDL_VIDEODRIVER=nonexistent timeout 20 "$velmora") || status=$?
    [ "$status" = 255 ] || fail "status $status, expected 255"
    echo "PASS [$case_name]"
    exit 0
fi

if [ -z "${WINDOW_TEST_INNER:-}" ]; then
    for tool in Xvfb openbox xdotool xwininfo xprop import convert; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
    done
    # The server picks a free display itself and says which (-displayfd), so
    # tests running side by side never race for the same number.
    displayfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$displayfile" ] && break
        sleep 0.1
    done
    [ -s "$displayfile" ] || { kill "$xvfb" 2>/dev/null; fail "Xvfb did not start"; }
    status=0
    DISPLAY=":$(head -1 "$displayfile")" WINDOW_TEST_INNER=1 bash "$0" "$@" || status=$?
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -f "$displayfile"
    exit "$status"
fi

# ---------------------------------------------------------------- inside X

source "$(dirname "$0")/desktop_session.sh"

# Starts a program in a folder; its stdout goes to $work/<name>.out.
start() {  # name folder program
    (cd "$2" && exec "$3") >"$work/$1.out" 2>"$work/$1.err" &
    pids+=($!)
    last_pid=$!
}

find_window() {  # title -> window id
    local id
    id=$(timeout 15 xdotool search --sync --onlyvisible --name "^$1\$" | head -1) ||
        fail "no window titled '$1'"
    echo "$id"
}

# Client-area origin and size as the X server sees them.
geometry() {  # window -> "x y w h"
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}

activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
    sleep 0.3
}

# Waits for a process to end and sets exit_status; fails after a timeout.
wait_exit() {  # pid seconds
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && fail "process $1 still running after $2 s"
    exit_status=0
    wait "$1" || exit_status=$?
}

# The latest report line of a probe, after giving it time to see a change.
report() {  # name
    sleep 0.35
    grep '^pos ' "$work/$1.out" | tail -1
}

field() {  # "report line" key -> value
    echo "$1" | awk -v k="$2" '{for (i = 1; i < NF; i++) if ($i == k) {print $(i+1); exit}}'
}

expect_field() {  # name key expected what
    local line
    line=$(report "$1")
    [ "$(field "$line" "$2")" = "$3" ] || fail "$4: $2 is $(field "$line" "$2"), expected $3 ($line)"
}

screenshot() {  # file
    import -window root "$1"
    if [ -n "${WINDOW_TEST_SHOTS:-}" ]; then
        mkdir -p "$WINDOW_TEST_SHOTS"
        cp "$1" "$WINDOW_TEST_SHOTS/$case_name.png"
    fi
}

pixel() {  # file x y -> "r,g,b"
    convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# Brightest channel value (0..255) in a rectangle of a screenshot.
brightest() {  # file x y w h
    convert "$1" -crop "$4x$5+$2+$3" +repage -format '%[fx:int(255*maxima)]' info:
}

# A game folder whose first script sets one short page.
make_game() {  # folder
    mkdir -p "$1/data"
    printf '\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a\r\n\xe2\x96\xa0' |
        iconv -f UTF-8 -t CP932 >"$1/data/000_0001.txt"
}

# ---------------------------------------------------------------- cases

case "$case_name" in
title_and_size)
    make_game "$work/game"
    start velmora "$work/game" "$velmora"
    wid=$(find_window Velmora)
    read -r _ _ w h <<<"$(geometry "$wid")"
    [ "$w" = 800 ] && [ "$h" = 600 ] || fail "client area ${w}x${h}, expected 800x600"
    [ "$(xdotool getwindowname "$wid")" = Velmora ] || fail "title '$(xdotool getwindowname "$wid")'"
    ;;

first_page_shown)
    make_game "$work/game"
    start velmora "$work/game" "$velmora"
    wid=$(find_window Velmora)
    read -r x y _ _ <<<"$(geometry "$wid")"
    sleep 2.5  # five characters fade in over six refreshes each
    screenshot "$work/shot.png"
    # The first character stands in the top-right column (740, 30); the
    # middle of the page stays black.
    [ "$(brightest "$work/shot.png" $((x + 740)) $((y + 30)) 28 28)" -ge 200 ] ||
        fail "no character at the top of the first column"
    [ "$(brightest "$work/shot.png" $((x + 740)) $((y + 142)) 28 28)" -ge 200 ] ||
        fail "no fifth character in the first column"
    [ "$(brightest "$work/shot.png" $((x + 100)) $((y + 100)) 500 400)" = 0 ] ||
        fail "something drawn in the middle of an empty page"
    ;;

close_button_ends_with_zero)
    # Closing while the text waits for the reader ends the program at once
    # with status 0; once by the window manager's close command (alt+F4) and
    # once by clicking the close button of the title bar.
    for how in alt_f4 title_button; do
        make_game "$work/$how"
        start "$how" "$work/$how" "$velmora"
        pid=$last_pid
        wid=$(find_window Velmora)
        sleep 1.5
        activate "$wid"
        if [ "$how" = alt_f4 ]; then
            xdotool key alt+F4
        else
            # The frame's top-right corner holds openbox's close button.
            read -r x y w _ <<<"$(geometry "$wid")"
            top=""
            for _ in $(seq 50); do
                top=$(xprop -id "$wid" _NET_FRAME_EXTENTS | awk -F'[=,]' '/=/ {print $4 + 0}')
                [ -n "$top" ] && [ "$top" -gt 0 ] && break
                sleep 0.1
            done
            [ -n "$top" ] && [ "$top" -gt 0 ] || fail "the window manager gave no title bar"
            xdotool mousemove $((x + w - 10)) $((y - top / 2)) click 1
        fi
        wait_exit "$pid" 10
        [ "$exit_status" = 0 ] || fail "$how: status $exit_status, expected 0"
    done
    ;;

pointer_outside_window)
    start probe "$work" "$probe"
    wid=$(find_window "Velmora probe")
    read -r x y _ _ <<<"$(geometry "$wid")"
    activate "$wid"
    for offset in "10 20" "0 0" "799 599" "800 600" "-30 -20" "850 640" "-1 300"; do
        read -r dx dy <<<"$offset"
        xdotool mousemove $((x + dx)) $((y + dy))
        line=$(report probe)
        [ "$(field "$line" pos) $(echo "$line" | awk '{print $3}')" = "$dx $dy" ] ||
            fail "pointer at client ($dx, $dy) read as: $line"
    done
    ;;

keys_buttons_and_focus)
    start probe "$work" "$probe"
    wid=$(find_window "Velmora probe")
    read -r x y _ _ <<<"$(geometry "$wid")"
    activate "$wid"
    xdotool mousemove $((x + 400)) $((y + 300))
    expect_field probe active 1 "focused window"
    expect_field probe any 0 "nothing held"
    for pair in "Return return" "KP_Enter enter" "space space" "Shift_L shift"; do
        read -r key name <<<"$pair"
        xdotool keydown "$key"
        expect_field probe "$name" 1 "$key held"
        expect_field probe any 1 "$key held"
        xdotool keyup "$key"
        expect_field probe "$name" 0 "$key released"
    done
    # Caps Lock does not count as an input for the wait for any key.
    xdotool keydown Caps_Lock
    expect_field probe any 0 "Caps Lock held"
    xdotool keyup Caps_Lock key Caps_Lock
    for pair in "1 1" "3 2" "2 4"; do
        read -r button bit <<<"$pair"
        xdotool mousedown "$button"
        expect_field probe buttons "$bit" "button $button held"
        expect_field probe any 1 "button $button held over the window"
        xdotool mouseup "$button"
        expect_field probe buttons 0 "button $button released"
    done
    # A second window takes the focus away, and gives it back.
    start probe2 "$work" "$probe"
    sleep 1
    wid2=$(xdotool search --onlyvisible --name '^Velmora probe$' | grep -v "^$wid\$" | head -1)
    [ -n "$wid2" ] || fail "no second probe window"
    activate "$wid2"
    expect_field probe active 0 "another window focused"
    activate "$wid"
    expect_field probe active 1 "focus back"
    ;;

picture_reaches_the_screen)
    start probe "$work" "$probe"
    wid=$(find_window "Velmora probe")
    read -r x y _ _ <<<"$(geometry "$wid")"
    xdotool mousemove 5 5
    sleep 1
    # The second flip changed only the white square at the top-left corner.
    # The picture must also come back after the window was hidden and shown.
    for moment in shown restored; do
        if [ "$moment" = restored ]; then
            xdotool windowminimize --sync "$wid"
            sleep 0.5
            xdotool windowmap --sync "$wid" windowactivate --sync "$wid"
            sleep 1
        fi
        screenshot "$work/$moment.png"
        for check in "400 300 200,40,40" "750 575 40,40,200" "799 599 40,40,200" \
                     "5 5 255,255,255" "10 10 200,40,40" "0 0 255,255,255"; do
            read -r px py want <<<"$check"
            got=$(pixel "$work/$moment.png" $((x + px)) $((y + py)))
            [ "$got" = "$want" ] || fail "$moment: client pixel ($px, $py) is $got, expected $want"
        done
    done
    ;;

*)
    fail "unknown case"
    ;;
esac
echo "PASS [$case_name]"
