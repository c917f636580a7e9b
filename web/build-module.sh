#!/usr/bin/env bash
# build-module.sh SOURCE_ROOT DEPS_PREFIX OUT_DIR: links the page's player
# module (OUT_DIR/zqplayer.js and zqplayer.wasm) from the format library's own
# sources, the audio packet decoder and the stand-ins in web/stand_ins, over
# the codec libraries scripts/build-wasm-deps.sh built into DEPS_PREFIX.
set -euo pipefail
ROOT="$1" D="$2" OUT="$3"
export NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs
unset EM_CACHE
mkdir -p "$OUT"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
INC=(-I"$ROOT" -I"$D/include" -I"$D/include/jxrlib" -D__ANSI__ -DDISABLE_PERF_MEASUREMENT)
# jxrlib's headers are C: its glue is compiled as C.
emcc -O2 "${INC[@]}" -c "$ROOT/core/format/jxr_glue.c" -o "$TMP/jxr_glue.o"
em++ -O2 -std=c++20 -Wall -Wextra -Werror "${INC[@]}" \
  "$ROOT/core/core_trace.cpp" \
  "$ROOT/core/format/block_decoder.cpp" "$ROOT/core/format/byte_source.cpp" \
  "$ROOT/core/format/component_message.cpp" "$ROOT/core/format/cursor_picture.cpp" \
  "$ROOT/core/format/frame_decoder.cpp" "$ROOT/core/format/header_index.cpp" \
  "$ROOT/core/format/jpeg_component.cpp" "$ROOT/core/format/lzma_unpack.cpp" \
  "$ROOT/core/format/media_format.cpp" "$ROOT/core/format/pixel_convert.cpp" \
  "$ROOT/core/format/record_reader.cpp" \
  "$ROOT/plat/base/debug_out.cpp" "$ROOT/ext/zqAudio/opus_packet.cpp" \
  "$ROOT/web/stand_ins/dynlib_linked.cpp" "$ROOT/web/stand_ins/xvid_absent.cpp" \
  "$ROOT/web/player_module.cpp" "$TMP/jxr_glue.o" \
  -L"$D/lib" -lturbojpeg -ljxrglue -ljpegxr -lopus -lz -llzmadec \
  -sALLOW_MEMORY_GROWTH=1 -sMODULARIZE=1 -sEXPORT_NAME=zqPlayerModule -sENVIRONMENT=web \
  -sEXPORTED_RUNTIME_METHODS=lengthBytesUTF8,stringToUTF8 -sEXPORTED_FUNCTIONS=_malloc,_free \
  -o "$TMP/zqplayer.js"
cp "$TMP/zqplayer.js" "$TMP/zqplayer.wasm" "$OUT/"
