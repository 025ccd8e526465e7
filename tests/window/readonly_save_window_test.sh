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

if [ -z "${WINDOW_TEST_INNER:-}" ]; then
    for tool in Xvfb openbox xdotool xwininfo import compare setpriv; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
    done
    id nobody >/dev/null 2>&1 || fail "no user nobody"
    source "$(dirname "$0")/x_server.sh"
    x_server_options=(-ac)
    status=0
    run_in_x_server 1280x1024x24 env WINDOW_TEST_INNER=1 bash "$0" "$@" || status=$?
    exit "$status"
fi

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

source "$(dirname "$0")/slot_steps.sh"

# ---------------------------------------------------------------- first run

start_game
sleep 6  # music and the first picture fade in before the text
wait_still 90
shot "$work/saved_page.png"

open_menu
press 50 150  # save
sleep 2
press 300 100  # slot 1
sleep 1
press 290 330  # yes
sleep 3
thumbnail=$(find "$work/data_home/velmora" -name save01.bmp 2>/dev/null | head -1)
[ -n "$thumbnail" ] || fail "no thumbnail in the reader's folder"
[ "$(stat -c %s "$thumbnail")" = 1440054 ] || fail "the thumbnail is not an 800x600 BMP"
slots=$(dirname "$thumbnail")
grep -q 'data/000_0001.txt' "$slots/save_01.txt" || fail "save_01.txt does not name the script"
for n in 1 2 3; do
    [ -f "$slots/save_list_0$n.txt" ] || fail "slot $n has no page list in the reader's folder"
done
[ "$(stat -c %U "$slots/save_01.txt")" = nobody ] || fail "the slot is not the reader's own"
extra=$(ls -A "$work/game" | grep -vx data || true)
[ -z "$extra" ] || fail "written into the game folder: $extra"
leftovers=$(ls -A "$slots" | grep -v -E '^save(_list)?_?0[123]\.(txt|bmp)$' || true)
[ -z "$leftovers" ] || fail "left in the reader's folder: $leftovers"
press 640 550  # back: the menu closes
wait_still 20
quit_game

# ---------------------------------------------------------------- second run

start_game
sleep 6
wait_still 90
open_menu
press 50 110  # load
sleep 2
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
echo "PASS [readonly_save]"
