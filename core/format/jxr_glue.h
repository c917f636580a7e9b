#pragma once
/* JPEG XR blocks through jxrlib (C, because jxrlib's headers are C). */
#include <stddef.h>
#include <stdint.h>

#include "plat/base/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZqJxrFactories ZqJxrFactories;

/* jxrlib's codec factory and factory, or NULL when either fails. */
BRV_EXPORT ZqJxrFactories* CreateJxrFactories(void);
BRV_EXPORT void ReleaseJxrFactories(ZqJxrFactories* f);

/* Decodes a JPEG XR stream to 24-bit B, G, R rows (in stream order) into
   dst.  Bytes written, or -1 when it fails or does not fit in dstSize. */
BRV_EXPORT int64_t DecodeJxrBlock(ZqJxrFactories* f, const uint8_t* data, size_t size, uint8_t* dst,
                                  size_t dstSize, int32_t* width, int32_t* height);

#ifdef __cplusplus
}
#endif
