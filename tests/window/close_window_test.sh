#!/usr/bin/env bash
# close_window_test.sh CASE VELMORA GAME_DATA — the window manager's close
# (Alt+F4) ends the desktop build with status 0 from a loop other than the
# page wait: the side menu (menu), the save screen after a save
# (save_screen_after_a_save), the load screen (load_screen), the yes/no
# dialog (dialog), the history (history), and a 60 s sound effect the script
# waits for (effect_wait).
#
# Each case plays a small game of its own whose timing is known: no picture
# or a cut to one, a few characters, the demo's interface pictures. It waits
# until the screen it is about shows its picture at its place, closes, and
# expects the player gone within 10 s. Runs itself again inside a fresh X
# server with openbox as the window manager. Exit status 0 is a pass.
# Set WINDOW_TEST_SHOTS to a folder to keep the screenshots.
set -euo pipefail
case_name=$1
velmora=$(realpath "$2")
game_data=$(realpath "$3")

fail() {
    echo "FAIL [close_in_$case_name]: $*" >&2
    [ -s "${work:-/nonexistent}/velmora.out" ] && tail -20 "$work/velmora.out" >&2
    exit 1
}

source "$(dirname "$0")/x_server.sh"
run_test_in_x_server 1280x1024x24 "Xvfb openbox xdotool xwininfo import convert compare iconv" "$0" "$@"

source "$(dirname "$0")/desktop_session.sh"

game="$work/game"
mkdir -p "$game/data"
cp "$game_data"/system_left.png "$game_data"/save_menu.png "$game_data"/load_menu.png \
    "$game_data"/yes_no_dialog.png "$game_data"/history.jpg "$game_data"/bg_sea01.jpg "$game/data/"

launch_game() {
    (cd "$game" && SDL_AUDIODRIVER=dummy exec "$velmora") >"$work/velmora.out" 2>&1 &
}

source "$(dirname "$0")/slot_steps.sh"

# A script in Shift-JIS, from UTF-8 text.
script() {  # text
    printf '%s' "$1" | iconv -f UTF-8 -t CP932 >"$game/data/000_0001.txt"
}

# Little-endian bytes of a number.
le() {  # value bytes
    local i
    for ((i = 0; i < $2; i++)); do
        # shellcheck disable=SC2059
        printf "\\$(printf '%03o' $((($1 >> (8 * i)) & 255)))"
    done
}

# A WAV of silence: mono, 16 bits, 8000 frames a second.
silent_wav() {  # file seconds
    local data=$(($2 * 16000))
    {
        printf 'RIFF'; le $((36 + data)) 4; printf 'WAVEfmt '; le 16 4
        le 1 2; le 1 2; le 8000 4; le 16000 4; le 2 2; le 16 2
        printf 'data'; le "$data" 4
        head -c "$data" /dev/zero
    } >"$1"
}

# True when a rectangle of the client area shows the same rectangle of a
# picture (laid over black, as the program shows it over a black page).
picture_shown() {  # picture x y w h [screen_x screen_y]
    local picture=$1 x=$2 y=$3 w=$4 h=$5 sx=${6:-$2} sy=${7:-$3}
    convert "$picture" -background black -flatten -crop "${w}x$h+$x+$y" +repage "$work/want.png"
    client_shot "$work/screen.png"
    convert "$work/screen.png" -crop "${w}x$h+$sx+$sy" +repage "$work/got.png"
    [ "$(compare -metric AE -fuzz 5% "$work/want.png" "$work/got.png" null: 2>&1)" = 0 ]
}

# The window manager's close, then the player must be gone with status 0.
close_and_expect_zero() {
    local t0
    activate "$wid"
    t0=$(date +%s%N)
    press_close "$game_pid"
    wait_exit "$game_pid" 10
    echo "FIGURE close_in_${case_name}_ms $((($(date +%s%N) - t0) / 1000000))"
    [ "$exit_status" = 0 ] || fail "status $exit_status after the close, expected 0"
}

menu_panel() { picture_shown "$game/data/system_left.png" 20 30 180 220; }
history_up() { picture_shown "$game/data/history.jpg" 230 575 395 20; }

if [ "$case_name" = effect_wait ]; then
    # A cut to a picture, then a 60 s effect the script waits for.
    silent_wav "$game/data/se_long1.wav" 60
    script $'[bg_sea01.jp2][se_long1.wav]あいうえお\r\n■'
    start_game
    wait_until 30 "the cut picture" picture_shown "$game/data/bg_sea01.jpg" 100 100 300 300
    close_and_expect_zero
    echo "PASS [close_in_$case_name]"
    exit 0
fi

script $'あいうえお\r\n■'
start_game
wait_for_text 1 5  # the page's fifth character stands in the first column
xdotool mousemove $((ox + 20)) $((oy + 300))  # the left strip opens the menu
wait_until 30 "the side menu" menu_panel
case "$case_name" in
menu) ;;
save_screen_after_a_save)
    hold_until 50 150 30 "the save screen" save_screen_up
    hold_until 300 100 30 "the question to save into slot 1" dialog_up
    hold_until 290 330 30 "slot 1's files" slot1_saved "$game"
    wait_until 30 "the save screen after the save" save_screen_up
    ;;
load_screen) hold_until 50 110 30 "the load screen" load_screen_up ;;
dialog) hold_until 50 430 30 "the question to return to the title" dialog_up ;;
history) hold_until 80 185 30 "the history" history_up ;;
*) fail "unknown case" ;;
esac
close_and_expect_zero
if [ "$case_name" = save_screen_after_a_save ]; then
    [ "$(stat -c %s "$game/save01.bmp")" = 1440054 ] || fail "the slot's thumbnail is not whole"
fi
echo "PASS [close_in_$case_name]"
