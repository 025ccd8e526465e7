#!/usr/bin/env bash
# volume_window_test.sh VELMORA — the reader's music volume in the desktop
# build, heard through SDL's disk audio driver (the mixed samples written to a
# file, 32-bit floats, two channels, as the device was opened). A game plays
# an effect (a square wave of 4096), rests half a second, then starts looping
# music (a square wave of 8192). Run once with no settings and once with the
# music at 50 %: the music's level in the second run is half the first within
# 1 %, the effect's level is the same within 1 %.
#
# Runs itself again inside a fresh X server with openbox as the window
# manager. Exit status 0 is a pass.
set -euo pipefail
velmora=$(realpath "$1")

fail() {
    echo "FAIL [volume]: $*" >&2
    [ -s "${work:-/nonexistent}/velmora.err" ] && tail -20 "$work/velmora.err" >&2
    exit 1
}

source "$(dirname "$0")/x_server.sh"
run_test_in_x_server 1280x1024x24 "Xvfb openbox xdotool xwininfo import convert iconv od awk" "$0" "$@"

source "$(dirname "$0")/desktop_session.sh"

rate=48000

# Little-endian bytes: the escapes are made first, then printed as bytes.
le16() {
    # shellcheck disable=SC2059
    printf "$(printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)))"
}
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

# A mono 16-bit WAV of a square wave: half a period at +level, half at -level.
square_wav() {  # file level half_period_samples seconds
    local file=$1 level=$2 half=$3 periods=$(($4 * rate / ($3 * 2)))
    local bytes=$((periods * half * 4)) i
    {
        printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '
        le32 16; le16 1; le16 1; le32 $rate; le32 $((rate * 2)); le16 2; le16 16
        printf 'data'; le32 "$bytes"
    } >"$file"
    : >"$work/period"
    for ((i = 0; i < half; i++)); do le16 "$level" >>"$work/period"; done
    for ((i = 0; i < half; i++)); do le16 $((65536 - level)) >>"$work/period"; done
    for ((i = 0; i < periods; i++)); do cat "$work/period"; done >>"$file"
}

mkdir -p "$work/game/data"
square_wav "$work/game/data/SE_00001.wav" 4096 80 1   # 300 Hz, one second
square_wav "$work/game/data/BGM_0001.wav" 8192 48 2   # 500 Hz, looped
printf '[SE_00001.wav]★[BGM_0001.wav]あ▲■' | iconv -f UTF-8 -t CP932 >"$work/game/data/000_0001.txt"

audio_bytes() { stat -c %s "$work/audio.raw" 2>/dev/null || echo 0; }
has_bytes() { [ "$(audio_bytes)" -ge "$1" ]; }

# One run: the text shows once the music has started; two seconds of it are
# written, then the player is stopped. Writes "EFFECT MUSIC", the levels, to
# the file levels.
run_and_measure() {
    rm -f "$work/audio.raw"
    (cd "$work/game" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" exec "$velmora") \
        >"$work/velmora.out" 2>"$work/velmora.err" &
    game_pid=$!
    pids+=($game_pid)
    use_window Velmora
    wait_for_text 1 1
    local after=$(($(audio_bytes) + 2 * rate * 8))
    wait_until 60 "two seconds of music in the audio file" has_bytes "$after"
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    measure "$work/audio.raw" >"$work/levels"
}

# The level of the effect (the first sound, edges left out) and of the music
# (the last sound, over a second just before the recording ends): the square
# root of the mean square of the left channel, in blocks of 10 ms (whole
# periods of both waves). A sound is a run of blocks above silence.
measure() {  # raw file
    od -An -v -f -w8 "$1" | awk -v block=$((rate / 100)) '
        BEGIN { runs = 0; was = 0 }
        { sum += $1 * $1; if (++n == block) { ms[blocks++] = sum / block; sum = 0; n = 0 } }
        END {
            for (b = 0; b < blocks; b++) {
                loud = ms[b] > 1e-4
                if (loud && !was) start[runs] = b
                if (!loud && was) finish[runs++] = b
                was = loud
            }
            if (was) finish[runs++] = blocks
            if (runs < 2 || finish[runs - 1] - start[runs - 1] < 130) { print "no two sounds"; exit }
            for (b = start[0] + 2; b < finish[0] - 2; b++) { e += ms[b]; en++ }
            for (b = finish[runs - 1] - 120; b < finish[runs - 1] - 20; b++) { m += ms[b]; mn++ }
            printf "%.6f %.6f\n", sqrt(e / en), sqrt(m / mn)
        }'
}

within() {  # value want tolerance
    awk -v v="$1" -v w="$2" -v t="$3" 'BEGIN { exit !(v >= w * (1 - t) && v <= w * (1 + t)) }'
}

run_and_measure
read -r effect_full music_full <"$work/levels"
[ "$effect_full" != no ] || fail "the first run has no effect and music apart"
within "$music_full" 0.25 0.01 || fail "music at 100 % has level $music_full, not 0.25"

mkdir -p "$XDG_CONFIG_HOME/velmora"
printf '[sound]\nmusic = 50\n' >"$XDG_CONFIG_HOME/velmora/settings.ini"
run_and_measure
read -r effect_half music_half <"$work/levels"
[ "$effect_half" != no ] || fail "the second run has no effect and music apart"
[ ! -s "$work/velmora.err" ] || fail "the player complained: $(head -3 "$work/velmora.err")"

within "$music_half" "$(awk -v m="$music_full" 'BEGIN { print m / 2 }')" 0.01 ||
    fail "music at 50 % has level $music_half, at 100 % $music_full"
within "$effect_half" "$effect_full" 0.01 || fail "the effect changed from $effect_full to $effect_half"
echo "PASS [volume] music $music_full -> $music_half, effect $effect_full -> $effect_half"
