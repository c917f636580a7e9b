#pragma once
// Every export of libzqAudio.so, bound by name as its callers bind it.
#include "plat/base/dynlib.h"
#include "plat/ext/zqAudio/zqAudio.h"

namespace zqaudio {

struct ZqAudioBinding {
  plat::DynLib lib;
  InitOpusEncoderFn init = nullptr;
  OpusEncodeFn encode = nullptr;
  GetEncErrorCodeFn encError = nullptr;
  DestroyOpusEncoderFn destroy = nullptr;
  InitOpusDecoder2Fn initDec = nullptr;
  OpusDecode2Fn decode = nullptr;
  GetDecErrorCode2Fn decError = nullptr;
  DestroyOpusDecoder2Fn destroyDec = nullptr;

  bool Load(const char* name = kLibraryName) {
    return lib.Load(name) == plat::BindStatus::Ok &&
           lib.Bind("InitOpusEncoder", init) == plat::BindStatus::Ok &&
           lib.Bind("OpusEncode", encode) == plat::BindStatus::Ok &&
           lib.Bind("GetEncErrorCode", encError) == plat::BindStatus::Ok &&
           lib.Bind("DestroyOpusEncoder", destroy) == plat::BindStatus::Ok &&
           lib.Bind("InitOpusDecoder2", initDec) == plat::BindStatus::Ok &&
           lib.Bind("OpusDecode2", decode) == plat::BindStatus::Ok &&
           lib.Bind("GetDecErrorCode2", decError) == plat::BindStatus::Ok &&
           lib.Bind("DestroyOpusDecoder2", destroyDec) == plat::BindStatus::Ok;
  }
};

}  // namespace zqaudio
