# x_server.sh — an X server of a test's own, for the tests and tools that
# drive the desktop build. Sourced.

# Starts Xvfb on a display it picks itself (-displayfd), so tests running side
# by side never race for the same number; sets xvfb (its pid) and display.
# Returns 1 when no server came up. The server keeps going as it is when its
# last client leaves (-noreset): a window search that disconnects while the
# player is still connecting would otherwise reset it, and the reset drops the
# player's half-made connection. Options in x_server_options go to the server
# as well (-ac for clients of another user).
x_server_options=()
start_x_server() {  # screen, as WIDTHxHEIGHTxDEPTH
    local displayfile
    displayfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset "${x_server_options[@]}" \
        3>"$displayfile" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$displayfile" ] && break
        sleep 0.1
    done
    display=":$(head -1 "$displayfile")"
    rm -f "$displayfile"
    [ "$display" != ":" ] && return 0
    kill "$xvfb" 2>/dev/null
    return 1
}

# Runs a command on a fresh server and ends the server after it; the
# command's status, or 1 when no server came up.
run_in_x_server() {  # screen command...
    local screen=$1 status=0
    shift
    start_x_server "$screen" || { echo "Xvfb did not start" >&2; return 1; }
    DISPLAY=$display "$@" || status=$?
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    return "$status"
}
