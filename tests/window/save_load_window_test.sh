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

if [ -z "${WINDOW_TEST_INNER:-}" ]; then
    for tool in Xvfb openbox xdotool xwininfo import compare; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
    done
    source "$(dirname "$0")/x_server.sh"
    status=0
    run_in_x_server 1280x1024x24 env WINDOW_TEST_INNER=1 bash "$0" "$@" || status=$?
    exit "$status"
fi

source "$(dirname "$0")/desktop_session.sh"

mkdir -p "$work/game"
cp -r "$game_data" "$work/game/data"

launch_game() {
    (cd "$work/game" && exec "$velmora") >"$work/velmora.out" 2>&1 &
}

source "$(dirname "$0")/slot_steps.sh"

# ---------------------------------------------------------------- first run

start_game
sleep 6  # music and the first picture fade in before the text
wait_still 90
press 400 300  # past the click wait
wait_still 60
press 400 300  # on to page 2
wait_still 90
shot "$work/saved_page.png"

open_menu
press 50 150  # save
sleep 1.5
press 300 100  # slot 1
sleep 1
press 290 330  # yes
sleep 2
[ "$(stat -c %s "$work/game/save01.bmp" 2>/dev/null)" = 1440054 ] || fail "no 800x600 thumbnail written"
grep -q 'data/000_0001.txt' "$work/game/save_01.txt" || fail "save_01.txt does not name the script"
press 640 550  # back: the menu closes
wait_still 20
[ "$(differing_pixels "$work/saved_page.png" "$work/still_last.png")" = 0 ] ||
    fail "the page is not back as it was after saving"

press 400 300  # read on
wait_still 90
quit_game

# ---------------------------------------------------------------- second run

start_game
sleep 6
wait_still 90
open_menu
press 50 110  # load
sleep 1.5
press 300 100  # slot 1
sleep 1
press 290 330  # yes
xdotool mousemove $((ox + 400)) $((oy + 300))
sleep 4
wait_still 120
shot "$work/restored_page.png"
diff=$(differing_pixels "$work/saved_page.png" "$work/restored_page.png")
[ "$diff" = 0 ] || fail "the restored page differs from the saved one in $diff pixels"
quit_game
echo "PASS [save_load]"
