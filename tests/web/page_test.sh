#!/usr/bin/env bash
# page_test.sh GAME_DIR WORK_DIR [HOST_TOOLS] — publishes the game for the web into
# WORK_DIR/published (the player built in WORK_DIR/build), puts the provider's
# probe beside it (tests/web/probe), and reads both in headless Chromium
# (page_test.py). Exit status 0 is a pass.
set -euo pipefail
game=$1 work=$2
export VELMORA_HOST_TOOLS=${3:-}  # a desktop build with make_texts and window_icon
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
VELMORA_WEB_BUILD="$work/build" bash "$here/../../tools/build-web.sh" "$game" "$work/published"
source "$here/../../tools/web/emscripten-env.sh"
cmake --build "$work/build/wasm" --target web_probe -j"${VELMORA_WEB_JOBS:-$(nproc)}"
cp "$work/build/wasm/web_probe.js" "$work/build/wasm/web_probe.wasm" "$here/probe/probe.html" "$work/published/"
exec /usr/bin/python3 "$here/page_test.py" "$work/published"
