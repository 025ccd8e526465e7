# desktop_session.sh — sourced by the window tests once they run inside their
# own X server: a scratch folder, openbox as the window manager (so focus and
# the close button behave as on a desktop), and cleanup of everything started.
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
