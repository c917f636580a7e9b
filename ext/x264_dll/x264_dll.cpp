// libx264_dll.so: one H.264 encoder per process writing its pictures with
// their decode and display times (flv_stream.h says why).
#include "ext/x264_dll/x264_dll.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <x264.h>
}

#include "ext/x264_dll/flv_stream.h"
#include "plat/base/bgr_to_i420.h"
#include "plat/base/debug_out.h"
#include "plat/base/export.h"
#include "plat/base/text.h"

namespace {

BRV_DEFINE_TRACE(Trace, "x264_dll")

using namespace x264dll;

struct Encoder {
  int width = 0, height = 0;  // as given; the coded size is rounded down to even
  double fps = 20.0;
  bool opened = false;
  std::string options;
  FILE* out = nullptr;
  x264_t* enc = nullptr;
  x264_picture_t pic{};
  bool picAllocated = false;
  int64_t pts = 0;
  bool writeFailed = false;
  std::unique_ptr<FlvStream> flv;

  int codedW() const { return width & ~1; }
  int codedH() const { return height & ~1; }

  void Release() {
    if (enc) x264_encoder_close(enc);
    enc = nullptr;
    if (picAllocated) x264_picture_clean(&pic);
    picAllocated = false;
    flv.reset();
    if (out) std::fclose(out);
    out = nullptr;
    opened = false;
    options.clear();
    pts = 0;
    writeFailed = false;
  }

  int64_t Milliseconds(int64_t ticks) const { return std::llround(static_cast<double>(ticks) * 1000.0 / fps); }

  // The NAL units of one coded picture lie one after another in x264's buffer.
  bool Write(x264_nal_t* nals, int n, const x264_picture_t& coded) {
    if (n <= 0) return !writeFailed;
    const uint8_t* first = nals[0].p_payload;
    const uint8_t* end = nals[n - 1].p_payload + nals[n - 1].i_payload;
    if (!flv->WritePicture(first, static_cast<size_t>(end - first), Milliseconds(coded.i_dts),
                           Milliseconds(coded.i_pts), coded.b_keyframe != 0))
      writeFailed = true;
    return !writeFailed;
  }

  bool WriteStart() {
    x264_nal_t* nals = nullptr;
    int n = 0;
    if (x264_encoder_headers(enc, &nals, &n) < 0) return false;
    std::vector<uint8_t> sps, pps;
    for (int i = 0; i < n; ++i) {
      // Without Annex B each unit starts with its 4-byte length.
      const uint8_t* p = nals[i].p_payload + 4;
      const size_t len = static_cast<size_t>(nals[i].i_payload) - 4;
      if (nals[i].i_type == NAL_SPS) sps.assign(p, p + len);
      if (nals[i].i_type == NAL_PPS) pps.assign(p, p + len);
    }
    flv = std::make_unique<FlvStream>(out);
    return flv->WriteStart(sps, pps);
  }

  // Applies "--name value" pairs; a flag without a value gets "1".
  int OpenEncoder() {
    x264_param_t p;
    if (x264_param_default_preset(&p, "medium", nullptr) < 0) return kEncoderFailed;
    p.i_width = codedW();
    p.i_height = codedH();
    p.i_csp = X264_CSP_I420;
    p.i_fps_num = static_cast<uint32_t>(fps * 1000 + 0.5);
    p.i_fps_den = 1000;
    p.b_vfr_input = 0;
    p.b_repeat_headers = 0;
    p.b_annexb = 0;
    p.i_log_level = X264_LOG_NONE;
    std::string profile;
    std::istringstream in(options);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i].rfind("--", 0) != 0) return kBadOptions;
      const std::string name = words[i].substr(2);
      std::string value = "1";
      if (i + 1 < words.size() && words[i + 1].rfind("--", 0) != 0) value = words[++i];
      if (name == "profile") {
        profile = value;
      } else if (x264_param_parse(&p, name.c_str(), value.c_str()) != 0) {
        Trace("bad option %s %s", name.c_str(), value.c_str());
        return kBadOptions;
      }
    }
    if (!profile.empty() && x264_param_apply_profile(&p, profile.c_str()) < 0) return kBadOptions;
    enc = x264_encoder_open(&p);
    if (!enc) return kEncoderFailed;
    if (x264_picture_alloc(&pic, X264_CSP_I420, codedW(), codedH()) < 0) return kEncoderFailed;
    picAllocated = true;
    if (!WriteStart()) return kWriteFailed;
    return kOk;
  }
};

