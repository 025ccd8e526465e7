#!/usr/bin/env bash
# readonly_save_window_test.sh VELMORA GAME_DATA — the desktop build run as
# user nobody on a game folder nobody can write (a game installed for all
# users): a save into slot 1 lands in the reader's own folder under
# XDG_DATA_HOME, nothing is written beside data/, and after a restart the
# slot loads back to the saved page, pixel for pixel.
#
# Runs itself again inside a fresh X server (access control off
# so that another user may connect) with openbox as the window manager and
# drives the window with xdotool. Exit status 0 is a pass. Set
# WINDOW_TEST_SHOTS to a folder to keep the screenshots.
set -euo pipefail
velmora=$(realpath "$1")
game_data=$(realpath "$2")

fail() {
    echo "FAIL [readonly_save]: $*" >&2
    [ -s "${work:-/nonexistent}/velmora.err" ] && { echo "--- stderr" >&2; tail -20 "$work/velmora.err" >&2; }
    exit 1
}

source "$(dirname "$0")/x_server.sh"
if [ -z "${WINDOW_TEST_INNER:-}" ]; then
    id nobody >/dev/null 2>&1 || fail "no user nobody"
    x_server_options=(-ac)
fi
run_test_in_x_server 1280x1024x24 "Xvfb openbox xdotool xwininfo import compare setpriv" "$0" "$@"

source "$(dirname "$0")/desktop_session.sh"

# Everything nobody needs is reachable: the program, a read-only game, and
# a data home of its own.
chmod 755 "$work"
install -m 755 "$velmora" "$work/velmora"
mkdir -p "$work/game" "$work/data_home"
cp -r "$game_data" "$work/game/data"
chmod -R a+rX,a-w "$work/game"
chown nobody:nogroup "$work/data_home"

launch_game() {
    (cd "$work/game" && exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME=/nonexistent XDG_DATA_HOME="$work/data_home" "$work/velmora") \
        >"$work/velmora.out" 2>"$work/velmora.err" &
}
shot_prefix=readonly_save_

source "$(dirname "$0")/slot_steps.sh"

# ---------------------------------------------------------------- first run

start_game
wait_for_text "${demo_page1_click[@]}"
client_shot "$work/saved_page.png"

save_into_slot1 "$work/data_home/velmora"
slots=$(dirname "$(find "$work/data_home/velmora" -name save01.bmp | head -1)")
for n in 1 2 3; do
    [ -f "$slots/save_list_0$n.txt" ] || fail "slot $n has no page list in the reader's folder"
done
[ "$(stat -c %U "$slots/save_01.txt")" = nobody ] || fail "the slot is not the reader's own"
extra=$(ls -A "$work/game" | grep -vx data || true)
[ -z "$extra" ] || fail "written into the game folder: $extra"
leftovers=$(ls -A "$slots" | grep -v -E '^save(_list)?_?0[123]\.(txt|bmp)$' || true)
[ -z "$leftovers" ] || fail "left in the reader's folder: $leftovers"
leave_save_screen "$work/saved_page.png"
quit_game

# ---------------------------------------------------------------- second run

start_game
wait_for_text "${demo_page1_click[@]}"
load_slot1
wait_for_text "${demo_page1_click[@]}"
poll_until 10 shows "$work/saved_page.png" || {
    client_shot "$work/restored_page.png"
    fail "the restored page differs from the saved one in $(differing_pixels "$work/saved_page.png" "$work/restored_page.png") pixels"
}
quit_game
echo "PASS [readonly_save]"
