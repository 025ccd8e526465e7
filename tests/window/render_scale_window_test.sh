#!/usr/bin/env bash
# render_scale_window_test.sh VELMORA GAME_DATA EDGE_STEEPNESS — the frame
# drawn at the display's resolution, on a 1920 x 1080 screen.
#
# Started with no options the player draws at twice 800 x 600 there: its
# window shows exactly what --render-scale=2 shows, and not what
# --render-scale=1 shows. In a window of 1200 x 900 and after F11 in
# fullscreen the text's edges are steeper than those of the 800 x 600 frame
# stretched to the same size (edge_steepness: the mean steepest step across
# the strokes). Switching to fullscreen and back at a click wait, during a
# transition and with the side menu open loses nothing: the wait still takes
# its click, the transition ends in its picture and the text after it, the
# menu still answers (quit, yes) and the player ends with status 0.
#
# Runs itself again inside a fresh X server with openbox as the window
# manager. Exit status 0 is a pass. Set WINDOW_TEST_SHOTS to a folder to keep
# the screenshots.
set -euo pipefail
velmora=$(realpath "$1")
game_data=$(realpath "$2")
steepness=$(realpath "$3")

fail() {
    echo "FAIL [render_scale]: $*" >&2
    for f in "${work:-/nonexistent}"/*.err; do [ -s "$f" ] && tail -5 "$f" >&2; done
    exit 1
}

source "$(dirname "$0")/x_server.sh"
run_test_in_x_server 1920x1080x24 "Xvfb openbox xdotool xwininfo import convert compare iconv" "$0" "$@"

source "$(dirname "$0")/desktop_session.sh"

# Edges at least this much steeper than the stretched frame's. The measure
# gives about 1.5 at 1200 x 900 and 1.6 at 1440 x 1080 (tools/bench.sh has
# the same measure at more sizes); a frame drawn at 800 x 600 and stretched
# gives 1.0.
least_ratio=1.3

game="$work/game"
mkdir -p "$game/data"
cp "$game_data"/system_left.png "$game_data"/yes_no_dialog.png "$game_data"/bg_sea01.jpg "$game/data/"
# A page of four full columns on black, a click wait, a transition to a
# picture, and five more characters that wait again.
column='漢字と「かな」の文章、東京の空は青い。'
{
    printf '%s\r\n%s\r\n%s\r\n%s▲\r\n' "$column" "$column" "$column" "$column"
    printf '[bg_sea01.jp1]あいうえお▲\r\n■'
} | iconv -f UTF-8 -t CP932 >"$game/data/000_0001.txt"

# The game screen's place in a client area of w x h: sets vx, vy, vw (4:3 kept).
view_in() {  # w h
    if [ $(($1 * 3)) -ge $(($2 * 4)) ]; then vw=$(($2 * 4 / 3)); else vw=$1; fi
    vx=$((($1 - vw) / 2))
    vy=$((($2 - vw * 3 / 4) / 2))
}

# A game rectangle (x y w h) as "w h x y" of the client area in the view set by view_in.
scaled_rect() {
    echo "$(($3 * vw / 800)) $(($4 * vw / 800)) $((vx + $1 * vw / 800)) $((vy + $2 * vw / 800))"
}

# True when the page's fourth column stands fully drawn (its last character
# at place 19 of column 4) in the view.
page_drawn() {
    local w h x y
    read -r w h x y <<<"$(scaled_rect $((740 - 44 * 3)) $((30 + 28 * 18)) 28 28)"
    area_shot "$work/place.png" "$w" "$h" "$x" "$y"
    [ "$(brightest "$work/place.png" 0 0 "$w" "$h")" -ge 200 ]
}

# The four columns of text as a picture of the client area (w x h).
text_shot() {  # file w h
    local cw ch cx cy
    view_in "$2" "$3"
    read -r cw ch cx cy <<<"$(scaled_rect 600 20 175 560)"
    area_shot "$1" "$cw" "$ch" "$cx" "$cy"
    keep_shot "$1"
}

# True when a game rectangle of the view shows the same rectangle of a
# picture (over black), as the view's scaling shows it: nearly every pixel
# within a few levels.
picture_in_view() {  # picture x y w h
    local w h x y differing
    read -r w h x y <<<"$(scaled_rect "$2" "$3" "$4" "$5")"
    area_shot "$work/in_view.png" "$w" "$h" "$x" "$y"
    convert "$1" -background black -flatten -crop "$4x$5+$2+$3" +repage -resize "${w}x$h!" "$work/in_view_want.png"
    differing=$(compare -metric AE -fuzz 12% "$work/in_view_want.png" "$work/in_view.png" null: 2>&1 | cut -d' ' -f1)
    [ "${differing%.*}" -lt $((w * h / 20)) ]
}

start_player() {  # name [options]
    local name=$1
    shift
    (cd "$game" && SDL_AUDIODRIVER=dummy exec "$velmora" "$@") >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    pid=$!
    use_window Velmora
    activate "$wid"
    xdotool mousemove $((ox + 400)) $((oy + 300))
}

# Sets windowed and full: the text's steepness in a 1200 x 900 window and in
# fullscreen. Leaves the player waiting at the page's click wait, fullscreen.
measure() {  # name
    local name=$1
    view_in 800 600
    wait_until 60 "the first page's four columns" page_drawn
    text_shot "$work/${name}_800.png" 800 600
    xdotool windowsize "$wid" 1200 900
    poll_until 20 has_size "$wid" "1200 900" || fail "the window was resized to $(geometry "$wid") (x y w h)"
    read -r ox oy _ _ <<<"$(geometry "$wid")"
    view_in 1200 900
    wait_until 20 "the page in the resized window" page_drawn
    text_shot "$work/${name}_window.png" 1200 900
    windowed=$("$steepness" "$work/${name}_window.png")
    xdotool key F11
    poll_until 20 has_geometry "$wid" "0 0 1920 1080" || fail "fullscreen covers $(geometry "$wid") (x y w h)"
    ox=0 oy=0
    view_in 1920 1080
    wait_until 20 "the page in fullscreen" page_drawn
    text_shot "$work/${name}_full.png" 1920 1080
    full=$("$steepness" "$work/${name}_full.png")
    echo "FIGURE ${name}_steepness window $windowed fullscreen $full"
}

end_player() {
    press_close "$pid"
    wait_exit "$pid" 10
}

# ---- the stretched frame, and the frame at 2 asked for by name
start_player one --render-scale=1
measure one
one_window=$windowed one_full=$full
end_player
start_player two --render-scale=2
measure two
end_player

# ---- started with no options: the scale the display asks for
start_player auto
measure auto
[ "$(differing_pixels "$work/auto_800.png" "$work/two_800.png")" = 0 ] ||
    fail "with no options the 800 x 600 window does not show the frame at scale 2"
[ "$(differing_pixels "$work/auto_800.png" "$work/one_800.png")" != 0 ] ||
    fail "with no options the window shows the 800 x 600 frame"
awk -v a="$windowed" -v b="$one_window" -v r="$least_ratio" 'BEGIN { exit !(a >= r * b) }' ||
    fail "text in the 1200 x 900 window: steepness $windowed, the stretched frame's $one_window"
awk -v a="$full" -v b="$one_full" -v r="$least_ratio" 'BEGIN { exit !(a >= r * b) }' ||
    fail "text in fullscreen: steepness $full, the stretched frame's $one_full"

# ---- switches that lose nothing. At the click wait: back to the window and
# to fullscreen again; the wait still takes its click.
xdotool key F11
poll_until 20 has_size "$wid" "1200 900" || fail "F11 left $(geometry "$wid") (x y w h), not the window"
xdotool key F11
poll_until 20 has_geometry "$wid" "0 0 1920 1080" || fail "the second F11 covers $(geometry "$wid") (x y w h)"
ox=0 oy=0
view_in 1920 1080
wait_until 20 "the page after two switches" page_drawn
! picture_in_view "$game/data/bg_sea01.jpg" 100 100 300 300 || fail "the picture shows before the transition"
# A click starts the transition; a switch right away lands in it.
xdotool mousemove $((vx + 400 * vw / 800)) $((vy + 300 * vw / 800)) click 1
xdotool key F11
poll_until 20 has_size "$wid" "1200 900" || fail "F11 during the transition left $(geometry "$wid") (x y w h)"
read -r ox oy _ _ <<<"$(geometry "$wid")"
view_in 1200 900
# The transition ends in the picture, and the five characters after it come
# (column 5 of the page).
fifth_shown() {
    local w h x y
    read -r w h x y <<<"$(scaled_rect $((740 - 44 * 4)) $((30 + 28 * 4)) 28 28)"
    area_shot "$work/fifth.png" "$w" "$h" "$x" "$y"
    [ "$(brightest "$work/fifth.png" 0 0 "$w" "$h")" -ge 250 ]
}
wait_until 60 "the picture after the transition" picture_in_view "$game/data/bg_sea01.jpg" 100 100 300 300
wait_until 60 "the fifth character after the transition" fifth_shown
# The side menu from the window's left edge, a switch while it is open, then
# quit and yes at their places in fullscreen.
menu_up() { picture_in_view "$game/data/system_left.png" 20 30 180 220; }
! menu_up || fail "the menu shows before the pointer reached the left edge"
xdotool mousemove $((ox + vx + 10)) $((oy + vy + 300 * vw / 800))
wait_until 30 "the side menu" menu_up
xdotool key F11
poll_until 20 has_geometry "$wid" "0 0 1920 1080" || fail "F11 with the menu open covers $(geometry "$wid") (x y w h)"
ox=0 oy=0
view_in 1920 1080
xdotool mousemove $((vx + 10)) $((vy + 300 * vw / 800))
wait_until 30 "the side menu in fullscreen" menu_up
question_up() {
    local w h x y
    read -r w h x y <<<"$(scaled_rect 236 255 324 30)"
    area_shot "$work/question.png" "$w" "$h" "$x" "$y"
    [ "$(brightest "$work/question.png" 0 0 "$w" "$h")" -ge 250 ]
}
read -r _ _ qx qy <<<"$(scaled_rect 46 470 1 1)"
hold_until "$qx" "$qy" 30 "the question to quit" question_up
read -r _ _ yx yy <<<"$(scaled_rect 290 330 1 1)"
hold_until "$yx" "$yy" 10 "the player to end" process_gone "$pid"
wait_exit "$pid" 10
[ "$exit_status" = 0 ] || fail "quit after the switches ended with status $exit_status"
echo "PASS [render_scale]"
