#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR VELMORA — the Debian package as a
# reader gets it: cpack builds it from the build folder into a scratch folder;
# its control fields, file list, menu entry and icons are checked; it is
# unpacked into a scratch root with dpkg -x; and the unpacked player, run on
# the unpacked demo game under Xvfb, shows the demo's first page exactly as
# the player of the build folder does.
# Exit status 0 is a pass. Set WINDOW_TEST_SHOTS to a folder to keep the
# screenshots.
set -euo pipefail
build_dir=$(realpath "$1")
source_dir=$(realpath "$2")
velmora=$(realpath "$3")

fail() {
    echo "FAIL [package]: $*" >&2
    for f in "${work:-/nonexistent}"/*.err; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -20 "$f" >&2; }
    done
    exit 1
}

source "$source_dir/tests/window/x_server.sh"
run_test_in_x_server 1280x1024x24 "cpack dpkg-deb dpkg-shlibdeps desktop-file-validate file Xvfb openbox \
    xdotool xwininfo import compare" "$0" "$@"

source "$source_dir/tests/window/desktop_session.sh"

# ---------------------------------------------------------------- build

(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/pkg") \
    >"$work/cpack.out" 2>"$work/cpack.err" || { cat "$work/cpack.out" >&2; fail "cpack failed"; }
debs=("$work"/pkg/velmora_*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "no single velmora_*.deb in $(ls "$work/pkg")"
deb=${debs[0]}

# ---------------------------------------------------------------- control fields

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmora ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
[ -z "$(field Homepage)" ] || fail "a Homepage field: $(field Homepage)"
depends=$(field Depends)
# The libraries come from dpkg-shlibdeps; the font is named by hand.
for package in libsdl2 libturbojpeg0 libpng16-16 libfreetype6 libfontconfig1 libsndfile1 libstdc++6 libc6 fonts-ipafont-gothic; do
    [[ ", $depends" == *", $package"[\ ,-]* || ", $depends" == *", $package" ]] ||
        fail "Depends lacks $package: $depends"
done

# ---------------------------------------------------------------- files

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for path in /usr/bin/velmora /usr/share/velmora/game/data/000_0001.txt /usr/share/velmora/game/data/fademask.png \
            /usr/share/velmora/game/velmora-installed.txt \
            /usr/share/applications/velmora.desktop /usr/share/icons/hicolor/256x256/apps/velmora.png \
            /usr/share/icons/hicolor/scalable/apps/velmora.svg /usr/share/man/man6/velmora.6 \
            /usr/share/doc/velmora/copyright /usr/share/doc/velmora/changelog.gz; do
    grep -qx "$path" "$work/files" || fail "$path is not in the package"
done
# Every file of the demo game is there with its installed marker (and nothing
# else of game/, such as saves left by a reader of the source tree), and
# nothing is writable by others.
(cd "$source_dir/game" && find data -type f | sed 's|^|/usr/share/velmora/game/|') | sort >"$work/game_files"
missing=$(comm -23 "$work/game_files" <(sort "$work/files"))
[ -z "$missing" ] || fail "demo files missing from the package: $missing"
extra=$(grep '^/usr/share/velmora/game/' "$work/files" | grep -v '/$' | grep -v '^/usr/share/velmora/game/data' |
    grep -vx /usr/share/velmora/game/velmora-installed.txt || true)
[ -z "$extra" ] || fail "not part of the demo game: $extra"
writable=$(dpkg-deb -c "$deb" | awk '$1 ~ /^.{8}w/ {print $6}')
[ -z "$writable" ] || fail "writable by everyone: $writable"
# Each author tool that was built and each manual page of docs/man is packed.
for tool in velmora-check velmora-proof velmora-convert; do
    [ -x "$build_dir/$tool" ] || continue
    grep -qx "/usr/bin/$tool" "$work/files" || fail "$tool was built but is not in the package"
done
for page in "$source_dir"/docs/man/*.[16]; do
    section=${page##*.}
    grep -qx "/usr/share/man/man$section/$(basename "$page")" "$work/files" || fail "$(basename "$page") is not packed"
done

# ---------------------------------------------------------------- unpacked

root="$work/root"
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/velmora.desktop" >"$work/validate.err" 2>&1 ||
    fail "desktop-file-validate: $(cat "$work/validate.err")"
grep -qx 'Exec=/usr/bin/velmora /usr/share/velmora/game' "$root/usr/share/applications/velmora.desktop" ||
    fail "Exec line: $(grep ^Exec "$root/usr/share/applications/velmora.desktop")"
grep -qx 'Icon=velmora' "$root/usr/share/applications/velmora.desktop" || fail "no Icon=velmora"
file -b "$root/usr/share/icons/hicolor/256x256/apps/velmora.png" | grep -q 'PNG image data, 256 x 256' ||
    fail "the icon PNG is not 256 x 256: $(file -b "$root/usr/share/icons/hicolor/256x256/apps/velmora.png")"
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/velmora.svg" || fail "the SVG icon is no SVG"
# The copyright file in the machine-readable format; the changelog as
# gzip -9n makes it (no name, no time stamp, best compression flag) and in
# Debian's format, its newest entry for the package's version.
doc="$root/usr/share/doc/velmora"
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format: $(head -1 "$doc/copyright")"
for paragraph in '^Files: \*$' '^Copyright: ' '^License: '; do
    grep -q "$paragraph" "$doc/copyright" || fail "copyright has no '$paragraph' line"
done
gzip -t "$doc/changelog.gz" || fail "changelog.gz is no gzip file"
[ "$(od -An -tx1 -j3 -N6 "$doc/changelog.gz" | tr -d ' ')" = 000000000002 ] ||
    fail "changelog.gz was not made with gzip -9n: header $(od -An -tx1 -N10 "$doc/changelog.gz")"
changelog_version=$(gzip -dc "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$(field Version)" ] ||
    fail "the changelog's newest entry is $changelog_version, the package $(field Version)"
file -b "$root/usr/bin/velmora" | grep -q 'ELF.*executable\|ELF.*shared object' || fail "the player is no program"

# ---------------------------------------------------------------- the first page

# Starts a player on a game folder from an unrelated folder; prints its pid.
start() {  # name program game
    (cd "$work" && exec "$2" "$3") >"$work/$1.out" 2>"$work/$1.err" &
    pids+=($!)
    last_pid=$!
}

# The client area once the demo's first page waits for the reader at its
# first click mark (its music and picture come in, then its text).
waiting_shot() {  # file
    use_window Velmora
    xdotool mousemove $((ox + 400)) $((oy + 300))
    wait_for_text "${demo_page1_click[@]}"
    client_shot "$1"
    window=$wid
}

# Closes the player's window; its status must be the one expected (0 unless given).
stop() {  # pid [status]
    activate "$window"
    wid=$window press_close "$1"
    wait_exit "$1" 10
    [ "$exit_status" = "${2:-0}" ] || fail "the player ended with status $exit_status, expected ${2:-0}"
}

shot_prefix=package_
start installed "$root/usr/bin/velmora" "$root/usr/share/velmora/game"
waiting_shot "$work/installed.png"
stop "$last_pid"

# Given a folder without a game, the installed player names its demo game on
# stderr, and a close of that screen ends with status 1.
mkdir -p "$work/no_game"
start no_game "$root/usr/bin/velmora" "$work/no_game"
window=$(find_window Velmora)
stop "$last_pid" 1
grep -qF "the installed demo game: velmora $(realpath "$root/usr/share/velmora/game"))" "$work/no_game.err" ||
    fail "no word of the installed demo game: $(cat "$work/no_game.err")"

start built "$velmora" "$source_dir/game"
waiting_shot "$work/built.png"
stop "$last_pid"
difference=$(compare -metric AE "$work/installed.png" "$work/built.png" null: 2>&1 || true)
[ "$difference" = 0 ] || fail "the installed player shows the first page otherwise than the built one ($difference pixels differ)"
echo "PASS [package]"
