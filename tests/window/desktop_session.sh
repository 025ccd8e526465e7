# desktop_session.sh — sourced by the window tests once they run inside their
# own X server: a scratch folder, openbox as the window manager (so focus and
# the close button behave as on a desktop), cleanup of everything started,
# and the steps every test takes with a window.
#
# A step waits for what it means (a character on the page, a picture the
# program draws, a file it writes, a line a probe prints), never for the
# screen to stand still: a slow transition can look finished long before it
# is. Each wait has a generous limit and fails the test with what it waited
# for. The sourcing test defines fail.
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# What the player keeps for the reader (read.dat, saves of a game folder it
# cannot write) stays in the scratch folder, away from the real home.
export XDG_DATA_HOME="$work/xdg"
# And the reader's settings: none unless a test writes them.
export XDG_CONFIG_HOME="$work/config"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# ---------------------------------------------------------------- waiting

# Until a command succeeds, asked again every tenth of a second; status 1 when
# the seconds run out first.
poll_until() {  # seconds command...
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    while :; do
        "$@" && return 0
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# The same, failing the test with what it waited for.
wait_until() {  # seconds what command...
    local seconds=$1 what=$2
    shift 2
    poll_until "$seconds" "$@" || fail "waited $seconds s for $what"
}

process_gone() { ! kill -0 "$1" 2>/dev/null; }

# Waits for a process to end and sets exit_status; fails after a timeout.
wait_exit() {  # pid seconds
    poll_until "$2" process_gone "$1" || fail "process $1 still running after $2 s"
    exit_status=0
    wait "$1" || exit_status=$?
}

# ---------------------------------------------------------------- windows

# A visible window's id by its whole title. Asked again and again rather than
# with --sync: a search fails when a window goes away while xdotool walks the
# tree (a player before this one that the window manager is still taking
# down). Fails the test after 20 s.
find_window() {  # title -> window id
    local id=""
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "no window titled '$1'"
    echo "$id"
}

# Client-area origin and size as the X server sees them.
geometry() {  # window -> "x y w h"
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}

has_geometry() {  # window "x y w h"
    [ "$(geometry "$1")" = "$2" ]
}

has_size() {  # window "w h"
    local w h
    read -r _ _ w h <<<"$(geometry "$1")"
    [ "$w $h" = "$2" ]
}

has_title() {  # window title
    [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ]
}

has_focus() {  # window
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# The window manager's close (Alt+F4, which openbox turns into a close
# request) for the player with this pid; returns once it has ended or after
# about 10 s. On a loaded machine openbox has now and then let the key pass
# without closing anything; the player keeps a close request once it has one,
# so pressing again changes nothing for a player that got it and only makes
# up for a key that never became a request.
press_close() {  # pid
    local try
    for try in 1 2 3; do
        [ "$try" = 1 ] || { [ -n "${wid:-}" ] && activate "$wid"; }
        xdotool key alt+F4
        poll_until 3 process_gone "$1" && return 0
    done
    return 0
}

# Gives a window the focus and returns once the X server has it there: any
# input sent after this reaches the window after its focus event.
activate() {  # window
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
    wait_until 10 "the focus on window $1" has_focus "$1"
}

# The window the picture steps below look at: sets wid, ox and oy (the
# origin of its client area).
use_window() {  # title
    wid=$(find_window "$1")
    read -r ox oy _ _ <<<"$(geometry "$wid")"
}

# ---------------------------------------------------------------- pictures

# The 800 x 600 client area as a picture; a copy goes to WINDOW_TEST_SHOTS
# when that names a folder (prefixed with shot_prefix).
client_shot() {  # file
    import -window root -crop "800x600+$ox+$oy" +repage "$1"
    keep_shot "$1"
}

keep_shot() {  # file
    [ -n "${WINDOW_TEST_SHOTS:-}" ] || return 0
    mkdir -p "$WINDOW_TEST_SHOTS"
    cp "$1" "$WINDOW_TEST_SHOTS/${shot_prefix:-}$(basename "$1")"
}

# Brightest channel value (0..255) in a rectangle of a picture.
brightest() {  # file x y w h
    convert "$1" -crop "$4x$5+$2+$3" +repage -format '%[fx:int(255*maxima)]' info:
}

# Pixels that differ between two pictures, or between the same rectangle of both.
differing_pixels() {  # a b [w h x y]
    if [ $# -gt 2 ]; then
        convert "$1" -crop "$3x$4+$5+$6" +repage "$work/diff_a.png"
        convert "$2" -crop "$3x$4+$5+$6" +repage "$work/diff_b.png"
        compare -metric AE "$work/diff_a.png" "$work/diff_b.png" null: 2>&1 || true
    else
        compare -metric AE "$1" "$2" null: 2>&1 || true
    fi
}

# A rectangle of the client area as a picture.
area_shot() {  # file w h x y
    import -window root -crop "$2x$3+$((ox + $4))+$((oy + $5))" +repage "$1"
}

# True when the client area equals a picture of it (in a rectangle, if given).
shows() {  # file [w h x y]
    if [ $# -gt 1 ]; then
        local want="$work/shows_want_$2x$3+$4+$5_$(basename "$1")"
        [ -f "$want" ] || convert "$1" -crop "$2x$3+$4+$5" +repage "$want"
        area_shot "$work/shows_now.png" "$2" "$3" "$4" "$5"
        [ "$(differing_pixels "$want" "$work/shows_now.png")" = 0 ]
    else
        client_shot "$work/shows_now.png"
        [ "$(differing_pixels "$1" "$work/shows_now.png")" = 0 ]
    fi
}

differs_from() {  # file [w h x y]
    ! shows "$@"
}

# True when the client area shows every opaque pixel of a picture file drawn
# at (x, y) exactly: where the picture is opaque, the program's last frame of
# a fade-in shows its own colour and no earlier frame does.
shows_opaque() {  # picture x y
    local name w h
    name=$(basename "$1" .png)
    read -r w h <<<"$(identify -format '%w %h' "$1")"
    # The opaque pixels as a mask, and the picture's colours through it.
    if [ ! -f "$work/opaque_want_$name.png" ]; then
        convert "$1" -alpha extract -threshold 99.99% "$work/opaque_mask_$name.png"
        convert "$1" -alpha off "$work/opaque_mask_$name.png" -compose multiply -composite \
            "$work/opaque_want_$name.png"
    fi
    area_shot "$work/opaque_now.png" "$w" "$h" "$2" "$3"
    convert "$work/opaque_now.png" "$work/opaque_mask_$name.png" -compose multiply -composite \
        "$work/opaque_got.png"
    [ "$(differing_pixels "$work/opaque_want_$name.png" "$work/opaque_got.png")" = 0 ]
}

# ---------------------------------------------------------------- the page's text

# Where a place of the page's text grid lies in the client area. Columns run
# from 1 at the right (x 740) leftwards in steps of 44, places from 1 at the
# top (y 30) downwards in steps of 28; a glyph's ink stays inside the 28 x 28
# square from there, 、 and 。 in its upper right.
text_place() {  # column place -> "x y"
    echo "$((740 - 44 * ($1 - 1))) $((30 + 28 * ($2 - 1)))"
}

# True when a character stands fully drawn at the place. A character fades in
# with at most 75/255 of its white and is then drawn whole: its ink reaches
# pure white only at the end. So the page below the place must be darker than
# 250 (a dimmed or dark background, as under the demo's frame).
text_shown() {  # column place
    local x y
    read -r x y <<<"$(text_place "$1" "$2")"
    area_shot "$work/text_now.png" 28 28 "$x" "$y"
    [ "$(brightest "$work/text_now.png" 0 0 28 28)" -ge 250 ]
}

# True when nothing at all is drawn at the place (black).
text_absent() {  # column place
    local x y
    read -r x y <<<"$(text_place "$1" "$2")"
    area_shot "$work/text_now.png" 28 28 "$x" "$y"
    [ "$(brightest "$work/text_now.png" 0 0 28 28)" = 0 ]
}

# Until the character at a place is fully drawn: with the place of the last
# character before a wait, until the page waits for the reader.
wait_for_text() {  # column place [seconds]
    wait_until "${3:-120}" "a character at column $1, place $2 of the page" text_shown "$1" "$2"
}

# Until a page's first character (column 1, place 1) is fully drawn.
wait_first_page() {  # [seconds]
    wait_for_text 1 1 "${1:-120}"
}

# Where the demo game's pages wait for the reader: the column and place of
# the last character before the wait (each a 。).
demo_page1_click=(8 15)  # page 1, ...それだけ。▲
demo_page1_end=(10 9)    # page 1, ...読み返した。 and the page is full
demo_page2_end=(9 19)    # page 2, ...好きだった。 and the page is full
demo_page3_click=(6 11)  # page 3, ...凪だった。▲

# ---------------------------------------------------------------- input

# A press of the left button at a client position.
press() {  # x y
    xdotool mousemove $((ox + $1)) $((oy + $2))
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
}

# A press that the program may drop (it arrived while a transition still
# ran): pressed again when its effect has not shown within the seconds, at
# most three times. Only where a press the program did not take changes
# nothing.
press_until() {  # x y seconds what command...
    local x=$1 y=$2 seconds=$3 what=$4
    shift 4
    for _ in 1 2 3; do
        press "$x" "$y"
        poll_until "$seconds" "$@" && return 0
    done
    fail "pressed three times at ($x, $y), waiting for $what"
}

# The left button held at a client position until the command succeeds, then
# let go. For the program's screens that act on a button held down, whenever
# they come to look at it, and whose next screen waits for its release (the
# side menu's items, a slot of the save and load screens, the dialog's
# buttons). Held again when the program did not take it.
hold_until() {  # x y seconds what command...
    local x=$1 y=$2 seconds=$3 what=$4
    shift 4
    xdotool mousemove $((ox + x)) $((oy + y))
    for _ in 1 2 3; do
        xdotool mousedown 1
        if poll_until "$seconds" "$@"; then
            xdotool mouseup 1
            return 0
        fi
        xdotool mouseup 1
        sleep 0.2
    done
    fail "held the button three times at ($x, $y), waiting for $what"
}
