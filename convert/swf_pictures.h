#pragma once
// The pictures of an SWF movie.  Each picture costs two of the format's
// 65535 character ids (its bitmap and its shape) and a display depth until a
// picture covers the whole stage; ids are never given back (a player keeps
// the first definition of an id), so a busy hour of screen would run out of
// them.  The screen changes of one movie frame become one picture, and when
// the ids left would not last to the movie's end, pictures are spaced out
// over the frames still to come.
#include <cstdint>

namespace convert {

// A changed area of the output picture: columns left..right, rows
// top..bottom counted from the bottom row, both inclusive.
struct SwfArea {
  int frame = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
  bool jpeg = true;  // every change in it came from a JPEG block
  bool empty() const { return right < left; }
};

class SwfPictureBudget {
 public:
  // Ids the movie may spend on pictures, and the frames it will have.
  SwfPictureBudget(int ids, int totalFrames) : ids_(ids), totalFrames_(totalFrames) {}

  // Adds a change; the gathered picture is shown from the frame of its
  // latest change on.
  void Add(const SwfArea& a);
  // The gathered area is written before a change of this frame is made.
  bool Due(int frame) const;
  // Forgets the gathered area (no ids left for it).
  void Drop() { pending_ = SwfArea{}; }
  bool pending() const { return !pending_.empty(); }
  // The gathered area, widened to whole groups of 4 columns inside width;
  // counts its picture.
  SwfArea Take(int width);
  // A picture made outside the gathering (a background, a whole picture).
  void Spend(bool coversStage);
  // Depths run out: the next picture should cover the stage.
  bool NeedsCover() const { return sinceCover_ >= kDepthsPerCover; }
  // No ids left for another picture.
  bool Exhausted() const { return ids_ < kIdsPerPicture; }
  int idsLeft() const { return ids_; }

  static constexpr int kIdsPerPicture = 2;
  static constexpr int kDepthsPerCover = 15000;  // below the cursor's depth

 private:
  int ids_;
  int totalFrames_;
  int sinceCover_ = 0;
  int lastFrame_ = -1;  // frame of the last gathered picture
  SwfArea pending_;
};

}  // namespace convert
