# slot_steps.sh — sourced by the window tests that save and load through the
# side menu, after they define fail and launch_game (which starts the player
# in the background): starting it and finding its window, waiting for it to
# rest, screenshots of its client area, presses it can see, and the
# menu's open and quit.

# Starts the player and finds its window: sets game_pid, wid, ox and oy.
start_game() {
    launch_game
    game_pid=$!
    pids+=($game_pid)
    wid=$(find_window Velmora)
    read -r ox oy _ _ <<<"$(geometry "$wid")"
    activate "$wid"
}

# The client area as a picture.
shot() {  # file
    import -window root -crop "800x600+$ox+$oy" +repage "$1"
    if [ -n "${WINDOW_TEST_SHOTS:-}" ]; then
        mkdir -p "$WINDOW_TEST_SHOTS"
        cp "$1" "$WINDOW_TEST_SHOTS/"
    fi
}

differing_pixels() {  # a b
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

# Until the screen has not changed for three seconds: the text waits.
wait_still() {  # seconds
    local last="$work/still_last.png" now="$work/still_now.png" same=0
    shot "$last"
    for _ in $(seq "$1"); do
        sleep 1
        shot "$now"
        if [ "$(differing_pixels "$last" "$now")" = 0 ]; then
            same=$((same + 1))
            [ "$same" -ge 3 ] && return 0
        else
            same=0
        fi
        mv "$now" "$last"
    done
    fail "the screen kept changing for $1 s"
}

# A press the program can see: the button stays down across several polls.
press() {  # x y
    xdotool mousemove $((ox + $1)) $((oy + $2))
    sleep 0.1
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
}

open_menu() {
    xdotool mousemove $((ox + 400)) $((oy + 300))
    sleep 0.2
    xdotool mousemove $((ox + 20)) $((oy + 300))
    sleep 2  # 32 frames of fade
}

quit_game() {
    open_menu
    press 40 470  # quit
    sleep 1
    press 290 330  # yes
    wait_exit "$game_pid" 10
    [ "$exit_status" = 0 ] || fail "quit ended with status $exit_status"
}
