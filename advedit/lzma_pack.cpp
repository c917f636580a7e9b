#include "advedit/lzma_pack.h"

#include <cstdlib>

#include <lzma/LzmaEnc.h>

namespace advedit {
namespace {
void* Alloc(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* p) { std::free(p); }
ISzAlloc g_alloc = {Alloc, Free};
}  // namespace

int LzmaPackBlock(uint8_t* dst, size_t* length, const uint8_t* src, size_t srcLength, int level) {
  if (!dst || !length || (!src && srcLength)) return SZ_ERROR_PARAM;
  if (*length <= kLzmaPropsBytes) return SZ_ERROR_OUTPUT_EOF;
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = level;
  props.dictSize = 0x400000;
  props.lc = 3;
  props.lp = 0;
  props.pb = 2;
  props.fb = 32;
  props.numThreads = 1;  // the single-threaded SDK build
  props.reduceSize = srcLength;
  SizeT out = *length - kLzmaPropsBytes;
  SizeT propsSize = kLzmaPropsBytes;
  const SRes r = LzmaEncode(dst + kLzmaPropsBytes, &out, src, srcLength, &props, dst, &propsSize,
                            0, nullptr, &g_alloc, &g_alloc);
  if (r == SZ_OK) *length = out + kLzmaPropsBytes;
  return r;
}

}  // namespace advedit
