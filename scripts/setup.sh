#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test Sonvix2.
# Idempotent: when all is present it only checks, and takes seconds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
export SONVIX_DEPS=${SONVIX_DEPS:-$HOME/.cache/sonvix2/deps}
SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"

# ---- Debian packages: scripts/apt/*.txt, one package a line ------------------------
wanted=$(cat "$here"/apt/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
missing=()
for p in $wanted; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq -o DPkg::Lock::Timeout=600
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" >/dev/null
fi

# German locale for the test runs (code page 1252 under Wine). A fresh /etc/locale.gen may
# not list it at all; the check afterwards is what the scripts' shells do (env.sh).
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  echo "setup: making the locale de_DE.UTF-8"
  if grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo "de_DE.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null 2>&1 || $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
if [ -n "$(LC_ALL=de_DE.UTF-8 bash -c 'true' 2>&1)" ]; then
  echo "setup: the locale de_DE.UTF-8 cannot be used after locale-gen (see /etc/locale.gen)" >&2
  exit 1
fi

# ---- Cross-built dependencies from Debian's source packages ------------------------
host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
need_src() {
  if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/; then
    echo "setup: adding the Debian source index" >&2
    $SUDO tee /etc/apt/sources.list.d/sonvix2-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    $SUDO apt-get update -qq >&2
  fi
}
fetch_src() {  # fetch_src <source package> -> prints the unpacked folder
  local pkg=$1 work=$SONVIX_DEPS/src
  mkdir -p "$work"
  if ! ls -d "$work/$pkg"-*/ >/dev/null 2>&1; then
    need_src
    (cd "$work" && apt-get source -qq "$pkg" >/dev/null 2>&1)
  fi
  ls -d "$work/$pkg"-*/ | head -n 1
}
build_autotools() {  # build_autotools <source package> <lib> <CFLAGS> [configure args]
  # The stamp holds the compiler flags of the build: a build with other flags is made again.
  local pkg=$1 lib=$2 flags=$3 stamp=$SONVIX_DEPS/.$2; shift 3
  [ "$(cat "$stamp" 2>/dev/null)" = "$flags" ] && return 0
  local dir; dir=$(fetch_src "$pkg")
  echo "setup: cross-building $pkg ($flags)" >&2
  (cd "$dir" && { [ -x configure ] || autoreconf -fi >/dev/null 2>&1; } \
     && { make -s distclean >/dev/null 2>&1 || true; } \
     && CFLAGS="$flags" ./configure -q --host=$host --prefix="$SONVIX_DEPS" --disable-shared --enable-static "$@" >/dev/null \
     && make -s -j"$(nproc)" >/dev/null 2>&1 && make -s install >/dev/null 2>&1 && make -s distclean >/dev/null 2>&1 || true)
  [ -f "$SONVIX_DEPS/lib/$lib.a" ] || { echo "setup: $pkg failed to build" >&2; exit 1; }
  echo "$flags" >"$stamp"
}
mkdir -p "$SONVIX_DEPS"
# The codec libraries are release builds with the flags their own builds give GCC on x86
# (SSE2 is part of x86-64; libvorbis and LAME use it through intrinsics). Their configure
# scripts do not recognise the cross compiler's name and would fall back to generic flags
# (libvorbis without -ffast-math) or to none at all (LAME: "unknown compiler version").
# LAME's assembly routines exist for 32-bit x86 only.
build_autotools libogg libogg "-O2 -ffast-math -fsigned-char"
build_autotools libvorbis libvorbis "-O3 -ffast-math -fsigned-char" \
  --with-ogg="$SONVIX_DEPS" --disable-docs --disable-examples --disable-oggtest
# LAME: libmp3lame (static) and its BladeEnc-interface DLL "lame_enc.dll", which the MP3
# encoder filter loads at run time. The DLL's sources include <Windef.h>/<Windows.h>: lower-
# case shims on the include path stand in for those spellings. Its records are byte-packed
# (as in the DLL's usual Windows build, where the header packs them with a pragma). The DLL
# is linked again whenever the library was built again (its stamp holds the library's).
lame_flags="-O3 -fomit-frame-pointer -ffast-math"
build_autotools lame libmp3lame "$lame_flags" --disable-frontend --disable-decoder --disable-gtktest
if [ "$(cat "$SONVIX_DEPS/.lame" 2>/dev/null)" != "$lame_flags" ]; then
  dir=$(fetch_src lame)
  echo "setup: linking lame_enc.dll" >&2
  shim=$SONVIX_DEPS/src/shim-lame; mkdir -p "$shim" "$SONVIX_DEPS/bin"
  echo '#include <windows.h>' >"$shim/Windows.h"; echo '#include <windef.h>' >"$shim/Windef.h"
  printf '%s\n' '#include <windows.h>' '#pragma pack(push, 1)' '#include "BladeMP3EncDLL.h"' '#pragma pack(pop)' \
      '#include "BladeMP3EncDLL.c"' >"$shim/lame_enc_packed.c"
  $CC $lame_flags -shared -o "$SONVIX_DEPS/bin/lame_enc.dll" "$shim/lame_enc_packed.c" "$dir/Dll/BladeMP3EncDLL.def" \
      -I"$dir/Dll" -I"$shim" -I"$SONVIX_DEPS/include/lame" -L"$SONVIX_DEPS/lib" -lmp3lame -static-libgcc -static -s \
      -Wno-attributes
  cp "$dir/Dll/BladeMP3EncDLL.h" "$SONVIX_DEPS/include/lame/BladeMP3EncDLL.h"
  echo "$lame_flags" >"$SONVIX_DEPS/.lame"
fi
# libjpeg-turbo with its SIMD code (nasm assembles it as win64 objects; REQUIRE_SIMD makes a
# missing assembler an error instead of a silently slow library). The stamp holds the kind of
# build: an older build without SIMD (empty stamp) is built again.
if [ "$(cat "$SONVIX_DEPS/.libjpeg" 2>/dev/null)" != "simd" ]; then
  dir=$(fetch_src libjpeg-turbo)
  echo "setup: cross-building libjpeg-turbo (SIMD)"
  rm -rf "$SONVIX_DEPS/build-jpeg"
  (unset CC CXX AR RANLIB  # the toolchain file names the compilers
   cmake -S "$dir" -B "$SONVIX_DEPS/build-jpeg" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
         -DCMAKE_INSTALL_PREFIX="$SONVIX_DEPS" -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF \
         -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER="$(command -v nasm)" \
         -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF >/dev/null \
   && cmake --build "$SONVIX_DEPS/build-jpeg" -j"$(nproc)" >/dev/null \
   && cmake --install "$SONVIX_DEPS/build-jpeg" >/dev/null) \
    || { echo "setup: libjpeg-turbo failed to build (its SIMD code needs nasm, scripts/apt)" >&2; exit 1; }
  rm -rf "$SONVIX_DEPS/build-jpeg"
  simd=$($host-nm "$SONVIX_DEPS/lib/libjpeg.a" 2>/dev/null | grep -c ' T jsimd_idct_islow_avx2$' || true)
  [ "$simd" = 1 ] || { echo "setup: libjpeg-turbo failed to build with SIMD" >&2; exit 1; }
  echo simd >"$SONVIX_DEPS/.libjpeg"
fi
# ---- liba52 and libmpeg2 (AC-3 and MPEG video decoder modules) ---------------------
# Only the libraries are built: the packages' front-end programs and video output do not
# build for Windows. mpeg2dec: the original tarball, checked against the SHA-256 that the
# source index lists (the libraries need no Debian patch). Both configure scripts would
# replace the inline keyword by an "always_inline" attribute, which turns the C runtime's
# inline functions into duplicate definitions: the keyword is kept.
fetch_orig() {  # fetch_orig <source package> <unpacked folder name> -> prints the folder
  local pkg=$1 name=$2 work=$SONVIX_DEPS/src
  mkdir -p "$work"
  if [ ! -d "$work/$name" ]; then
    need_src
    local ver orig sum
    ver=$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | head -n 1)
    ver=${ver#*:}
    orig=$(apt-cache showsrc "$pkg" | awk -v f="${pkg}_${ver%-*}.orig.tar." \
             'index($3, f) == 1 && $3 !~ /\.asc$/ && length($1) == 64 {print $3; exit}')
    sum=$(apt-cache showsrc "$pkg" | awk -v f="$orig" '$3 == f && length($1) == 64 {print $1; exit}')
    (cd "$work" && apt-get source --download-only -qq "$pkg" >/dev/null 2>&1 || true)
    [ -n "$orig" ] && [ -n "$sum" ] && echo "$sum  $work/$orig" | sha256sum -c --quiet - >&2 \
      || { echo "setup: the original tarball of $pkg is missing or its checksum differs" >&2; exit 1; }
    tar -xf "$work/$orig" -C "$work"
  fi
  echo "$work/$name"
}
if [ ! -f "$SONVIX_DEPS/.liba52" ]; then
  dir=$(fetch_src a52dec)
  echo "setup: cross-building liba52"
  (cd "$dir" && ./configure -q --host=$host --prefix="$SONVIX_DEPS" --disable-shared --enable-static \
       ac_cv_c_inline=__inline__ >/dev/null \
     && make -s -C liba52 -j"$(nproc)" >/dev/null 2>&1 && make -s -C liba52 install >/dev/null \
     && make -s -C include install >/dev/null && make -s distclean >/dev/null 2>&1 || true)
  [ -f "$SONVIX_DEPS/lib/liba52.a" ] || { echo "setup: liba52 failed to build" >&2; exit 1; }
  touch "$SONVIX_DEPS/.liba52"
fi
if [ ! -f "$SONVIX_DEPS/.libmpeg2" ]; then
  dir=$(fetch_orig mpeg2dec libmpeg2-0.5.1)
  echo "setup: cross-building libmpeg2"
  (cd "$dir" && ./configure -q --host=$host --prefix="$SONVIX_DEPS" --disable-shared --enable-static \
       --disable-sdl --without-x ac_cv_c_inline=__inline__ >/dev/null \
     && make -s -C libmpeg2 -j"$(nproc)" >/dev/null 2>&1 && make -s -C libmpeg2 install >/dev/null \
     && make -s -C libmpeg2/convert -j"$(nproc)" >/dev/null 2>&1 && make -s -C libmpeg2/convert install >/dev/null \
     && make -s -C include install >/dev/null && make -s distclean >/dev/null 2>&1 || true)
  [ -f "$SONVIX_DEPS/lib/libmpeg2.a" ] && [ -f "$SONVIX_DEPS/lib/libmpeg2convert.a" ] \
    || { echo "setup: libmpeg2 failed to build" >&2; exit 1; }
  touch "$SONVIX_DEPS/.libmpeg2"
fi
# libmpg123, the audio components' MP3 decoder: the library alone (the package's programs and
# its output and synthesis libraries are not made), with its x86-64 synthesis routines chosen
# at run time. Debian's source index lists a signature for the tarball that the archive does
# not serve, which fails `apt-get source`: the original tarball is taken by its checksum.
if [ ! -f "$SONVIX_DEPS/.libmpg123" ]; then
  dir=$(fetch_orig mpg123 mpg123-1.31.2)
  echo "setup: cross-building libmpg123"
  (cd "$dir" && CFLAGS="-O2" ./configure -q --host=$host --prefix="$SONVIX_DEPS" --disable-shared --enable-static \
       --with-cpu=x86-64 --disable-modules >/dev/null \
     && make -s -j"$(nproc)" src/libmpg123/libmpg123.la >/dev/null 2>&1 \
     && cp src/libmpg123/.libs/libmpg123.a "$SONVIX_DEPS/lib/" \
     && cp src/libmpg123/mpg123.h src/libmpg123/fmt123.h "$SONVIX_DEPS/include/" \
     && make -s distclean >/dev/null 2>&1 || true)
  [ -f "$SONVIX_DEPS/lib/libmpg123.a" ] || { echo "setup: libmpg123 failed to build" >&2; exit 1; }
  touch "$SONVIX_DEPS/.libmpg123"
fi
echo "setup: ready (dependencies in $SONVIX_DEPS)"
