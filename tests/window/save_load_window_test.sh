#!/usr/bin/env bash
# save_load_window_test.sh VELMORA GAME_DATA — a reader's save and load in the
# desktop build: read into the second page of the demo game, save into slot 1
# through the side menu, quit, start again, load slot 1, and see the saved
# page come back pixel for pixel.
#
# Runs itself again inside a fresh X server with openbox as the
# window manager and drives the window with xdotool. Exit status 0 is a pass.
# Set WINDOW_TEST_SHOTS to a folder to keep the screenshots.
set -euo pipefail
velmora=$(realpath "$1")
game_data=$(realpath "$2")

fail() {
    echo "FAIL [save_load]: $*" >&2
    exit 1
}

source "$(dirname "$0")/x_server.sh"
run_test_in_x_server 1280x1024x24 "Xvfb openbox xdotool xwininfo import compare" "$0" "$@"

source "$(dirname "$0")/desktop_session.sh"

mkdir -p "$work/game"
cp -r "$game_data" "$work/game/data"

launch_game() {
    (cd "$work/game" && exec "$velmora") >"$work/velmora.out" 2>&1 &
}
shot_prefix=save_load_

source "$(dirname "$0")/slot_steps.sh"

# ---------------------------------------------------------------- first run

start_game
wait_for_text "${demo_page1_click[@]}"
read_on
wait_for_text "${demo_page1_end[@]}"
read_on
wait_for_text "${demo_page2_end[@]}"
client_shot "$work/saved_page.png"

save_into_slot1 "$work/game"
grep -q 'data/000_0001.txt' "$work/game/save_01.txt" || fail "save_01.txt does not name the script"
leave_save_screen "$work/saved_page.png"

read_on
wait_for_text "${demo_page3_click[@]}"
quit_game

# ---------------------------------------------------------------- second run

start_game
wait_for_text "${demo_page1_click[@]}"
load_slot1
wait_for_text "${demo_page2_end[@]}"
poll_until 10 shows "$work/saved_page.png" || {
    client_shot "$work/restored_page.png"
    fail "the restored page differs from the saved one in $(differing_pixels "$work/saved_page.png" "$work/restored_page.png") pixels"
}
quit_game
echo "PASS [save_load]"
