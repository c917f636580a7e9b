#pragma once
// Windows Media import: the sound of a WMA/WMV file into an audio-track
// file, and for a video, unless only sound is asked for, its pictures at
// 160 x 120 as camera records merged into the track.
#include <cstdint>
#include <string>

#include "advedit/wave_import.h"
#include "plat/wmedia/asf_reader.h"

namespace advedit {

class WmvParser {
 public:
  bool Open(const std::string& path, bool* hasVideo);
  void Close() { reader_.Close(); }
  // Play duration in ms.
  int32_t duration() const { return duration_; }
  uint16_t videoStream() const { return video_; }

  // The track's duration in ms; -1 failed, -2 no converter for the rate.
  int32_t ExportAudioTrack(const std::string& trackPath, int32_t kbps, const ProgressFn& decodeProgress,
                           const ProgressFn& encodeProgress);
  // 0 written; -1 failed, -2 the pictures are not evenly spaced.  sizeCode
  // is 1 for 160 x 120 pictures, else 2 (0 without video).
  int32_t ExportCameraTrack(int32_t* sizeCode, const std::string& path, int32_t width, int32_t height,
                            const ProgressFn& progress);
  // 100-ns units; 0 for a variable frame rate, -1 without video.
  int64_t GetAvgTimePerFrame();

 private:
  plat::wmedia::SyncReader reader_;
  std::string path_;
  uint16_t audio_ = 0, video_ = 0;
  int32_t duration_ = 0;
};

// Bilinear scaling of a BGR24 picture (rows top first, tightly packed).
void ResizeBilinear24(uint8_t* out, int32_t w, int32_t h, const uint8_t* src, int32_t sw, int32_t sh);

// The records of audio track a with the camera records of c in time order
// into d.  1 written, 0 failed.
int32_t MergeCameraIntoTrack(const std::string& a, const std::string& c, const std::string& d);

// 1 constant frame rate, 0 variable, -1 no video, -2 not readable, -3 bad path.
int32_t IsWmvConstFrmRate(const std::string& path);

struct WmvImportProgress {
  ProgressFn phase[4];  // decoding, encoding, camera track, final copy or merge
};
// 0 done, -1 failed, -2 a video without an even frame rate.
int32_t ImportWmvFile(const std::string& source, const std::string& trackPath, bool audioOnly, int32_t kbps,
                      const WmvImportProgress& progress);

}  // namespace advedit
