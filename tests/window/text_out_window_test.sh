#!/usr/bin/env bash
# text_out_window_test.sh CASE VELMORA GAME_DATA — the page's text handed on
# by the desktop build: the clipboard (read with xclip) and stdout after every
# wait, Ctrl+C copying the page without any output asked for, and the music
# at half its amplitude while a stand-in voice command speaks (SDL's disk
# audio driver writes what the player plays to a file).
#
# Runs itself again inside a fresh X server with openbox as the window
# manager. Exit status 0 is a pass.
set -euo pipefail
case_name=$1
velmora=$(realpath "$2")
game_data=$(realpath "$3")

fail() {
    echo "FAIL [text_out $case_name]: $*" >&2
    [ -s "${work:-/nonexistent}/velmora.err" ] && tail -20 "$work/velmora.err" >&2
    exit 1
}

source "$(dirname "$0")/x_server.sh"
run_test_in_x_server 1280x1024x24 "Xvfb openbox xdotool xwininfo import convert iconv xclip python3" "$0" "$@"

source "$(dirname "$0")/desktop_session.sh"
shot_prefix="text_out_${case_name}_"

# Page 1: あいう▲ then えお in column 1, the rest of the page empty; page 2:
# 潮見 with its reading, then the end.
mkdir -p "$work/game/data"
{
    printf 'あいう▲えお\r\n'
    for _ in $(seq 15); do printf '\r\n'; done
    printf '{しお}潮見■'
} | iconv -f UTF-8 -t CP932 >"$work/game/data/000_0001.txt"

start_game() {  # options...
    (cd "$work/game" && exec "$velmora" "$@") >"$work/velmora.out" 2>"$work/velmora.err" &
    game_pid=$!
    pids+=($game_pid)
    use_window "${window_title:-Velmora}"
    activate "$wid"
    xdotool mousemove $((ox + 400)) $((oy + 300))
}

clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }

press_key() {  # key
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
}

quit_game() {
    press_close "$game_pid"
    poll_until 10 process_gone "$game_pid" || fail "the program did not end on the close button"
    wait "$game_pid" || fail "the program ended with status $?"
}

case "$case_name" in
clipboard_and_stdout)
    start_game --text-out=clipboard,stdout --text-ruby=paren
    wait_for_text 1 3 60
    poll_until 10 clipboard_is "あいう" || fail "clipboard '$(clipboard)' at the ▲, expected あいう"
    press_key Return
    wait_for_text 1 5 30
    poll_until 10 clipboard_is "えお" || fail "clipboard '$(clipboard)' at the full page, expected えお"
    press_key Return
    wait_until 30 "page 2 (two characters in column 1)" text_absent 1 3
    wait_for_text 1 2 30
    poll_until 10 clipboard_is "潮（しお）見" || fail "clipboard '$(clipboard)' on page 2; stdout: $(cat "$work/velmora.out")"
    quit_game
    printf 'あいう\nえお\n潮（しお）見\n' >"$work/expected.out"
    cmp -s "$work/expected.out" "$work/velmora.out" || fail "stdout was '$(cat "$work/velmora.out")'"
    ;;

copy_on_demand)
    printf 'before' | xclip -i -selection clipboard
    start_game
    wait_for_text 1 3 60
    sleep 0.5
    clipboard_is before || fail "the clipboard changed without --text-out: '$(clipboard)'"
    xdotool keydown Control_L
    press_key c
    xdotool keyup Control_L
    poll_until 10 clipboard_is "あいう" || fail "Ctrl+C copied '$(clipboard)', expected あいう"
    quit_game
    ;;

music_halved_while_speaking)
    # A steady tone as the music, and a voice that reads its text and
    # speaks for two seconds; SDL's disk driver writes what is played.
    python3 - "$work/game/data/BGM_0001.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 44100)))
                           for i in range(44100)))
PY
    { printf '[BGM_0001.wa2]あ▲'; for _ in $(seq 16); do printf '\r\n'; done; printf '■'; } |
        iconv -f UTF-8 -t CP932 >"$work/game/data/000_0001.txt"
    printf '#!/bin/sh\ncat > "%s/spoken"\nsleep 2\n' "$work" >"$work/voice"
    chmod +x "$work/voice"
    window_title="Velmora - VOICE" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" start_game --voice --voice-command="$work/voice"
    wait_until 30 "the voice to read its text" test -s "$work/spoken"
    [ "$(cat "$work/spoken")" = "あ" ] || fail "the voice read '$(cat "$work/spoken")'"
    sleep 3.5  # the two seconds of speech, and the music back up after it
    quit_game
    # RMS of each 50 ms of the first channel (float32 stereo): the loud
    # level, then half of it while speaking, then loud again.
    python3 - "$work/audio.raw" <<'PY' || fail "the music was not halved while speaking, then restored"
import array, math, sys
a = array.array("f"); a.frombytes(open(sys.argv[1], "rb").read()[: (1 << 26)])
left = a[0::2]
block = 2205
rms = [math.sqrt(sum(x * x for x in left[i:i + block]) / block) for i in range(0, len(left) - block, block)]
loud = max(rms)
levels = ["L" if r > 0.9 * loud else "H" if 0.45 * loud < r < 0.55 * loud else "." for r in rms]
line = "".join(levels).strip(".")
print(line, file=sys.stderr)
# At least a second halved between two loud stretches.
import re
sys.exit(0 if re.search(r"L+[.]{0,2}H{20,}[.]{0,2}L+", line) else 1)
PY
    ;;

*)
    fail "unknown case"
    ;;
esac
echo "PASS [text_out $case_name]"
