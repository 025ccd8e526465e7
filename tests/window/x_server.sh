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

# The opening of a test that drives the desktop: unless this is already the
# inner run, checks that the tools it names are installed, runs the test
# script again on a fresh server of the given screen (the inner run starts its
# own session; WINDOW_TEST_XVFB names the server for tests that take it away)
# and exits with its status. The test's own fail reports a missing tool.
run_test_in_x_server() {  # screen "tool..." script args...
    [ -n "${WINDOW_TEST_INNER:-}" ] && return 0
    local screen=$1 tool status=0
    for tool in $2; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh)"
    done
    shift 2
    start_x_server "$screen" || fail "Xvfb did not start"
    DISPLAY=$display WINDOW_TEST_INNER=1 WINDOW_TEST_XVFB=$xvfb bash "$@" || status=$?
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    exit "$status"
}