std::mutex gLock;  // the MP4 export's worker is the one caller; this keeps stray calls safe
Encoder gEnc;

}  // namespace

extern "C" BRV_EXPORT int32_t h264_setOptions(const char* options) {
  std::lock_guard<std::mutex> g(gLock);
  if (!gEnc.opened || gEnc.enc) return kNotOpen;
  gEnc.options = options ? options : "";
  return kOk;
}

extern "C" BRV_EXPORT int32_t h264_open(int32_t width, int32_t height, int32_t, int32_t, double fps) {
  std::lock_guard<std::mutex> g(gLock);
  gEnc.Release();
  if (width < 2 || height < 2 || width > 16384 || height > 16384 || !(fps > 0 && fps <= 1000))
    return kBadArgument;
  gEnc.width = width;
  gEnc.height = height;
  gEnc.fps = fps;
  gEnc.opened = true;
  return kOk;
}

extern "C" BRV_EXPORT int32_t h264_setOutput(const char16_t* path) {
  std::lock_guard<std::mutex> g(gLock);
  if (!gEnc.opened) return kNotOpen;
  if (!path) return kBadArgument;
  if (gEnc.out) std::fclose(gEnc.out);
  gEnc.out = std::fopen(plat::Utf16ToUtf8(path).c_str(), "wb");
  return gEnc.out ? kOk : kWriteFailed;
}

extern "C" BRV_EXPORT int32_t h264_setup(int32_t) { return kOk; }

extern "C" BRV_EXPORT int32_t h264_encodeFrame(const uint8_t* bgr, int32_t, int32_t type, int32_t, int32_t) {
  std::lock_guard<std::mutex> g(gLock);
  if (!gEnc.opened || !gEnc.out) return kNotOpen;
  if (!bgr) return kBadArgument;
  if (!gEnc.enc) {
    const int r = gEnc.OpenEncoder();
    if (r != kOk) return r;
  }
  x264_picture_t& pic = gEnc.pic;
  // A repeated picture is the one converted last time: the encoder copied
  // it and our planes still hold it.
  if (type != kTypeRepeat || gEnc.pts == 0)
    plat::BgrBottomUpToI420(bgr + (gEnc.height - gEnc.codedH()) * gEnc.width * 3, gEnc.codedW(), gEnc.codedH(),
                    gEnc.width * 3, pic.img.plane[0], pic.img.i_stride[0], pic.img.plane[1], pic.img.plane[2],
                    pic.img.i_stride[1]);
  pic.i_type = type == kTypeKey ? X264_TYPE_IDR : X264_TYPE_AUTO;
  pic.i_pts = gEnc.pts++;
  x264_nal_t* nals = nullptr;
  int n = 0;
  x264_picture_t outPic;
  if (x264_encoder_encode(gEnc.enc, &nals, &n, &pic, &outPic) < 0) return kEncoderFailed;
  return gEnc.Write(nals, n, outPic) ? kOk : kWriteFailed;
}

extern "C" BRV_EXPORT int32_t h264_close() {
  std::lock_guard<std::mutex> g(gLock);
  int32_t r = kOk;
  if (gEnc.enc && gEnc.out) {
    while (x264_encoder_delayed_frames(gEnc.enc) > 0) {
      x264_nal_t* nals = nullptr;
      int n = 0;
      x264_picture_t outPic;
      if (x264_encoder_encode(gEnc.enc, &nals, &n, nullptr, &outPic) < 0) {
        r = kEncoderFailed;
        break;
      }
      gEnc.Write(nals, n, outPic);
    }
  }
  if (gEnc.writeFailed) r = kWriteFailed;
  if (gEnc.out && std::fclose(gEnc.out) != 0) r = kWriteFailed;
  gEnc.out = nullptr;
  gEnc.Release();
  return r;
}
