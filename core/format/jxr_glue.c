#include "core/format/jxr_glue.h"

#include <stdlib.h>
#include <string.h>

#include <JXRGlue.h>

struct ZqJxrFactories {
  PKCodecFactory* codecs;
  PKFactory* factory;
};

ZqJxrFactories* CreateJxrFactories(void) {
  ZqJxrFactories* f = (ZqJxrFactories*)calloc(1, sizeof *f);
  if (!f) return NULL;
  if (PKCreateCodecFactory(&f->codecs, WMP_SDK_VERSION) < 0 ||
      PKCreateFactory(&f->factory, PK_SDK_VERSION) < 0) {
    ReleaseJxrFactories(f);
    return NULL;
  }
  return f;
}

void ReleaseJxrFactories(ZqJxrFactories* f) {
  if (!f) return;
  if (f->codecs) f->codecs->Release(&f->codecs);
  if (f->factory) f->factory->Release(&f->factory);
  free(f);
}

int64_t DecodeJxrBlock(ZqJxrFactories* f, const uint8_t* data, size_t size, uint8_t* dst,
                       size_t dstSize, int32_t* width, int32_t* height) {
  if (!f || !data || size == 0 || !dst) return -1;
  struct WMPStream* stream = NULL;
  PKImageDecode* dec = NULL;
  PKFormatConverter* conv = NULL;
  int64_t result = -1;
  /* jxrlib reads but does not write through the memory stream. */
  if (f->factory->CreateStreamFromMemory(&stream, (void*)data, size) < 0) return -1;
  if (f->codecs->CreateCodec(&IID_PKImageWmpDecode, (void**)&dec) < 0 || !dec) goto done;
  if (dec->Initialize(dec, stream) < 0) goto done;
  dec->fStreamOwner = 0;
  I32 w = 0, h = 0;
  dec->GetSize(dec, &w, &h);
  if (w <= 0 || h <= 0 || (uint64_t)w * (uint64_t)h * 3u > dstSize) goto done;
  /* Whatever the stream holds is converted to 24-bit RGB, then swapped. */
  if (f->codecs->CreateFormatConverter(&conv) < 0) goto done;
  if (conv->Initialize(conv, dec, NULL, GUID_PKPixelFormat24bppRGB) < 0) goto done;
  PKRect rect = {0, 0, w, h};
  if (conv->Copy(conv, &rect, dst, (U32)(w * 3)) < 0) goto done;
  /* The picture is wanted as B, G, R. */
  for (size_t i = 0; i < (size_t)w * (size_t)h; ++i) {
    uint8_t t = dst[3 * i];
    dst[3 * i] = dst[3 * i + 2];
    dst[3 * i + 2] = t;
  }
  *width = w;
  *height = h;
  result = (int64_t)w * h * 3;
done:
  if (conv) conv->Release(&conv);
  if (dec) dec->Release(&dec);
  if (stream) stream->Close(&stream);
  return result;
}
