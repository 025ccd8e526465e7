# Sourced by the web scripts: Debian's emscripten as it runs here. Its node
# modules come from Debian (NODE_PATH); node's own fetch stays off so the
# compiler never reaches for the network; the system libraries Debian ships
# prebuilt in emscripten's cache are used as they are (a frozen cache never
# rebuilds or downloads one).
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
export EM_FROZEN_CACHE=1
# Debian's own Python runs the compiler, whatever a user's PATH puts first.
export EMSDK_PYTHON=/usr/bin/python3
