#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the window tests, the
# Debian package (cpack's dpkg-shlibdeps, file; desktop-file-validate) and the
# demo game need. The README and CI both call this one script.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libturbojpeg0-dev libpng-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libharfbuzz-dev  # vertical forms of characters (OpenType vert/vrt2)
  libsndfile1-dev libmpg123-dev zlib1g-dev
  libinih-dev  # the reader's settings file
  libwebp-dev  # the proof sheet's transition movies
  libwebsockets-dev  # the page text served on a local WebSocket
  libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev jq  # the blend's peer in the benchmarks; tools/bench.sh reads their JSON
  xvfb xdotool openbox x11-utils imagemagick
  xclip  # window tests read the clipboard
  dpkg-dev file desktop-file-utils
  clang libclang-rt-14-dev  # the fuzzing harnesses (libFuzzer), tools/fuzz.sh
  emscripten  # the web build (tools/build-web.sh; its libraries from deb-src: tools/web/build-libs.sh)
  chromium python3-websocket  # the web page's test drives headless Chromium over DevTools
)
# Nothing to do when every package is there already (so an offline machine
# that has them still builds).
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then exit 0; fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
