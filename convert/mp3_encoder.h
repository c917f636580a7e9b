#pragma once
// The MP3 encoder component of the MP3 and SWF exports, imported by
// ordinal: mono 32000 Hz in, 22050 Hz out.
#include <cstdint>

#include "ext/zqMP3/zqMP3.h"
#include "plat/base/dynlib.h"

namespace convert {

struct Mp3Encoder {
  plat::DynLib lib;
  Mp3CreateFn create = nullptr;
  Mp3CloseFn close = nullptr;
  Mp3InitFn init = nullptr;
  Mp3FlushFn flush = nullptr;
  Mp3EncodeFn encode = nullptr;
  Mp3TagFrameFn tagFrame = nullptr;
  void* handle = nullptr;

  bool Set(int ordinal, int32_t value) {
    Mp3SetFn fn = nullptr;
    return lib.Bind(zqmp3::EntryOf(ordinal), fn) == plat::BindStatus::Ok && fn(handle, value) >= 0;
  }
  // False when the component or an entry is missing (lib.IsLoaded() tells
  // which) or it refuses the set-up.
  bool Open(int32_t kbps) {
    using zqmp3::EntryOf;
    if (lib.Load(zqmp3::kLibraryName) != plat::BindStatus::Ok ||
        lib.Bind(EntryOf(10), create) != plat::BindStatus::Ok ||
        lib.Bind(EntryOf(11), close) != plat::BindStatus::Ok || lib.Bind(EntryOf(12), init) != plat::BindStatus::Ok ||
        lib.Bind(EntryOf(14), flush) != plat::BindStatus::Ok || lib.Bind(EntryOf(30), encode) != plat::BindStatus::Ok ||
        lib.Bind(EntryOf(40), tagFrame) != plat::BindStatus::Ok)
      return false;
    handle = create();
    // Mono (mode 3), 32000 Hz in, 22050 Hz out, the Info frame, quality 2.
    return handle && Set(20, 1) && Set(36, 3) && Set(18, 32000) && Set(28, 22050) && Set(35, kbps) && Set(38, 1) &&
           Set(34, 2) && init(handle) >= 0;
  }
  ~Mp3Encoder() {
    if (handle) close(handle);
  }
};

}  // namespace convert
