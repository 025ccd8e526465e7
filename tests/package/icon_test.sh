#!/usr/bin/env bash
# icon_test.sh MAKE_GAME SOURCE_DIR — the committed icon in desktop/ is what
# the generator makes now, byte for byte (bash tools/make-game.sh rewrites it).
set -euo pipefail
make_game=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_game" --icons "$work" >/dev/null
for f in velmora.png velmora.svg; do
    cmp -s "$work/$f" "$source_dir/desktop/$f" ||
        { echo "FAIL [icon]: desktop/$f differs from the generator's; run bash tools/make-game.sh" >&2; exit 1; }
done
echo "PASS [icon]"
