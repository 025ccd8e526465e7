#!/usr/bin/env bash
# unexpected_error_test.sh VELMORA GAME_DATA — an exception that reaches main
# (here memory running out under an address-space limit) is told on stderr
# and ends the player with status 1, never with an abort and a core.
#
# Runs the desktop build on SDL's dummy video and audio drivers, so no X
# server is needed. Each limit either lets the player start (it is then
# stopped after a few seconds), stops the kit from starting (status 255), or
# makes an allocation fail; at least one of them must do the last.
set -euo pipefail
velmora=$(realpath "$1")
game_data=$(realpath "$2")

fail() {
    echo "FAIL [unexpected_error]: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/game"
cp -r "$game_data" "$work/game/data"

reported=0
for limit_kb in 40000 50000 60000 70000 80000; do
    status=0
    (cd "$work/game" && ulimit -c 0 && ulimit -v "$limit_kb" &&
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec timeout -s KILL 8 "$velmora") \
        >"$work/out" 2>"$work/err" || status=$?
    case "$status" in
        1)
            grep -q '^velmora: stopped by an unexpected error: ' "$work/err" ||
                fail "status 1 at $limit_kb KB without the report; stderr: $(cat "$work/err")"
            reported=$((reported + 1))
            ;;
        255 | 137) ;;  # the kit could not start / it started and was stopped
        *) fail "status $status at $limit_kb KB; stderr: $(tail -3 "$work/err")" ;;
    esac
done
[ "$reported" -gt 0 ] || fail "no limit made an allocation fail"
echo "PASS [unexpected_error] ($reported of 5 limits ended in the report)"
