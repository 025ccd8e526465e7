# desktop_session.sh — sourced by the window tests once they run inside their
# own X server: a scratch folder, openbox as the window manager (so focus and
# the close button behave as on a desktop), cleanup of everything started,
# and the steps every test takes with a window.
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# What the player keeps for the reader (read.dat, saves of a game folder it
# cannot write) stays in the scratch folder, away from the real home.
export XDG_DATA_HOME="$work/xdg"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# ---------------------------------------------------------------- windows

# A visible window's id by its whole title. Asked again and again rather than
# with --sync: a search fails when a window goes away while xdotool walks the
# tree (the kit's first trial window at start-up, or the player before that
# the window manager is still taking down). Fails the test after 20 s.
find_window() {  # title -> window id
    local id=""
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "no window titled '$1'"
    echo "$id"
}

# Client-area origin and size as the X server sees them.
geometry() {  # window -> "x y w h"
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}

activate() {  # window
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
    sleep 0.3
}

# Waits for a process to end and sets exit_status; fails after a timeout.
wait_exit() {  # pid seconds
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && fail "process $1 still running after $2 s"
    exit_status=0
    wait "$1" || exit_status=$?
}
