#pragma once
// A recording with real pictures, for the split's rebuilt starts: zlib key
// frames and change blocks, cursor pictures, cursor moves, audio every 64 ms
// and, when asked, camera pictures coded with Xvid.  It knows the screen
// picture at every time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/devices/xvid_encoder.h"
#include "media_builder.h"

namespace edtest {

class RealSource {
 public:
  // screenXvid: the screen is coded with Xvid, an intra picture at each key
  // frame and a predicted picture of the whole screen every 64 ms.
  RealSource(int width, int height, bool camera, bool screenXvid = false);
  // A key frame (with index entry and cursor picture) at t0, then every
  // 64 ms up to t0 + ms a change block, a cursor move, a camera picture and
  // an AUDIO record.
  void Segment(uint32_t t0, uint32_t ms);
  std::string Build();
  // The screen after every block stamped t or earlier (B, G, R, bottom-up).
  std::vector<uint8_t> PictureAt(uint32_t t) const;
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  struct Block {
    uint32_t time;
    int left, top, w, h;
    std::vector<uint8_t> pixels;
  };
  void Rec(uint8_t tag, uint32_t t, const std::string& payload);
  void AddBlock(Block b, uint8_t flags);

  int w_, h_;
  zqtest::MediaBuilder b_;
  uint64_t bytes_ = 0;
  std::vector<Block> blocks_;
  std::unique_ptr<CXvidEncoder> camera_;
  std::unique_ptr<CXvidEncoder> screen_;
};

}  // namespace edtest
