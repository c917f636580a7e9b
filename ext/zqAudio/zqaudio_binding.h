#pragma once
// The one binding of libzqAudio.so's exports: the encoder's four entries and
// the decoder's four, each half bound on its own (a caller needs only its
// half; the test stand-ins have only the encoder's).
#include "ext/zqAudio/zqAudio.h"
#include "plat/base/dynlib.h"

namespace zqaudio {

struct ZqAudioEncoderEntries {
  InitOpusEncoderFn init = nullptr;
  OpusEncodeFn encode = nullptr;
  GetEncErrorCodeFn encError = nullptr;
  DestroyOpusEncoderFn destroy = nullptr;

  // Ok, or the first entry's failure (Missing: the library is not loaded).
  plat::BindStatus Bind(const plat::DynLib& lib) {
    for (plat::BindStatus s : {lib.Bind("InitOpusEncoder", init), lib.Bind("OpusEncode", encode),
                               lib.Bind("GetEncErrorCode", encError), lib.Bind("DestroyOpusEncoder", destroy)})
      if (s != plat::BindStatus::Ok) return s;
    return plat::BindStatus::Ok;
  }
};

struct ZqAudioDecoderEntries {
  InitOpusDecoder2Fn initDec = nullptr;
  OpusDecode2Fn decode = nullptr;
  GetDecErrorCode2Fn decError = nullptr;
  DestroyOpusDecoder2Fn destroyDec = nullptr;

  plat::BindStatus Bind(const plat::DynLib& lib) {
    for (plat::BindStatus s : {lib.Bind("InitOpusDecoder2", initDec), lib.Bind("OpusDecode2", decode),
                               lib.Bind("GetDecErrorCode2", decError), lib.Bind("DestroyOpusDecoder2", destroyDec)})
      if (s != plat::BindStatus::Ok) return s;
    return plat::BindStatus::Ok;
  }
};

// Both halves with the library they come from.
struct ZqAudioBinding : ZqAudioEncoderEntries, ZqAudioDecoderEntries {
  plat::DynLib lib;

  bool Load(const char* name = kLibraryName) {
    return lib.Load(name) == plat::BindStatus::Ok && ZqAudioEncoderEntries::Bind(lib) == plat::BindStatus::Ok &&
           ZqAudioDecoderEntries::Bind(lib) == plat::BindStatus::Ok;
  }
};

}  // namespace zqaudio
