#!/usr/bin/env bash
# build-wasm-deps.sh OUT: the codec libraries of the page's WebAssembly
# player, compiled with Debian's emscripten from Debian's own source packages
# (zlib, libjpeg-turbo, jxrlib, the LZMA SDK, libopus) into OUT/prefix
# (include/, lib/*.a).  The sources come through apt with a sources list and
# package lists of this script's own under OUT, so the machine's apt state is
# left as it is and no root is needed.  OUT/stamp holds the key of a finished
# build (this script and the source versions); a second run with the same
# key does nothing.
set -euo pipefail

OUT="$(mkdir -p "$1" && cd "$1" && pwd)"
JOBS="${WASM_DEPS_JOBS:-3}"
SELF="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"
PACKAGES=(zlib libjpeg-turbo jxrlib lzma opus)

# Debian's emscripten finds its JavaScript tools among Debian's node modules;
# its prebuilt system libraries stay in Debian's frozen cache.
export NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs
unset EM_CACHE
command -v emcc >/dev/null || { echo "build-wasm-deps: emcc not found (install emscripten)" >&2; exit 1; }

APT_DIR="$OUT/apt"
mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
# The host of the machine's own Debian list, as a source list.
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
echo "deb-src http://deb.debian.org/debian $suite main" >"$APT_DIR/sources.list"
APT=(apt-get -qq -o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/nonexistent
     -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache" -o APT::Sandbox::User="$(id -un)"
     -o Debug::NoLocking=1)

if [ ! -s "$APT_DIR/versions" ] || [ "$SELF" -nt "$APT_DIR/versions" ]; then
  "${APT[@]}" update
  for p in "${PACKAGES[@]}"; do
    v="$(apt-cache -o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
         -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache" showsrc "$p" |
         awk '/^Version:/ && !v { v = $2 } END { print v }')"
    [ -n "$v" ] || { echo "build-wasm-deps: no source package $p" >&2; exit 1; }
    echo "$p $v"
  done >"$APT_DIR/versions.new"
  mv "$APT_DIR/versions.new" "$APT_DIR/versions"
fi

key="$( (sha256sum "$SELF" | cut -d' ' -f1; cat "$APT_DIR/versions"; emcc --version 2>/dev/null | sed -n 1p) | sha256sum | cut -d' ' -f1)"
if [ -f "$OUT/stamp" ] && [ "$(cat "$OUT/stamp")" = "$key" ]; then
  exit 0
fi
rm -f "$OUT/stamp"

SRC="$OUT/src"
PREFIX="$OUT/prefix"
rm -rf "$SRC" "$PREFIX"
mkdir -p "$SRC" "$PREFIX/include" "$PREFIX/lib"

# Fetches and unpacks one source package into $SRC/<name>.  A package whose
# Debian part the mirror cannot give is unpacked from its upstream tarball
# alone (said on the output).
fetch() {
  local p="$1" v
  v="$(awk -v p="$p" '$1 == p { print $2 }' "$APT_DIR/versions")"
  (cd "$SRC" && "${APT[@]}" source --download-only "$p=$v" 2>"$SRC/$p.fetch.log") || true
  local dsc
  dsc="$(ls "$SRC"/"${p}"_*.dsc 2>/dev/null | head -1)"
  if [ -n "$dsc" ] && (cd "$SRC" && dpkg-source -q -x --no-check "$dsc" "$p" >/dev/null 2>&1); then
    return
  fi
  local orig
  orig="$(ls "$SRC"/"${p}"_*.orig.tar.* 2>/dev/null | head -1)"
  if [ -z "$orig" ]; then
    cat "$SRC/$p.fetch.log" >&2
    echo "build-wasm-deps: could not fetch the source package $p" >&2
    exit 1
  fi
  echo "build-wasm-deps: $p: the Debian part could not be fetched; building the upstream sources of $(basename "$orig")"
  mkdir -p "$SRC/$p"
  tar -xf "$orig" -C "$SRC/$p" --strip-components=1
}

# Compiles C files into one static library.
archive() {
  local lib="$1" dir="$2" flags="$3"
  shift 3
  local objs=() f o
  mkdir -p "$dir/.o"
  for f in "$@"; do
    o="$dir/.o/$(echo "$f" | tr / _).o"
    # shellcheck disable=SC2086
    emcc -O2 $flags -c "$dir/$f" -o "$o" &
    objs+=("$o")
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
  done
  wait
  emar rcs "$PREFIX/lib/$lib" "${objs[@]}"
}

