#!/usr/bin/env bash
# window_test.sh CASE VELMORA PROBE — one window test of the desktop build.
#
# Runs itself again inside a fresh X server (Xvfb) with openbox as the
# window manager, so that focus, decorations and the close command behave as
# on a desktop, and drives the window with xdotool. Exit status 0 is a pass.
# Set WINDOW_TEST_SHOTS to a folder to keep the screenshots taken. Cases that
# measure print their figures as "FIGURE name value" lines.
set -euo pipefail
case_name=$1
velmora=$(realpath "$2")
probe=$(realpath "$3")
game_data=$(realpath "$(dirname "$0")/../../game/data")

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
    # The kit cannot start: a video driver that does not exist, or no display
    # at all (SDL would otherwise fall back on a driver that draws into memory
    # and the story would play behind a window no one sees). Nothing runs, the
    # status is -1 (255 as the shell sees it), and stderr says why.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp -r "$game_data" "$work/data"
    while IFS='|' read -r setting said; do
        status=0
        # shellcheck disable=SC2086
        (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR $setting \
            SDL_AUDIODRIVER=dummy timeout 20 "$velmora") 2>"$work/err" || status=$?
        [ "$status" = 255 ] || fail "$setting: status $status, expected 255"
        grep -q "^velmora: $said" "$work/err" || fail "$setting: stderr does not say '$said': $(cat "$work/err")"
    done <<'CASES'
SDL_VIDEODRIVER=nonexistent|cannot open a window
DISPLAY=:4242|no display to open a window on
CASES
    echo "PASS [$case_name]"
    exit 0
fi

# A first script that starts the demo's music at once and then waits for the
# reader after a few characters.
music_page() {  # file
    printf '[BGM_0001.wa2]\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe2\x96\xb2\xe3\x81\x88\r\n\xe2\x96\xa0' |
        iconv -f UTF-8 -t CP932 >"$1"
}

source "$(dirname "$0")/x_server.sh"

if [ "$case_name" = lost_server ]; then
    # The X server goes away under a running player, ten times, at moments
    # from the first picture's fade to the waiting text: each run ends with
    # status 0 and leaves no core. The audio thread mixes all the while (the
    # dummy driver stands in for a sound card), so a player that ended by
    # freeing the mixer under it would crash.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/game"
    cp -r "$game_data" "$work/game/data"
    # Music from the first cell, then a little text and its wait.
    music_page "$work/game/data/000_0001.txt"
    round=0
    for delay in 0.1 0.4 0.8 1.2 1.6 2.0 2.5 0.2 0.6 1.0; do
        round=$((round + 1))
        start_x_server 1280x1024x24 || fail "Xvfb did not start"
        status=0
        (
            ulimit -c unlimited 2>/dev/null || true
            cd "$work/game"
            DISPLAY=$display SDL_AUDIODRIVER=dummy exec "$velmora"
        ) >"$work/out" 2>"$work/err" &
        player=$!
        shown=no
        for _ in $(seq 150); do
            DISPLAY=$display xdotool search --onlyvisible --name '^Velmora$' >/dev/null 2>&1 && { shown=yes; break; }
            sleep 0.1
        done
        [ "$shown" = yes ] || fail "round $round: no window in 15 s ($(head -c 300 "$work/err"))"
        sleep "$delay"
        kill "$xvfb"
        wait "$xvfb" 2>/dev/null || true
        for _ in $(seq 100); do
            kill -0 "$player" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$player" 2>/dev/null && { kill -9 "$player"; fail "round $round: still running 10 s after the server went"; }
        wait "$player" || status=$?
        [ "$status" = 0 ] || fail "round $round: status $status ($(head -c 300 "$work/err"))"
        ls "$work/game" | grep -q '^core' && fail "round $round: a core dump was written"
    done
    echo "PASS [$case_name]"
    exit 0
fi

case "$case_name" in
    fullscreen_and_resize) screen=1366x768x24 ;;  # a 16:9 laptop screen
    scaled_window) screen=1920x1440x24 ;;
    *) screen=1280x1024x24 ;;
esac
run_test_in_x_server "$screen" "Xvfb openbox xdotool xwininfo xprop import convert compare" "$0" "$@"

# ---------------------------------------------------------------- inside X

