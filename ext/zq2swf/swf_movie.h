#pragma once
// One uncompressed SWF movie being written: pictures become lossless
// bitmaps (JPEG files stay JPEG) placed on their own depth, the MP3 file is cut into one sound
// block per frame, and a cursor sprite sits above everything.  Frames are
// written as pictures of later frames arrive; the header's length and
// frame count are filled in at the end.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ext/zq2swf/bmp_file.h"
#include "ext/zq2swf/jpeg_file.h"

namespace zq2swf {

// MP3 frames of a file, in order.
struct Mp3Stream {
  int sampleRate = 0, channels = 0;
  std::vector<std::pair<size_t, size_t>> frames;  // offset, length in data
  int samplesPerFrame = 0;
  std::vector<uint8_t> data;
};
// False when the file holds no MPEG layer III frames or is unreadable.
bool ReadMp3(const std::string& path, Mp3Stream& out);

class SwfMovie {
 public:
  ~SwfMovie() { Abort(); }
  bool Init(const std::string& path, int width, int height);
  bool SetSound(const std::string& mp3Path);
  bool SetCursor(const RgbPicture& picture);
  bool AddPicture(const RgbPicture& picture, int frame, int x, int y);
  // A JPEG kept as it is (DefineBitsJPEG2).
  bool AddJpeg(const JpegPicture& picture, int frame, int x, int y);
  bool MoveCursor(int frame, int x, int y);
  bool Finish();
  void Abort();
  bool open() const { return f_ != nullptr; }

 private:
  bool Tag(int code, const std::vector<uint8_t>& body);
  bool DefineBitmap(const RgbPicture& p, int id, bool alpha);
  bool DefineBitmapShape(int id, int bitmapId, int w, int h);
  // Places a w x h bitmap that define(id) writes, from frame on at (x, y).
  template <typename Define>
  bool Place(int w, int h, int frame, int x, int y, Define define);
  bool EmitFrame();
  bool DefineCursor();
  int NewId() { return nextId_ < 65535 ? nextId_++ : 0; }

  FILE* f_ = nullptr;
  std::string path_, part_;
  int W_ = 0, H_ = 0;
  int frames_ = 0;  // frames shown so far
  int nextId_ = 1, nextDepth_ = 1;
  bool cursorPlaced_ = false;
  int cursorSprite_ = 0;
  RgbPicture cursor_;
  Mp3Stream sound_;
  size_t soundFrame_ = 0;
  uint64_t soundSamples_ = 0;
  std::vector<std::pair<int, std::pair<int, int>>> moves_;  // frame, (x, y)
  bool ok_ = true;
};

}  // namespace zq2swf
