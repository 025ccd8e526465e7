#!/usr/bin/env bash
# Installs the Debian packages, builds the player in build/ and starts it on
# the demo game's folder game/. Arguments are passed to the player (for
# example --scale 2). The player's exit status is this script's: 0 after a
# normal end, 255 when no window can open.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target velmora
exec build/velmora "$@" game