source "$(dirname "$0")/desktop_session.sh"

# Starts a program in a folder; its stdout goes to $work/<name>.out.
start() {  # name folder program [arguments]
    local name=$1 folder=$2
    shift 2
    (cd "$folder" && exec "$@") >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    last_pid=$!
}

# ---------------------------------------------------------------- a probe's reports

# The probe prints what the kit reads every 30 ms: "pos X Y active A ...".
latest_report() {  # name
    grep '^pos ' "$work/$1.out" | tail -1
}

field() {  # "report line" key -> value
    echo "$1" | awk -v k="$2" '{for (i = 1; i < NF; i++) if ($i == k) {print $(i+1); exit}}'
}

reports_pos() {  # name "x y"
    local line
    line=$(latest_report "$1")
    [ "$(field "$line" pos) $(echo "$line" | awk '{print $3}')" = "$2" ]
}

reports_more_than() {  # name count
    [ "$(grep -c '^pos ' "$work/$1.out")" -gt "$2" ]
}

# A report printed after the probe had taken every input sent before: the
# pointer moves to a spot of its own, and once a report shows it there, the
# next one comes after the probe has read everything the X server sent
# before that move.
sync_spot=0
synced_report() {  # name
    sync_spot=$((1 - sync_spot))
    xdotool mousemove $((ox + 400 + sync_spot)) $((oy + 300))
    wait_until 20 "the probe to report the pointer at ($((400 + sync_spot)), 300)" \
        reports_pos "$1" "$((400 + sync_spot)) 300"
    local seen
    seen=$(grep -c '^pos ' "$work/$1.out")
    wait_until 20 "another report of the probe" reports_more_than "$1" "$seen"
    latest_report "$1"
}

expect_field() {  # name key expected what
    local line
    line=$(synced_report "$1")
    [ "$(field "$line" "$2")" = "$3" ] || fail "$4: $2 is $(field "$line" "$2"), expected $3 ($line)"
}

# Until the pointer at client (x, y) is reported as (gx, gy).
expect_pointer() {  # name x y gx gy
    xdotool mousemove $((ox + $2)) $((oy + $3))
    poll_until 20 reports_pos "$1" "$4 $5" ||
        fail "pointer at client ($2, $3) read as: $(latest_report "$1"), expected ($4, $5)"
}

# ---------------------------------------------------------------- pictures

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

# The probe's picture: red, a blue corner at the bottom right, and the white
# square at the top left that only its second flip drew. True when the window
# shows it (each game pixel a scale x scale square); else problem says what
# is not so.
probe_picture_shown() {  # scale moment
    local shot="$work/$2.png" px py want got d
    screenshot "$shot"
    for check in "400 300 200,40,40" "750 575 40,40,200" "799 599 40,40,200" \
                 "5 5 255,255,255" "9 9 255,255,255" "10 10 200,40,40" "0 0 255,255,255"; do
        read -r px py want <<<"$check"
        for d in 0 $(($1 - 1)); do
            got=$(pixel "$shot" $((ox + $1 * px + d)) $((oy + $1 * py + d)))
            [ "$got" = "$want" ] || {
                problem="$2: game pixel ($px, $py) shows $got at +$d, expected $want"
                return 1
            }
        done
    done
}

# A game folder whose first script sets one short page.
make_game() {  # folder
    mkdir -p "$1/data"
    printf '\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a\r\n\xe2\x96\xa0' |
        iconv -f UTF-8 -t CP932 >"$1/data/000_0001.txt"
}


