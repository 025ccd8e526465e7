#!/usr/bin/env bash
# Builds every library the kit links, for WebAssembly, from Debian's own
# source packages (apt-get source) with Debian's emscripten. Nothing else is
# downloaded: emscripten's ports are never used.
#
# The result is a prefix (include/, lib/) in the cache; each library in it is
# keyed by its source version and its build steps, so a second run only
# prints the prefix's path.
#   tools/web/build-libs.sh            prints the prefix on its last line
# VELMORA_WEB_CACHE moves the cache (default ~/.cache/velmora/web-libs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/web/emscripten-env.sh
source "$here/emscripten-env.sh"

cache=${VELMORA_WEB_CACHE:-$HOME/.cache/velmora/web-libs}
jobs=${VELMORA_WEB_JOBS:-$(nproc)}
# Source package -> what the kit takes from it.
packages=(zlib libpng1.6 libjpeg-turbo freetype harfbuzz mpg123 lame libsndfile libsdl2)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt-get source needs deb-src lines for the archive the machine already uses.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/velmora-deb-src.sources
  if apt-cache showsrc zlib 2>/dev/null | grep -q '^Package:'; then return; fi
  if [ ! -f /etc/apt/sources.list.d/debian.sources ]; then
    echo "build-libs: no deb-src lines and no /etc/apt/sources.list.d/debian.sources to copy them from;" \
         "add deb-src lines for your Debian archive and run apt-get update" >&2
    exit 1
  fi
  sed -n '/^Types:/!p' /etc/apt/sources.list.d/debian.sources |
    awk 'BEGIN{RS="";ORS="\n\n"} /URIs:/{print "Types: deb-src\n" $0}' | $SUDO tee "$list" >/dev/null
  $SUDO apt-get update -q
}

# The versions the archive offers for a source package, newest first.
source_versions() {
  apt-cache showsrc "$1" | awk '/^Version:/{print $2}' | sort -urV
}

# Fetches and unpacks one source package into $cache/src/<pkg>-<version>;
# prints that directory. A version whose files the mirror lacks (a security
# update not mirrored yet) falls back to the next one it has. The signature of
# an upstream tarball is not needed to unpack, so its absence is no failure.
fetch_source() {
  local pkg=$1 v dir dsc
  mkdir -p "$cache/src"
  for v in $(source_versions "$pkg"); do  # one unpacked before: no network at all
    dir="$cache/src/$pkg-${v#*:}"
    if [ -f "$dir/.unpacked" ]; then echo "$dir"; return; fi
  done
  for v in $(source_versions "$pkg"); do
    dir="$cache/src/$pkg-${v#*:}"
    (cd "$cache/src" && apt-get source -q --download-only "$pkg=$v" >&2) || true
    dsc="$cache/src/${pkg}_${v#*:}.dsc"
    [ -f "$dsc" ] || continue
    rm -rf "$dir"
    if (cd "$cache/src" && dpkg-source --no-check -x "$dsc" "$dir" >&2); then
      touch "$dir/.unpacked"
      echo "$dir"
      return
    fi
  done
  echo "no fetchable source for $pkg" >&2
  return 1
}

ensure_deb_src
declare -A srcdir
for p in "${packages[@]}"; do srcdir[$p]=$(fetch_source "$p"); done
prefix="$cache/prefix"
mkdir -p "$prefix/include" "$prefix/lib" "$cache/build"

CFLAGS_LIBS="-O2"
cmake_lib() {  # source dir, build dir, cmake options...
  local src=$1 build=$2; shift 2
  emcmake cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$CFLAGS_LIBS" -DCMAKE_CXX_FLAGS="$CFLAGS_LIBS" "$@" >/dev/null
}

# Compiles a list of C files into one static library (the small libraries
# whose build systems would only add minutes).
archive() {  # lib name, compiler, flags..., -- files...
  local name=$1 cc=$2; shift 2
  local flags=() files=() o objs=() pids=() i=0 pid
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  files=("$@")
  local dir="$cache/build/$name-$key"
  mkdir -p "$dir"
  for f in "${files[@]}"; do
    o="$dir/$i-$(basename "$f").o"; i=$((i + 1))
    objs+=("$o")
    "$cc" $CFLAGS_LIBS "${flags[@]}" -c "$f" -o "$o" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  rm -f "$prefix/lib/lib$name.a"
  emar rcs "$prefix/lib/lib$name.a" "${objs[@]}"
}

build_zlib() {
  local s=${srcdir[zlib]}
  archive z emcc -DZ_HAVE_UNISTD_H -- "$s"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
  cp "$s/zlib.h" "$s/zconf.h" "$prefix/include/"
}

build_libpng1_6() {
  local s=${srcdir[libpng1.6]}
  cp "$s/scripts/pnglibconf.h.prebuilt" "$prefix/include/pnglibconf.h"
  archive png emcc -I"$prefix/include" -DPNG_ARM_NEON_OPT=0 -- \
    "$s"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
  cp "$s/png.h" "$s/pngconf.h" "$prefix/include/"
}

build_libjpeg_turbo() {
  local b="$cache/build/jpeg-$key"
  cmake_lib "${srcdir[libjpeg-turbo]}" "$b" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF \
    -DWITH_TURBOJPEG=ON -DSIZE_T=4  # (its probe of size_t misreads wasm32)
  cmake --build "$b" --target turbojpeg-static -j"$jobs" >/dev/null
  cp "$b/libturbojpeg.a" "$prefix/lib/"
  cp "${srcdir[libjpeg-turbo]}/turbojpeg.h" "$prefix/include/"
}

