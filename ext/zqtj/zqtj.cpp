// libzqtj.so: the JPEG component over libturbojpeg.  Its entry points carry
// the TurboJPEG names, so the real library is opened privately and called
// through its own symbols rather than linked (which would bind our names to
// ourselves).
#include <dlfcn.h>
#include <turbojpeg.h>

#include <cstring>
#include <mutex>

#include "plat/base/export.h"

namespace {

struct Real {
  tjhandle (*initCompress)() = nullptr;
  int (*compress2)(tjhandle, const unsigned char*, int, int, int, int, unsigned char**,
                   unsigned long*, int, int, int) = nullptr;
  int (*destroy)(tjhandle) = nullptr;
  tjhandle (*initDecompress)() = nullptr;
  int (*decompressHeader2)(tjhandle, unsigned char*, unsigned long, int*, int*, int*) = nullptr;
  int (*decompress2)(tjhandle, const unsigned char*, unsigned long, unsigned char*, int, int, int,
                     int, int) = nullptr;
  char* (*getErrorStr)() = nullptr;
  unsigned long (*bufSize)(int, int, int) = nullptr;
  void (*free)(unsigned char*) = nullptr;
  bool ok = false;
};

template <class F>
bool BindReal(void* h, const char* name, F*& fn) {
  fn = reinterpret_cast<F*>(dlsym(h, name));
  return fn != nullptr;
}

const Real& real() {
  static Real r;
  static std::once_flag once;
  std::call_once(once, [] {
    // The sanitizer runtimes refuse deep binding, also in a sanitized
    // program that loads this library built without them; our callers load
    // this library locally, so the plain form stays private there too.
    const bool sanitized = dlsym(RTLD_DEFAULT, "__asan_init") || dlsym(RTLD_DEFAULT, "__tsan_init");
    void* h = dlopen("libturbojpeg.so.0", sanitized ? RTLD_NOW | RTLD_LOCAL : RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!h) return;
    r.ok = BindReal(h, "tjInitCompress", r.initCompress) &&
           BindReal(h, "tjCompress2", r.compress2) && BindReal(h, "tjDestroy", r.destroy) &&
           BindReal(h, "tjInitDecompress", r.initDecompress) &&
           BindReal(h, "tjDecompressHeader2", r.decompressHeader2) &&
           BindReal(h, "tjDecompress2", r.decompress2) &&
           BindReal(h, "tjGetErrorStr", r.getErrorStr) && BindReal(h, "tjBufSize", r.bufSize) &&
           BindReal(h, "tjFree", r.free);
  });
  return r;
}

}  // namespace

extern "C" {

BRV_EXPORT tjhandle tjInitCompress() { return real().ok ? real().initCompress() : nullptr; }

BRV_EXPORT int tjCompress2(tjhandle handle, const unsigned char* srcBuf, int width, int pitch, int height,
                           int pixelFormat, unsigned char** jpegBuf, unsigned long* jpegSize, int jpegSubsamp,
                           int jpegQual, int flags) {
  if (!real().ok || !handle || !srcBuf || !jpegBuf || !jpegSize || width <= 0 || height <= 0)
    return -1;
  // Without a buffer of the caller's the library would allocate one the
  // caller cannot free the same way; refuse that.
  if ((flags & TJFLAG_NOREALLOC) && (!*jpegBuf || *jpegSize == 0)) return -1;
  const unsigned long worst = real().bufSize(width, height, jpegSubsamp);
  if (!(flags & TJFLAG_NOREALLOC) || *jpegSize >= worst) {
    return real().compress2(handle, srcBuf, width, pitch, height, pixelFormat, jpegBuf, jpegSize,
                            jpegSubsamp, jpegQual, flags);
  }
  // libturbojpeg takes a no-reallocation buffer to be of the worst-case size
  // and would write past a smaller one: code into its own buffer and copy
  // when the result fits.
  unsigned char* tmp = nullptr;
  unsigned long tmpSize = 0;
  int rc = real().compress2(handle, srcBuf, width, pitch, height, pixelFormat, &tmp, &tmpSize,
                            jpegSubsamp, jpegQual, flags & ~TJFLAG_NOREALLOC);
  if (rc == 0 && tmpSize <= *jpegSize) {
    std::memcpy(*jpegBuf, tmp, tmpSize);
    *jpegSize = tmpSize;
  } else {
    rc = -1;
  }
  if (tmp) real().free(tmp);
  return rc;
}

BRV_EXPORT int tjDestroy(tjhandle handle) {
  if (!real().ok || !handle) return -1;
  return real().destroy(handle);
}

BRV_EXPORT tjhandle tjInitDecompress() { return real().ok ? real().initDecompress() : nullptr; }

BRV_EXPORT int tjDecompressHeader2(tjhandle handle, unsigned char* jpegBuf, unsigned long jpegSize, int* width,
                                   int* height, int* jpegSubsamp) {
  if (!real().ok || !handle || !jpegBuf || jpegSize == 0) return -1;
  return real().decompressHeader2(handle, jpegBuf, jpegSize, width, height, jpegSubsamp);
}

BRV_EXPORT int tjDecompress2(tjhandle handle, const unsigned char* jpegBuf, unsigned long jpegSize,
                             unsigned char* dstBuf, int width, int pitch, int height, int pixelFormat, int flags) {
  if (!real().ok || !handle || !jpegBuf || !dstBuf || jpegSize == 0) return -1;
  return real().decompress2(handle, jpegBuf, jpegSize, dstBuf, width, pitch, height, pixelFormat,
                            flags);
}

BRV_EXPORT char* tjGetErrorStr() {
  static char none[] = "JPEG library not available";
  return real().ok ? real().getErrorStr() : none;
}

}  // extern "C"
