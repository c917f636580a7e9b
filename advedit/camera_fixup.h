#pragma once
// Keeps the camera stream of an assembled file decodable from every key
// frame on: each camera record is decoded as it passes; after a key frame
// the stream restarts at a key picture coded from the last decoded picture,
// and the track's delta pictures are re-coded until its own next key picture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/devices/xvid_decoder.h"
#include "core/devices/xvid_encoder.h"

namespace advedit {

class CameraFixup {
 public:
  // Pictures up to the largest camera size of the sources; false when the
  // decoder or the encoder cannot be set up.
  bool Open(int32_t maxWidth, int32_t maxHeight);
  bool ready() const { return decoder_.ready(); }

  // A new segment: what an earlier segment's track decoded is not shown.
  void NewSegment() { havePicture_ = false; }
  // Decodes a camera record that is read but not written (seeking to a
  // segment's start).
  void Pass(const std::vector<uint8_t>& rec) { Decode(rec); }
  // A key FRAME was written: the camera stream must restart after it.
  void KeyFrame() {
    fixing_ = true;
    keyWritten_ = false;
  }

  enum class Result { Write, Drop };
  // A camera record (head and payload) about to be written at time y: it is
  // stamped y and, while the stream restarts, replaced by a re-coded one.
  Result Camera(std::vector<uint8_t>& rec, uint32_t y);
  // Before an AUDIO record at time y: true and a camera key record stamped y
  // in rec when the restarting stream still lacks its key picture.
  bool KeyBeforeAudio(uint32_t y, std::vector<uint8_t>& rec);

  // Tests: the pictures coded since Open.
  int recoded() const { return recoded_; }

 private:
  bool Decode(const std::vector<uint8_t>& rec);
  // The last decoded picture coded into rec, stamped y; false when nothing
  // came out.
  bool Recode(uint32_t y, bool forceKey, std::vector<uint8_t>& rec);

  CXvidDecoder decoder_;
  std::unique_ptr<CXvidEncoder> encoder_;
  std::vector<uint8_t> work_;     // decoder output, I420
  std::vector<uint8_t> picture_;  // the last whole picture
  int32_t width_ = 0, height_ = 0;
  bool havePicture_ = false;
  bool fixing_ = false;
  bool keyWritten_ = false;
  int recoded_ = 0;
};

}  // namespace advedit