# Its gzip reader uses the zlib above: without it FreeType compiles its own
# copy, whose symbols would clash with zlib's in the link.
build_freetype() {
  local b="$cache/build/freetype-$key"
  cmake_lib "${srcdir[freetype]}" "$b" -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  cmake --build "$b" -j"$jobs" >/dev/null
  cmake --install "$b" >/dev/null
}

# HarfBuzz builds as one translation unit; only its FreeType bridge is wanted.
build_harfbuzz() {
  local s=${srcdir[harfbuzz]}
  archive harfbuzz em++ -std=c++11 -fno-exceptions -fno-rtti -DHAVE_FREETYPE=1 -DHB_NO_MT \
    -I"$prefix/include/freetype2" -- "$s/src/harfbuzz.cc"
  mkdir -p "$prefix/include/harfbuzz"
  cp "$s"/src/hb.h "$s"/src/hb-*.h "$prefix/include/harfbuzz/"
}

# Decoding only, into float, and no messages on the console: the page has no
# terminal, and the desktop keeps the library quiet too.
build_mpg123() {
  local b="$cache/build/mpg123-$key"
  mkdir -p "$b"
  # Its CMake port calls check_type_size without including the module.
  echo 'include(CheckTypeSize)' > "$b/check_type_size.cmake"
  cmake_lib "${srcdir[mpg123]}/ports/cmake" "$b" -DCMAKE_PROJECT_INCLUDE="$b/check_type_size.cmake" -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF \
    -DNO_MESSAGES=ON -DNETWORK=OFF -DIPV6=OFF -DFIFO=OFF -DNO_ICY=ON -DNO_EQUALIZER=ON \
    -DHAVE_SIZEOF_LONG=TRUE -DSIZEOF_LONG=4 -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8  # (its size probes misread wasm32)
  cmake --build "$b" -j"$jobs" >/dev/null
  cmake --install "$b" >/dev/null
}

# libsndfile reads MP3 only when it can also write it, so it links LAME.
build_lame() {
  local s=${srcdir[lame]} b="$cache/build/lame-$key"
  rm -rf "$b" && cp -r "$s" "$b"
  # Its config.sub predates wasm32: the host named only says "32 bits, no
  # assembler"; the compiler is emcc all the same.
  (cd "$b" && emconfigure ./configure --prefix="$prefix" --host=i686-pc-linux-gnu \
     --disable-shared --enable-static --disable-frontend --disable-decoder --disable-gtktest \
     --disable-analyzer-hooks --disable-nasm CFLAGS="$CFLAGS_LIBS" >/dev/null)
  (cd "$b" && emmake make -j"$jobs" -C libmp3lame >/dev/null)
  (cd "$b" && emmake make -C libmp3lame install >/dev/null && emmake make -C include install >/dev/null)
}

build_libsndfile() {
  local b="$cache/build/sndfile-$key"
  cmake_lib "${srcdir[libsndfile]}" "$b" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=ON -DINSTALL_MANPAGES=OFF -DENABLE_CPACK=OFF \
    -DBUILD_REGTEST=OFF -DENABLE_PACKAGE_CONFIG=OFF \
    -DMPG123_INCLUDE_DIR="$prefix/include" -DMPG123_LIBRARY="$prefix/lib/libmpg123.a" \
    -DMP3LAME_INCLUDE_DIR="$prefix/include" -DMP3LAME_LIBRARY="$prefix/lib/libmp3lame.a"
  grep -q 'ENABLE_MPEG:BOOL=ON' "$b/CMakeCache.txt"
  grep -q '#define HAVE_MPEG 1' "$b/src/config.h"
  cmake --build "$b" -j"$jobs" >/dev/null
  cmake --install "$b" >/dev/null
}

# The window, its events, the audio device and a BMP reader: SDL's own
# Emscripten backends, without threads, OpenGL or the subsystems the kit never opens.
build_libsdl2() {
  local b="$cache/build/sdl2-$key"
  cmake_lib "${srcdir[libsdl2]}" "$b" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_RENDER=ON \
    -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_HIDAPI=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF
  cmake --build "$b" -j"$jobs" >/dev/null
  cmake --install "$b" >/dev/null
}


# Each library is keyed by its source version, the build steps that made it
# and the keys of the libraries it is built against (a rebuilt zlib rebuilds
# libpng); one whose key is unchanged is not touched.
declare -A needs=([libpng1.6]="zlib" [freetype]="zlib" [harfbuzz]="freetype" [libsndfile]="mpg123 lame")
declare -A key_of
helpers=$(declare -f cmake_lib archive; cat "$here/emscripten-env.sh"; emcc --version | sed -n 1p)
for p in "${packages[@]}"; do
  fn="build_${p//[-.]/_}"
  dep_keys=""
  for d in ${needs[$p]:-}; do dep_keys+=" ${key_of[$d]}"; done
  key=$( (echo "$(basename "${srcdir[$p]}") $dep_keys"; declare -f "$fn"; echo "$helpers") | sha256sum | cut -c1-16)
  key_of[$p]=$key
  stamp="$prefix/.built-$p-$key"
  [ -f "$stamp" ] && continue
  echo "building $p from $(basename "${srcdir[$p]}")" >&2
  start=$SECONDS
  rm -f "$prefix/.built-$p-"* "$prefix/.complete"
  "$fn"
  touch "$stamp"
  echo "  $p: $((SECONDS - start)) s" >&2
done
touch "$prefix/.complete"
echo "$prefix"
