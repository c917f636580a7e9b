#include "jxr_encode.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <JXRGlue.h>

/* The encoder finishes its container only when it is released, which also
   closes its stream; so it writes to a temporary file that is read back. */
size_t TestJxrEncodeBgr24(const uint8_t* pixels, int w, int h, uint8_t* out, size_t outSize) {
  char path[] = "/tmp/jxr_fixture_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  close(fd);
  struct WMPStream* stream = NULL;
  PKImageEncode* enc = NULL;
  size_t len = 0;
  CWMIStrCodecParam p;
  memset(&p, 0, sizeof p);
  p.uiDefaultQPIndex = 1; /* lossless */
  p.cfColorFormat = YUV_444;
  p.bdBitDepth = BD_LONG;
  p.bfBitstreamFormat = FREQUENCY;
  p.olOverlap = OL_ONE;
  p.sbSubband = SB_ALL;
  int ok = 0;
  if (CreateWS_File(&stream, path, "wb") >= 0 && PKImageEncode_Create_WMP(&enc) >= 0 &&
      enc->Initialize(enc, stream, &p, sizeof p) >= 0) {
    enc->SetPixelFormat(enc, GUID_PKPixelFormat24bppBGR);
    enc->SetSize(enc, w, h);
    enc->SetResolution(enc, 96.0f, 96.0f);
    ok = enc->WritePixels(enc, (U32)h, (U8*)pixels, (U32)(w * 3)) >= 0;
  }
  if (enc) {
    enc->Release(&enc);
  } else if (stream) {
    stream->Close(&stream);
  }
  FILE* f = fopen(path, "rb");
  if (ok && f) len = fread(out, 1, outSize, f);
  if (f) fclose(f);
  unlink(path);
  return len == outSize ? 0 : len;
}