for p in "${PACKAGES[@]}"; do fetch "$p"; done

# zlib
z="$SRC/zlib"
archive libz.a "$z" "-DHAVE_UNISTD_H" adler32.c compress.c crc32.c deflate.c infback.c inffast.c inflate.c \
  inftrees.c trees.c uncompr.c zutil.c
cp "$z/zlib.h" "$z/zconf.h" "$PREFIX/include/"

# LZMA SDK: the one-call decoder, as Debian's lzma-dev ships it
l="$SRC/lzma"
archive liblzmadec.a "$l/C" "-D_7ZIP_ST" LzmaDec.c
mkdir -p "$PREFIX/include/lzma"
cp "$l/C/LzmaDec.h" "$l/C/Types.h" "$PREFIX/include/lzma/"

# jxrlib: the codec and its glue, with the flags of its own Makefile
j="$SRC/jxrlib"
jflags="-I$j -I$j/common/include -I$j/image/sys -I$j/jxrgluelib -I$j/jxrtestlib -D__ANSI__ -DDISABLE_PERF_MEASUREMENT -w"
archive libjpegxr.a "$j" "$jflags" \
  image/sys/adapthuff.c image/sys/image.c image/sys/strcodec.c image/sys/strPredQuant.c image/sys/strTransform.c \
  image/sys/perfTimerANSI.c image/decode/decode.c image/decode/postprocess.c image/decode/segdec.c \
  image/decode/strdec.c image/decode/strInvTransform.c image/decode/strPredQuantDec.c image/decode/JXRTranscode.c \
  image/encode/encode.c image/encode/segenc.c image/encode/strenc.c image/encode/strFwdTransform.c \
  image/encode/strPredQuantEnc.c
archive libjxrglue.a "$j" "$jflags" \
  jxrgluelib/JXRGlue.c jxrgluelib/JXRMeta.c jxrgluelib/JXRGluePFC.c jxrgluelib/JXRGlueJxr.c \
  jxrtestlib/JXRTest.c jxrtestlib/JXRTestBmp.c jxrtestlib/JXRTestHdr.c jxrtestlib/JXRTestPnm.c \
  jxrtestlib/JXRTestTif.c jxrtestlib/JXRTestYUV.c
mkdir -p "$PREFIX/include/jxrlib"
cp "$j"/common/include/*.h "$j"/image/sys/*.h "$j"/jxrgluelib/*.h "$j"/jxrtestlib/*.h "$PREFIX/include/jxrlib/"

# libjpeg-turbo: its own CMake build, without SIMD, the static TurboJPEG API.
# CMake's type-size probe misreads emscripten's output, so the sizes of
# wasm32 are given.
t="$SRC/libjpeg-turbo"
emcmake cmake -S "$t" -B "$t/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DWITH_SIMD=OFF \
  -DSIZE_T=4 -DUNSIGNED_LONG=4 \
  -DWITH_JAVA=OFF -DWITH_TURBOJPEG=ON -DCMAKE_POSITION_INDEPENDENT_CODE=OFF >"$t/configure.log"
cmake --build "$t/build" -j "$JOBS" --target turbojpeg-static >"$t/build.log"
cp "$t/build/libturbojpeg.a" "$PREFIX/lib/"
cp "$t/turbojpeg.h" "$PREFIX/include/"

# libopus: the source lists of its own makefiles (its CMake files are
# incomplete in this release), floating point, with the custom modes Debian
# enables.
o="$SRC/opus"
printf 'include silk_sources.mk\ninclude celt_sources.mk\ninclude opus_sources.mk\nall:\n\t@echo %s\n' \
  '$(CELT_SOURCES) $(SILK_SOURCES) $(SILK_SOURCES_FLOAT) $(OPUS_SOURCES) $(OPUS_SOURCES_FLOAT)' >"$o/list.mk"
# shellcheck disable=SC2046
archive libopus.a "$o" "-DOPUS_BUILD -DUSE_ALLOCA -DHAVE_LRINT -DHAVE_LRINTF -DCUSTOM_MODES -I$o/include -I$o/celt -I$o/silk -I$o/silk/float" \
  $(make -s -C "$o" -f list.mk)
mkdir -p "$PREFIX/include/opus"
cp "$o"/include/*.h "$PREFIX/include/opus/"

cp "$APT_DIR/versions" "$PREFIX/versions"
echo "$key" >"$OUT/stamp"
