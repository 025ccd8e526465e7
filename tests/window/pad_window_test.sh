#!/usr/bin/env bash
# pad_window_test.sh PAD_PLAYER GAME_DATA — a gamepad in the desktop build,
# through SDL's virtual joystick (PAD_PLAYER is the player with a pad the
# test plugs in and presses through lines on stdin): plugged in after
# start-up, A moves the text on, Start opens the side menu, the D-pad shows
# the mark, B goes back to the page; pulled out at a page wait, the program
# neither stalls nor ends (Return still moves the text on); plugged in again,
# Start, the D-pad down to Quit, A, ← to Yes and A end it with status 0.
#
# Runs itself again inside a fresh X server with openbox as the window
# manager. Exit status 0 is a pass. Set WINDOW_TEST_SHOTS to a folder to keep
# the screenshots.
set -euo pipefail
pad_player=$(realpath "$1")
game_data=$(realpath "$2")

fail() {
    echo "FAIL [pad]: $*" >&2
    [ -s "${work:-/nonexistent}/pad.out" ] && tail -5 "$work/pad.out" >&2
    [ -s "${work:-/nonexistent}/velmora.err" ] && tail -20 "$work/velmora.err" >&2
    exit 1
}

source "$(dirname "$0")/x_server.sh"
run_test_in_x_server 1280x1024x24 "Xvfb openbox xdotool xwininfo import compare convert" "$0" "$@"

source "$(dirname "$0")/desktop_session.sh"

mkdir -p "$work/game"
cp -r "$game_data" "$work/game/data"
# The pad's orders go through a FIFO held open here, so the player's stdin
# never ends while the test runs.
mkfifo "$work/pad_in"
exec 3<>"$work/pad_in"
: >"$work/pad.out"
launch_game() {
    (cd "$work/game" && exec "$pad_player" <"$work/pad_in" >"$work/pad.out" 2>"$work/velmora.err") &
}
shot_prefix=pad_
source "$(dirname "$0")/slot_steps.sh"
source "$(dirname "$0")/focus_steps.sh"

# One order to the pad; returns once the player's pad thread has done it.
orders=0
pad() {  # order...
    echo "$*" >&3
    orders=$((orders + 1))
    wait_until 20 "the pad to $*" answered "$orders"
    [ "$(tail -1 "$work/pad.out")" = "ok $*" ] || fail "the pad said: $(tail -1 "$work/pad.out")"
}
answered() { [ "$(grep -c '' "$work/pad.out")" -ge "$1" ]; }

# A button the program may not see (the pad is opened on its add event, and
# a screen reads buttons only once its fade is over): pressed again when its
# effect has not shown within the seconds, at most three times.
tap_until() {  # button seconds what command...
    local button=$1 seconds=$2 what=$3
    shift 3
    for _ in 1 2 3; do
        pad tap "$button"
        poll_until "$seconds" "$@" && return 0
    done
    fail "pressed $button three times, waiting for $what"
}

# From a waiting page: Start opens the menu, the D-pad shows the mark on Load.
menu_by_pad() {
    tap_until start 20 "the side menu to open" menu_up
    tap_until dpdown 10 "the mark on Load" mark_at "${menu_items[$menu_load]}"
}

start_game  # parks the pointer in the middle of the page; it stays there
wait_for_text "${demo_page1_click[@]}"
client_shot "$work/page1_click.png"

# Plugged in after start-up: A moves the text on.
pad attach
tap_until a 10 "A to move the text on" differs_from "$work/page1_click.png"
wait_for_text "${demo_page1_end[@]}"
client_shot "$work/page1_end.png"

# Start, the mark, B back to the page as it was.
menu_by_pad
tap_until b 10 "B to close the menu" shows "$work/page1_end.png"

# Pulled out at the wait: the program goes on, and the keyboard still reads on.
pad detach
xdotool key Return
wait_until 60 "the keyboard to read on to page 2" page_with "${demo_page2_end[@]}" "${demo_page1_end[@]}"
kill -0 "$game_pid" 2>/dev/null || fail "the program ended when the pad was pulled out"

# Plugged in again: quit through the dialog with the pad alone.
pad attach
menu_by_pad
for item in $(seq $((menu_load + 1)) $menu_quit); do
    tap_until dpdown 10 "the mark on item $item" mark_at "${menu_items[$item]}"
done
tap_until a 30 "the question to quit" dialog_up
tap_until dpleft 10 "the mark on No" mark_at "$answer_no"
tap_until dpleft 10 "the mark on Yes" mark_at "$answer_yes"
echo "tap a" >&3  # no answer: the program ends while A is still down
wait_exit "$game_pid" 30
[ "$exit_status" = 0 ] || fail "quit ended with status $exit_status"
echo "PASS [pad]"
