// The page's module is built without xvidcore (its source package is not
// among those built for it): the Xvid decoder never starts, so blocks of the
// Xvid kinds do not decode, as on a desktop without the library.
#include "core/devices/xvid_decoder.h"

int CXvidDecoder::Initialize() { return 0; }
int CXvidDecoder::Decode(const uint8_t*, int, uint8_t*, size_t, XvidDecodeStats*) { return -1; }
int CXvidDecoder::DecodeBgr(const uint8_t*, int, uint8_t*, size_t, uint8_t*) { return 0; }
void CXvidDecoder::Destroy() { handle_ = nullptr; }
int CXvidDecoder::Call(const uint8_t*, int, int, uint8_t*, int, XvidDecodeStats*) { return -1; }
void CXvidDecoder::Reset() {}