# The demo's interface pictures and one background, with a first script that
# cuts to the picture at once, sets five characters, waits at a click mark,
# then sets five more. The picture is dark where the text stands, so a
# character drawn whole is the only white there.
make_picture_game() {  # folder
    mkdir -p "$1/data"
    cp "$game_data"/*.png "$game_data"/history.jpg "$game_data"/bg_room1.jpg "$1/data/"
    printf '[bg_room1.jp2]\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a\xe2\x96\xb2\xe3\x81\x8b\xe3\x81\x8d\xe3\x81\x8f\xe3\x81\x91\xe3\x81\x93\r\n\xe2\x96\xa0' |
        iconv -f UTF-8 -t CP932 >"$1/data/000_0001.txt"
}

# How far a scaled copy of the game's screen is from what the window shows:
# the root-normalised mean squared error (0 identical, 1 opposite).
scaled_distance() {  # game_screen.png shot.png x y w h
    convert "$1" -resize "$5x$6!" "$work/scaled_ref.png"
    convert "$2" -crop "$5x$6+$3+$4" +repage "$work/scaled_shot.png"
    compare -metric RMSE "$work/scaled_ref.png" "$work/scaled_shot.png" null: 2>&1 |
        sed 's/.*(\(.*\))/\1/' || true
}

# True when the window (its client area at ox, oy: w x h) shows a page
# picture scaled to its height and centred between black bars; distance is
# the root-normalised error of the scaled page, problem what is amiss.
page_scaled() {  # page.png x y w h
    local shot page_w left
    shot=$(shot_named scaled_page)
    page_w=$(($5 * 4 / 3))
    left=$((($4 - page_w) / 2))
    [ "$(brightest "$shot" "$2" "$3" "$left" "$5")" = 0 ] || { problem="the left bar is not black"; return 1; }
    [ "$(brightest "$shot" $(($2 + left + page_w)) "$3" $(($4 - left - page_w)) "$5")" = 0 ] ||
        { problem="the right bar is not black"; return 1; }
    distance=$(scaled_distance "$1" "$shot" $(($2 + left)) "$3" "$page_w" "$5")
    awk -v d="$distance" 'BEGIN {exit !(d < 0.06)}' ||
        { problem="the page is not shown scaled to $page_w x $5 (RMSE $distance)"; return 1; }
}

# True when more than 20000 pixels of a rectangle differ from a picture taken
# before: the side menu is fading in over it. Sets changed.
menu_opened() {  # before.png w h x y
    changed=$(differing_pixels "$1" "$(shot_named menu)" "$2" "$3" "$4" "$5")
    [ "$changed" -gt 20000 ]
}

# True when the dialog's question stands in pure white: the last frame of its
# fade-in. The question is set at (236, 255) of the game screen, 24 pixels
# high; scale is in hundredths, the page's top left at (left, top) of the
# client area.
question_shown() {  # scale left top
    local shot
    shot=$(shot_named question)
    [ "$(brightest "$shot" $((ox + $2 + 236 * $1 / 100)) $((oy + $3 + 255 * $1 / 100)) \
        $((324 * $1 / 100)) $((30 * $1 / 100)))" -ge 250 ]
}

shot_named() {  # name -> file
    import -window root "$work/$1.png"
    if [ -n "${WINDOW_TEST_SHOTS:-}" ]; then
        mkdir -p "$WINDOW_TEST_SHOTS"
        cp "$work/$1.png" "$WINDOW_TEST_SHOTS/$case_name-$1.png"
    fi
    echo "$work/$1.png"
}

# utime + stime of a process, in clock ticks.
cpu_ticks() {  # pid
    awk '{print $14 + $15}' "/proc/$1/stat"
}

figure() {  # name value
    echo "FIGURE $1 $2"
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

one_window_at_start)
    # The player makes one window and shows it: none of its size is made,
    # dropped and made again while it settles how to draw (here, where OpenGL
    # runs on the processor, it draws into the window's own surface). A
    # watcher on the root records every window made there and every window
    # the window manager takes in, from before the player starts until its
    # first page is up.
    xev -root -event substructure -event property >"$work/xev.out" 2>"$work/xev.err" &
    pids+=($!)
    watching() {
        xprop -root -f _WINDOW_TEST_WATCH 8s -set _WINDOW_TEST_WATCH 1
        grep -q _WINDOW_TEST_WATCH "$work/xev.out"
    }
    wait_until 10 "the watcher on the root" watching
    make_game "$work/game"
    start velmora "$work/game" "$velmora"
    use_window Velmora
    wait_for_text 1 5 60
    # "CreateNotify event, ..." is followed by "parent P, window W, (x,y),
    # width W, height H"; "ReparentNotify event, ..." by "event E, window W,
    # parent P,": the ids of the windows of 800 x 600 made, and of those taken in.
    made=$(awk '/^CreateNotify/ {getline; if ($0 ~ /width 800, height 600/) print $4}' "$work/xev.out" | tr -d , | sort -u)
    framed=$(awk '/^ReparentNotify/ {getline; print $4}' "$work/xev.out" | tr -d , | sort -u)
    shown=$(printf '0x%x' "$wid")
    [ "$made" = "$shown" ] || fail "windows of 800x600 made: $(echo $made), expected only the one shown ($shown)"
    [ "$framed" = "$shown" ] || fail "windows the window manager took in: $(echo $framed), expected only $shown"
    ;;

first_page_shown)
    # The five characters stand in the top-right column from (740, 30) down;
    # the middle of the page stays black.
    make_game "$work/game"
    start velmora "$work/game" "$velmora"
    use_window Velmora
    wait_for_text 1 5 60
    text_shown 1 1 || fail "no character at the top of the first column"
    client_shot "$work/shot.png"
    [ "$(brightest "$work/shot.png" 100 100 500 400)" = 0 ] ||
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
        use_window Velmora
        wait_for_text 1 5 60  # the page waits
        activate "$wid"
        if [ "$how" = alt_f4 ]; then
            press_close "$pid"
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
    use_window "Velmora probe"
    activate "$wid"
    for offset in "10 20" "0 0" "799 599" "800 600" "-30 -20" "850 640" "-1 300"; do
        read -r dx dy <<<"$offset"
        expect_pointer probe "$dx" "$dy" "$dx" "$dy"
    done
    ;;

keys_buttons_and_focus)
    start probe "$work" "$probe"
    use_window "Velmora probe"
    activate "$wid"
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
    # The wheel over the window: steps up count +1, down -1.
    xdotool click 4 click 4 click 5
    expect_field probe wheel 1 "wheel turned up twice and down once"
    # The title changes while the window is open (A toggles it in the probe,
    # as auto mode does in the player).
    xdotool key a
    poll_until 20 has_title "$wid" "Velmora probe - AUTO" ||
        fail "title after A: '$(xdotool getwindowname "$wid")'"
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
    wid2=""
    for _ in $(seq 150); do
        wid2=$(xdotool search --onlyvisible --name '^Velmora probe$' 2>/dev/null | grep -v "^$wid\$" | head -1) || true
        [ -n "$wid2" ] && break
        sleep 0.1
    done
    [ -n "$wid2" ] || fail "no second probe window"
    activate "$wid2"
    expect_field probe active 0 "another window focused"
    activate "$wid"
    expect_field probe active 1 "focus back"
    ;;

picture_reaches_the_screen)
    # The second flip changed only the white square at the top-left corner.
    # The picture must also come back after the window was hidden and shown.
    start probe "$work" "$probe"
    use_window "Velmora probe"
    xdotool mousemove 5 5
    # The probe reports once both flips are done.
    wait_until 20 "the probe's first report" reports_more_than probe 0
    for moment in shown restored; do
        if [ "$moment" = restored ]; then
            xdotool windowminimize --sync "$wid"
            xdotool windowmap --sync "$wid" windowactivate --sync "$wid"
        fi
        poll_until 20 probe_picture_shown 1 "$moment" || fail "$problem"
    done
    ;;

scaled_window)
    # Twice the size: every game pixel a 2 x 2 square (nearest), the pointer
    # mapped back to game pixels inside the window and outside it, and the
    # second flip's small change shown where it belongs. The window has the
    # icon the program gave.
    start probe "$work" "$probe" --scale 2 --icon
    wid=$(find_window "Velmora probe")
    read -r x y w h <<<"$(geometry "$wid")"
    [ "$w" = 1600 ] && [ "$h" = 1200 ] || fail "client area ${w}x${h}, expected 1600x1200"
    # The icon set before start: 16 x 16, its first pixel as given.
    icon=$(xprop -id "$wid" -notype -f _NET_WM_ICON 32c ' $0 $1 $2' _NET_WM_ICON | awk '{print $2, $3, $4}')
    [ "$icon" = "16 16 4280320192" ] || fail "window icon starts '$icon', expected 16 16 4280320192"
    activate "$wid"
    ox=$x oy=$y
    for offset in "10 20" "0 0" "799 599" "-30 -20" "830 610"; do
        read -r gx gy <<<"$offset"
        expect_pointer probe $((2 * gx + 1)) $((2 * gy + 1)) "$gx" "$gy"
    done
    xdotool mousemove $((x + 400)) $((y + 300))
    poll_until 20 probe_picture_shown 2 scaled || fail "$problem"
    ;;

reduced_frame)
    # A frame drawn at three times the size, shown in the game's own window:
    # every game pixel is the mean of its 3 x 3 block, so stripes one kit
    # pixel wide (one white column in three) come out an even grey of 85. A
    # linear filter asked to shrink by three would take one column a block
    # and show it black or white. The same through the window's own surface
    # (the choice here), SDL's software renderer and OpenGL, each scaling a
    # texture of the reduced size.
    for driver in "" software opengl; do
        start probe "$work" env ${driver:+SDL_RENDER_DRIVER=$driver} "$probe" --render-scale 3 --stripes
        use_window "Velmora probe"
        xdotool mousemove $((ox + 900)) $((oy + 300))
        wait_until 20 "the probe's first report (${driver:-surface})" reports_more_than probe 0
        client_shot "$work/stripes_${driver:-surface}.png"
        range=$(convert "$work/stripes_${driver:-surface}.png" -colorspace gray \
                -format '%[fx:int(255*minima+0.5)] %[fx:int(255*maxima+0.5)]' info:)
        [ "$range" = "85 85" ] || fail "${driver:-surface}: the stripes show grey from $range (low high), expected 85 85"
        press_close "$last_pid"
        wait_exit "$last_pid" 20
        rm -f "$work/probe.out"
    done
    ;;

fullscreen_and_resize)
    # On a 16:9 screen: a fullscreen start maps the pointer back to game
    # pixels. In the player, F11 fills the screen with the page centred at 4:3 between
    # black bars; Alt+Enter toggles back without moving the text on; the
    # screen's left edge opens the side menu and presses at the scaled places
    # of its items hit them. Then a window resized to 1200 x 700 keeps 4:3
    # with bars, a pointer outside it reads as outside, one on its left bar as
    # the game's left edge.
    # Started fullscreen (the kit's setting): the pointer on a bar reads as
    # the nearest edge, on the picture as its scaled-back pixel.
    start probe "$work" "$probe" --fullscreen
    pid=$last_pid
    wid=$(find_window "Velmora probe")
    poll_until 20 has_geometry "$wid" "0 0 1366 768" ||
        fail "a fullscreen start covers $(geometry "$wid") (x y w h)"
    activate "$wid"
    ox=0 oy=0
    for pair in "0 384 0 300" "1365 0 799 0" "811 384 500 300" "171 767 0 599"; do
        read -r sx sy gx gy <<<"$pair"
        expect_pointer probe "$sx" "$sy" "$gx" "$gy"
    done
    press_close "$pid"
    wait_exit "$pid" 10

    make_picture_game "$work/game"
    start velmora "$work/game" "$velmora"
    pid=$last_pid
    use_window Velmora
    activate "$wid"
    xdotool mousemove $((ox + 400)) $((oy + 300))
    wait_for_text 1 5 60  # the picture, five characters, then the click wait
    client_shot "$work/page.png"

    xdotool key F11
    poll_until 20 has_geometry "$wid" "0 0 1366 768" || fail "fullscreen covers $(geometry "$wid") (x y w h)"
    poll_until 20 page_scaled "$work/page.png" 0 0 1366 768 || fail "fullscreen: $problem"
    figure fullscreen_rmse "$distance"

    xdotool key alt+Return
    poll_until 20 has_size "$wid" "800 600" || fail "Alt+Enter left a window of $(geometry "$wid") (x y w h)"
    read -r ox oy _ _ <<<"$(geometry "$wid")"
    poll_until 20 shows "$work/page.png" || fail "the page is not back in the window after Alt+Enter"
    # The key has been taken; had its Return moved the text on, the sixth
    # character would be fading in within a few frames.
    sleep 1
    shows "$work/page.png" || fail "Alt+Enter changed the page (its Return moved the text on)"
    xdotool key Return
    poll_until 30 text_shown 1 10 || fail "Return no longer moves the text on"
    client_shot "$work/page10.png"

    xdotool key F11
    poll_until 20 has_geometry "$wid" "0 0 1366 768" || fail "fullscreen covers $(geometry "$wid") (x y w h)"
    ox=0 oy=0
    xdotool mousemove 683 384
    poll_until 20 page_scaled "$work/page10.png" 0 0 1366 768 || fail "fullscreen again: $problem"
    before=$(shot_named before_menu)
    xdotool mousemove 0 384  # on the left bar
    poll_until 30 menu_opened "$before" 384 768 171 0 || fail "the screen's left edge did not open the menu ($changed pixels changed)"
    # Quit (23..70, 455..485) and yes (210..370, 315..350), scaled by 1.28 from x = 171.
    hold_until $((171 + 46 * 128 / 100)) $((470 * 128 / 100)) 30 "the question to quit" question_shown 128 171 0
    hold_until $((171 + 290 * 128 / 100)) $((330 * 128 / 100)) 10 "the program to end" process_gone "$pid"
    wait_exit "$pid" 10
    [ "$exit_status" = 0 ] || fail "quit through scaled presses ended with status $exit_status"

    start velmora2 "$work/game" "$velmora"
    pid=$last_pid
    use_window Velmora
    activate "$wid"
    xdotool mousemove $((ox + 400)) $((oy + 300))
    wait_for_text 1 5 60
    xdotool windowsize "$wid" 1200 700
    poll_until 20 has_size "$wid" "1200 700" || fail "the window was resized to $(geometry "$wid") (x y w h)"
    read -r x y _ _ <<<"$(geometry "$wid")"
    ox=$x oy=$y
    # 700 high: the page is 933 wide, from x = 133, bars of 133 and 134.
    poll_until 20 page_scaled "$work/page.png" "$x" "$y" 1200 700 || fail "resized: $problem"
    figure resized_rmse "$distance"
    resized=$(shot_named resized)
    xdotool mousemove $((x - 20)) $((y + 350))  # outside the window
    # The pointer outside is read within 20 ms; a menu would be fading in
    # well within a second.
    sleep 1
    outside=$(shot_named pointer_outside)
    [ "$(differing_pixels "$resized" "$outside" 1200 700 "$x" "$y")" = 0 ] || fail "a pointer left of the window opened the menu"
    xdotool mousemove $((x + 30)) $((y + 350))  # on the left bar
    poll_until 30 menu_opened "$resized" 350 700 $((x + 133)) "$y" ||
        fail "the window's left bar did not open the menu ($changed pixels changed)"
    # Quit and yes, scaled by 700/600 from x = 133.
    hold_until $((133 + 46 * 7 / 6)) $((470 * 7 / 6)) 30 "the question to quit" question_shown 117 133 0
    hold_until $((133 + 290 * 7 / 6)) $((330 * 7 / 6)) 10 "the program to end" process_gone "$pid"
    wait_exit "$pid" 10
    [ "$exit_status" = 0 ] || fail "quit through scaled presses in a window ended with status $exit_status"
    ;;

idle_page_wait)
    # A page that waits for the reader costs next to nothing: the player's
    # processor time over 10 s of waiting, from /proc (utime + stime), with
    # the pointer resting on the page. Goal 0.5% of a core; the assertion
    # leaves room for a loaded machine. The wait still answers a key.
    make_game "$work/game"
    start velmora "$work/game" "$velmora"
    pid=$last_pid
    use_window Velmora
    activate "$wid"
    xdotool mousemove $((ox + 400)) $((oy + 300))
    wait_for_text 1 5 60  # five characters, then the page waits
    hz=$(getconf CLK_TCK)
    p0=$(cpu_ticks "$pid")
    x0=$(cpu_ticks "$WINDOW_TEST_XVFB")
    sleep 10
    p1=$(cpu_ticks "$pid")
    x1=$(cpu_ticks "$WINDOW_TEST_XVFB")
    player=$(awk -v a="$p0" -v b="$p1" -v hz="$hz" 'BEGIN {printf "%.2f", 100 * (b - a) / hz / 10}')
    server=$(awk -v a="$x0" -v b="$x1" -v hz="$hz" 'BEGIN {printf "%.2f", 100 * (b - a) / hz / 10}')
    figure idle_cpu_percent "$player"
    figure idle_x_server_cpu_percent "$server"
    awk -v p="$player" 'BEGIN {exit !(p <= 2.0)}' || fail "a waiting page used $player% of a core (goal 0.5%)"
    text_shown 1 1 || fail "no first character"
    xdotool key Return
    # The page turns: the text fades out, and the next (empty) page waits.
    poll_until 20 text_absent 1 1 || fail "Return did not turn the waiting page"
    ;;

menu_from_outside)
    # The pointer rests outside the window while a page waits (the player then
    # reads it only a few times a second): the menu still opens when it comes
    # to rest on the left strip where it reaches below the window, and when it
    # comes in to the window's left edge.
    make_picture_game "$work/game"
    start velmora "$work/game" "$velmora"
    pid=$last_pid
    use_window Velmora
    activate "$wid"
    [ $((oy + 640)) -lt 1024 ] || fail "no room below the window at y $oy"
    # Far from the window: the screen's corner that the window does not cover.
    away="1279 1023"
    [ $((ox + 800)) -ge 1279 ] && [ $((oy + 600)) -ge 1023 ] && away="0 0"
    # The left part of the window differs from the page by much (the menu is
    # up) or not at all (it is gone).
    left_strip_differs() {  # shown|gone
        local changed
        client_shot "$work/left_strip.png"
        changed=$(differing_pixels "$work/page.png" "$work/left_strip.png" 350 600 0 0)
        if [ "$1" = shown ]; then [ "$changed" -gt 20000 ]; else [ "$changed" = 0 ]; fi
    }
    page_has_background() {
        client_shot "$work/page.png"
        [ "$(brightest "$work/page.png" 0 0 350 600)" -gt 0 ]
    }
    # The page: the background is cut in at once, the left part shows only it.
    # shellcheck disable=SC2086
    xdotool mousemove $away
    wait_until 20 "the page's background" page_has_background
    sleep 2  # the pointer has rested outside
    xdotool mousemove $((ox + 20)) $((oy + 610))
    wait_until 20 "the menu opened from the strip below the window" left_strip_differs shown
    # Outside the menu: it closes. A press while the menu still fades in is
    # not seen (the slower the build, the longer the fade), so pressed again.
    press_until 400 300 7 "the menu to close" left_strip_differs gone
    # shellcheck disable=SC2086
    xdotool mousemove $away
    sleep 2
    xdotool mousemove $((ox + 3)) $((oy + 300))
    wait_until 20 "the menu opened from the window's left edge" left_strip_differs shown
    press_until 400 300 7 "the menu to close" left_strip_differs gone
    press_close "$pid"
    wait_exit "$pid" 10
    [ "$exit_status" = 0 ] || fail "the close button ended the player with status $exit_status"
    ;;

page_wait_latency)
    # Input reaches the engine's page wait within 10 ms although the wait
    # sleeps: Return pressed and let go ten times through XTEST. The median
    # must be within 10 ms (a wait that slept through its input would take
    # tens of milliseconds every time); the slowest round is reported, and
    # only held to half a second, as a loaded machine may stall any one.
    xdotool mousemove 640 512
    start probe "$work" "$probe" latency 10
    pid=$last_pid
    wait_exit "$pid" 60
    [ "$exit_status" = 0 ] || fail "the latency probe ended with status $exit_status"
    [ "$(grep -c '^latency_ms' "$work/probe.out")" = 10 ] || fail "not every round was seen: $(cat "$work/probe.out")"
    read -r median most < <(awk '/^latency_ms/ {v[n++] = $2} END {
        for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) {t = v[i]; v[i] = v[j]; v[j] = t}
        print v[int(n / 2)], v[n - 1]}' "$work/probe.out")
    figure key_latency_median_ms "$median"
    figure key_latency_max_ms "$most"
    awk -v m="$median" -v x="$most" 'BEGIN {exit !(m <= 10 && x <= 500)}' ||
        fail "a key took $median ms (median), $most ms (most) to reach the page wait"
    ;;

pacing_without_vsync)
    # Xvfb has no vertical blank: flips land on a 60 Hz grid all the same.
    # "jp3" (255 steps of a present and a 20 ms pause) then takes at least two
    # refreshes a step, 8.5 s; a 54-step fade at least 54 refreshes, 0.9 s;
    # and wait_ms never ends early. (Paced by the time since the last flip,
    # jp3 takes 5.5 s every time.) A loaded machine can only make a flip miss
    # its refresh and land on a later one, so the times are held to their
    # least and reported; that a step costs exactly two refreshes is the
    # grid's own test (RefreshGrid). The probe and the X server run ahead of
    # other work where the system allows it, which keeps the figures near
    # the grid's.
    mkdir -p "$work/game/data"
    cp "$game_data/bg_sea01.jpg" "$work/game/data/"
    renice -n -10 -p "$WINDOW_TEST_XVFB" >/dev/null 2>&1 || true
    start probe "$work/game" nice -n -10 "$probe" pacing data/bg_sea01.jpg
    pid=$last_pid
    wait_exit "$pid" 120
    [ "$exit_status" = 0 ] || fail "the pacing probe ended with status $exit_status"
    line=$(grep '^jp3_ms' "$work/probe.out") || fail "no figures: $(cat "$work/probe.out")"
    jp3=$(field "$line" jp3_ms)
    fade=$(field "$line" fade_ms)
    least=$(field "$line" wait_over_min_ms)
    figure jp3_ms "$jp3"
    figure fade_ms "$fade"
    figure wait_ms_overshoot_max_ms "$(field "$line" wait_over_max_ms)"
    awk -v l="$least" 'BEGIN {exit !(l >= -1)}' || fail "a wait_ms ended $least ms early"
    [ "$jp3" -ge 8000 ] || fail "jp3 took $jp3 ms, less than two refreshes a step (8500 ms)"
    [ "$fade" -ge 850 ] || fail "the fade took $fade ms, less than a refresh a step (900 ms)"
    ;;

lost_window)
    # The window taken away from outside, ten times by killing its client
    # (xdotool windowkill) and three times by another client destroying it:
    # the player ends with status 0 and no core dump, while its audio thread
    # mixes music (the dummy driver stands in for a sound card).
    mkdir -p "$work/game"
    cp -r "$game_data" "$work/game/data"
    music_page "$work/game/data/000_0001.txt"
    round=0
    for delay in 0.1 0.5 0.9 1.3 1.7 2.1 2.5 0.3 0.7 1.1 0.2 1.0 2.0; do
        round=$((round + 1))
        how=windowkill
        [ "$round" -gt 10 ] && how=destroy
        (
            ulimit -c unlimited 2>/dev/null || true
            cd "$work/game"
            SDL_AUDIODRIVER=dummy exec "$velmora"
        ) >"$work/round.out" 2>"$work/round.err" &
        pid=$!
        pids+=($pid)
        wid=$(find_window Velmora)
        sleep "$delay"
        if [ "$how" = windowkill ]; then
            xdotool windowkill "$wid"
        else
            "$probe" destroy "$wid" || fail "the probe could not destroy the window"
        fi
        wait_exit "$pid" 10
        [ "$exit_status" = 0 ] || fail "round $round ($how after $delay s): status $exit_status"
        ls "$work/game" | grep -q '^core' && fail "round $round ($how): a core dump was written"
    done
    ;;

quiet_without_sound_card)
    # Started and closed on a machine whose sound card is missing or busy,
    # the player prints nothing: the platform libraries' own messages stay
    # quiet unless the program asks for them.
    make_game "$work/game"
    start velmora "$work/game" "$velmora"
    pid=$last_pid
    use_window Velmora
    wait_for_text 1 5 60  # started: the page waits
    activate "$wid"
    press_close "$pid"
    wait_exit "$pid" 10
    [ "$exit_status" = 0 ] || fail "status $exit_status"
    [ ! -s "$work/velmora.out" ] && [ ! -s "$work/velmora.err" ] ||
        fail "the player printed: $(cat "$work/velmora.out" "$work/velmora.err" | head -5)"
    # Asked for (kit_set_verbose), they come through SDL's log on stderr.
    start probe "$work" "$probe" --verbose
    pid=$last_pid
    wid=$(find_window "Velmora probe")
    wait_until 20 "the probe's first report" reports_more_than probe 0
    activate "$wid"
    press_close "$pid"
    wait_exit "$pid" 10
    grep -q '^SDL: ' "$work/probe.err" || fail "verbose: nothing from SDL on stderr"
    ;;

*)
    fail "unknown case"
    ;;
esac
echo "PASS [$case_name]"
