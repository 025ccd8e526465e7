#!/usr/bin/env bash
# Builds the generator and writes the demo game into game/ (scripts, pictures,
# music, effects) and the player's icon into desktop/ (PNG and SVG). The
# output is committed, so playing and installing need no generation.
#   bash tools/make-game.sh [build folder]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
cmake -S . -B "$dir" > /dev/null
cmake --build "$dir" -j2 --target make_game
rm -rf game/data
"$dir/make_game" game desktop
du -sh game
