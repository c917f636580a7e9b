#pragma once
// Builds media files for tests from the format's own structs: header,
// records of every kind with the delimiter, overflow index entries past 200
// and ExtendData blocks.  Also a checker that walks a file and names the
// first broken rule.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/format/media_format.h"

namespace zqtest {

class MediaBuilder {
 public:
  MediaBuilder(uint16_t width, uint16_t height, uint16_t bitsPerPixel = 24);

  // A key FRAME covering the picture (with an index entry) followed by a full
  // CURSOR_PIC in slot 0 at the same time.
  MediaBuilder& KeyFrame(uint32_t timeMs, int16_t cursorX = 0, int16_t cursorY = 0,
                         uint32_t payloadBytes = 64);
  // A partial FRAME of the given rectangle (rows from the bottom).
  MediaBuilder& Frame(uint32_t timeMs, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                      uint32_t payloadBytes = 24);
  MediaBuilder& Audio(uint32_t timeMs, uint32_t payloadBytes = 40);
  MediaBuilder& AudioMend(uint32_t timeMs, uint32_t payloadBytes = 40);
  MediaBuilder& Cursor(uint32_t timeMs, int16_t x, int16_t y);
  MediaBuilder& CursorPicRef(uint32_t timeMs, uint16_t slot);
  MediaBuilder& HiddenCursor(uint32_t timeMs);
  // A camera picture; sets the camera size code on the file and later entries.
  MediaBuilder& Camera(uint32_t timeMs, bool key, uint8_t sizeCode = zq::kCamera160,
                       uint32_t payloadBytes = 60);
  // Camera size code given to later index entries and the attributes.
  MediaBuilder& SetCameraCode(uint8_t sizeCode);
  MediaBuilder& Cmd(uint32_t timeMs, uint32_t payloadBytes = 8);
  // Raw bytes appended as they are (for damaged files).
  MediaBuilder& RawBytes(const std::string& bytes);

  // ExtendData blocks: project, cursor, photo and optionally the points file.
  MediaBuilder& Extend(std::string project, std::string cursor, std::string photo,
                       std::optional<std::string> points = std::nullopt);

  ZQ_Header& header() { return header_; }
  const std::vector<zqIndex>& index() const { return index_; }
  std::vector<zqIndex>& index() { return index_; }

  // The whole file; durationMs is set from the last record unless already
  // non-zero.  The lock word is stored unlocked.
  std::string Build() const;
  bool WriteTo(const std::string& path) const;

 private:
  void Record(uint8_t tag, uint32_t timeMs, const std::string& payload);
  ZQ_Header header_{};
  std::vector<zqIndex> index_;
  std::string records_;
  uint32_t lastTime_ = 0;
  uint8_t cameraCode_ = 0;
  std::optional<std::string> extend_;
  uint16_t extendCount_ = 3;
  uint32_t seed_ = 1;
};

struct RecordingLayout {
  int keyFrames = 3;
  uint32_t startMs = 0;
  uint32_t msPerKeyFrame = 128;  // two AUDIO records per segment
  uint16_t width = 64;
  uint16_t height = 48;
  uint8_t cameraCode = 0;        // camera records every segment when set
  bool withCmd = false;
  bool deltaFrames = true;
};

// A well-formed recording: per segment a key frame, its cursor picture, a
// partial frame, cursor moves and AUDIO every 64 ms.
MediaBuilder Recording(const RecordingLayout& shape);

// Empty text when the file keeps every rule of the format; otherwise the
// first broken rule.
std::string FirstBrokenRule(const std::string& bytes);

std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace zqtest
