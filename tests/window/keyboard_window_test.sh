#!/usr/bin/env bash
# keyboard_window_test.sh VELMORA GAME_DATA — the demo game read with the
# keyboard alone in the desktop build: Return reads to the end of page 2,
# Escape opens the side menu there, the arrows move a mark over its items,
# Return chooses Save and slot 2 is saved through the dialog, Escape goes back
# to the page; read on into page 3, then Escape, Load and slot 2 bring the
# saved page back; Quit, ← → over the
# dialog's answers and Return on Yes end the program with status 0. The
# pointer is parked in the middle at the start and never moves again.
#
# Runs itself again inside a fresh X server with openbox as the window
# manager. Exit status 0 is a pass. Set WINDOW_TEST_SHOTS to a folder to keep
# the screenshots.
set -euo pipefail
velmora=$(realpath "$1")
game_data=$(realpath "$2")

fail() {
    echo "FAIL [keyboard]: $*" >&2
    [ -s "${work:-/nonexistent}/velmora.out" ] && tail -20 "$work/velmora.out" >&2
    exit 1
}

source "$(dirname "$0")/x_server.sh"
run_test_in_x_server 1280x1024x24 "Xvfb openbox xdotool xwininfo import compare convert" "$0" "$@"

source "$(dirname "$0")/desktop_session.sh"

mkdir -p "$work/game"
cp -r "$game_data" "$work/game/data"
launch_game() {
    (cd "$work/game" && exec "$velmora") >"$work/velmora.out" 2>&1 &
}
shot_prefix=keyboard_
source "$(dirname "$0")/slot_steps.sh"
source "$(dirname "$0")/focus_steps.sh"

# A key that the program may drop (it came while a fade still ran, before the
# screen reads the keys): pressed again when its effect has not shown within
# the seconds, at most three times. Only where a press the program did not
# take changes nothing, and the effect shows long before the seconds end.
key_until() {  # key seconds what command...
    local key=$1 seconds=$2 what=$3
    shift 3
    for _ in 1 2 3; do
        xdotool key "$key"
        poll_until "$seconds" "$@" && return 0
    done
    fail "pressed $key three times, waiting for $what"
}

# A key that moves the mark: it must then stand on the item.
move_mark() {  # key "x1 y1 x2 y2" [colour]
    key_until "$1" 10 "the mark at ($2) after $1" mark_at "$2" "${3:-}"
}

# From a waiting page: Escape opens the menu, Down shows the mark on Load.
menu_by_keys() {
    key_until Escape 20 "the side menu to open" menu_up
    move_mark Down "${menu_items[$menu_load]}"
}

# On a slot screen (its mark's colour): the mark on slot 1, then slot 2,
# Return, and the dialog's Yes chosen with the keys.
slot2_and_yes() {  # colour
    move_mark Down "${slot_marks[0]}" "$1"
    move_mark Down "${slot_marks[1]}" "$1"
    key_until Return 30 "the dialog" dialog_up
    move_mark Left "$answer_no"  # the first press shows the mark, on No
    move_mark Left "$answer_yes"
}

start_game  # parks the pointer in the middle of the page; it stays there
wait_for_text "${demo_page1_click[@]}"
client_shot "$work/page1_click.png"
key_until Return 10 "the text to move on" differs_from "$work/page1_click.png"
wait_for_text "${demo_page1_end[@]}"
client_shot "$work/page1_end.png"
key_until Return 10 "the text to move on" differs_from "$work/page1_end.png"
wait_for_page "${demo_page2_end[@]}" "${demo_page1_end[@]}"
client_shot "$work/saved_page.png"

# Save into slot 2.
menu_by_keys
move_mark Down "${menu_items[$menu_save]}"
key_until Return 30 "the save screen" save_screen_up
slot2_and_yes "$save_mark"
xdotool key Return
wait_until 30 "slot 2's files" slot2_saved "$work/game"
wait_until 30 "the save screen after the save" save_screen_up
key_until Escape 10 "the page back as it was before the menu" shows "$work/saved_page.png"
! grep -qs 'data/000_0001.txt' "$work/game/save_01.txt" || fail "slot 1 was saved into as well"

# Read on into page 3, then load slot 2.
key_until Return 10 "the text to move on" differs_from "$work/saved_page.png"
wait_for_page "${demo_page3_click[@]}" "${demo_page2_end[@]}"
menu_by_keys
key_until Return 30 "the load screen" load_screen_up
slot2_and_yes "$load_mark"
xdotool key Return
wait_until 60 "the screen to go black for the load" screen_black
wait_for_text "${demo_page2_end[@]}"
poll_until 10 shows "$work/saved_page.png" || {
    client_shot "$work/restored_page.png"
    fail "the restored page differs from the saved one in $(differing_pixels "$work/saved_page.png" "$work/restored_page.png") pixels"
}

# Quit: the dialog's answers both ways, Return on Yes.
menu_by_keys
for item in $(seq $((menu_load + 1)) $menu_quit); do
    move_mark Down "${menu_items[$item]}"
done
key_until Return 30 "the question to quit" dialog_up
move_mark Left "$answer_no"
move_mark Left "$answer_yes"
move_mark Right "$answer_no"
move_mark Left "$answer_yes"
xdotool key Return
wait_exit "$game_pid" 30
[ "$exit_status" = 0 ] || fail "quit ended with status $exit_status"
echo "PASS [keyboard]"
