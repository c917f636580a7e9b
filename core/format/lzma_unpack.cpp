#include "core/format/lzma_unpack.h"

#include <cstdlib>

#include <lzma/LzmaDec.h>

namespace zq {
namespace {

void* LzmaAlloc(void*, size_t size) { return std::malloc(size); }
void LzmaFree(void*, void* p) { std::free(p); }
ISzAlloc g_lzmaAlloc = {LzmaAlloc, LzmaFree};

}  // namespace

int LzmaUnpackBlock(uint8_t* dst, size_t* dstLen, const uint8_t* src, size_t srcLen) {
  if (!dst || !dstLen || !src || srcLen < LZMA_PROPS_SIZE) return SZ_ERROR_INPUT_EOF;
  SizeT outLen = *dstLen;
  SizeT inLen = srcLen - LZMA_PROPS_SIZE;
  ELzmaStatus status;
  const SRes r = LzmaDecode(dst, &outLen, src + LZMA_PROPS_SIZE, &inLen, src, LZMA_PROPS_SIZE,
                            LZMA_FINISH_ANY, &status, &g_lzmaAlloc);
  *dstLen = outLen;
  return r;
}

}  // namespace zq
