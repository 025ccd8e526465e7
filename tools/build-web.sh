#!/usr/bin/env bash
# Publishes a game on the web: the player built for WebAssembly with the
# game's files packed beside it, a folder of static files any web server serves.
#   tools/build-web.sh GAME_DIR OUT_DIR
# OUT_DIR gets index.html, velmora.js, velmora.wasm, game-data.js and
# game.data; their sizes (and compressed ones) are printed at the end. The
# libraries are built once from Debian's sources and cached
# (tools/web/build-libs.sh); later runs only build the player and pack the game.
# VELMORA_WEB_BUILD moves the build folder (default build-web/ in the source
# tree); VELMORA_WEB_JOBS sets the compile jobs (default: one a core).
# GAME_DIR is the folder the desktop player starts in (the demo's is game/).
set -euo pipefail
if [ "$#" -ne 2 ]; then
  echo "usage: tools/build-web.sh GAME_DIR OUT_DIR" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
game=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
build=${VELMORA_WEB_BUILD:-$repo/build-web}
jobs=${VELMORA_WEB_JOBS:-$(nproc)}
[ -n "$(ls -A "$game")" ] || { echo "build-web: $game is empty" >&2; exit 2; }

bash "$repo/tools/install-deps.sh"
source "$repo/tools/web/emscripten-env.sh"
prefix=$(bash "$repo/tools/web/build-libs.sh" | tail -n 1)

# The generators of the program's texts and icon run on this machine: from a
# desktop build folder that has them (VELMORA_HOST_TOOLS), or built here.
host=${VELMORA_HOST_TOOLS:-}
if [ -z "$host" ] || [ ! -x "$host/make_texts" ] || [ ! -x "$host/window_icon" ]; then
  host="$build/host"
  cmake -S "$repo" -B "$host" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
  cmake --build "$host" --target make_texts window_icon -j"$jobs" >/dev/null
fi

# VELMORA_WEB_PROFILING=1 keeps the functions' names in the .wasm, for the
# browser's profiler (tools/web/start_timing.py --profile).
link_flags=""
[ "${VELMORA_WEB_PROFILING:-0}" = 1 ] && link_flags=--profiling-funcs
emcmake cmake -S "$repo" -B "$build/wasm" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF \
  -DVELMORA_WEB_PREFIX="$prefix" -DVELMORA_HOST_TOOLS="$host" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >/dev/null
cmake --build "$build/wasm" --target velmora -j"$jobs"

# The game folder as the page sees it: the game's files under /game, marked
# as an installed game so the slots go to the reader's folder (kept in the
# browser), and the Japanese gothic face the desktop would fall back to under /fonts.
stage="$build/stage"
rm -rf "$stage" && mkdir -p "$stage/game" "$stage/fonts"
cp -r "$game/." "$stage/game/"
find "$stage/game" -mindepth 1 -name '.*' -prune -exec rm -rf {} +  # a checkout's own files stay home
echo "Published on the web by tools/build-web.sh: the slots live in the reader's browser." \
  > "$stage/game/velmora-installed.txt"
face=$(fc-match 'IPAGothic:lang=ja' -f '%{family}|%{file}|%{index}')
IFS='|' read -r families file index <<<"$face"
cp "$file" "$stage/fonts/gothic.ttf"
: > "$stage/fonts/faces.txt"
IFS=',' read -ra names <<<"$families"
for name in "${names[@]}"; do printf '%s\tgothic.ttf\t%s\n' "$name" "$index" >> "$stage/fonts/faces.txt"; done

rm -f "$out/game.data" "$out/game-data.js"
"$EMSDK_PYTHON" /usr/share/emscripten/tools/file_packager.py "$out/game.data" \
  --preload "$stage/game@/game" "$stage/fonts@/fonts" --js-output="$out/game-data.js" 2>&1 >/dev/null |
  { grep -v 'Remember to build the main file with' >&2 || true; }
cp "$build/wasm/velmora.js" "$build/wasm/velmora.wasm" "$out/"
title=$(basename "$game")
[ "$title" = data ] && title=$(basename "$(dirname "$game")")
sed "s|@TITLE@|${title//|/ }|g" "$repo/tools/web/index.html" > "$out/index.html"

size() { stat -c %s "$1"; }
gz() { gzip -9 -c "$1" | wc -c; }
engine=$(( $(size "$out/velmora.js") + $(size "$out/velmora.wasm") ))
engine_gz=$(( $(gz "$out/velmora.js") + $(gz "$out/velmora.wasm") ))
echo "published in $out"
printf '  engine (velmora.js + velmora.wasm): %d bytes, %d gzipped\n' "$engine" "$engine_gz"
printf '  game data (game.data): %d bytes, %d gzipped\n' "$(size "$out/game.data")" "$(gz "$out/game.data")"
