#pragma once
// A project as the audio editor holds it, without windows: the index grid
// in memory, the slide list copied from it, the two tracks of in-memory
// segments and the flags of slides whose own audio is a Track 1 segment.
#include <memory>
#include <string>
#include <vector>

#include "audioeditor/CSlideList.h"
#include "audioeditor/CWaveTrack.h"
#include "audioeditor/play_list_builder.h"
#include "shared/model/CGrid.h"
#include "shared/model/index_grid.h"

namespace audiotest {

struct Row {
  std::string pos, url;
};

class Project {
 public:
  // Rows in grid order; a page row has pos "-1".
  Project(int32_t duration, const std::vector<Row>& rows) {
    grid.Grid(&view);
    grid.duration = duration;
    for (const Row& r : rows) grid.Append("t", r.pos, "2026/1/2", r.url, "");
    grid.Update();
    audioeditor::ResetSlideList(slides, grid);
    loaded.assign(rows.size(), false);
  }
  ~Project() { grid.Grid(nullptr); }

  // A segment listed on its track; marks its slide loaded when on Track 1.
  IWaveSegment& Seg(int16_t track, int16_t segIndex, int32_t slide, int32_t pos, int32_t posEnd, const std::string& src,
                    int32_t srcPos, int32_t vol = 100) {
    auto w = std::make_unique<MemoryWaveSegment>();
    IWaveSegment* p = w.get();
    tracks[size_t(track)].Add(std::move(w), segIndex, slide, track, pos, posEnd, {}, src, srcPos,
                              srcPos + (posEnd - pos), vol);
    if (track == 0) loaded[size_t(slide - 1)] = true;
    return *p;
  }
  audioeditor::PlayListInputs Inputs() const { return {slides, grid, loaded, tracks, 100}; }

  editor::MemoryGrid view;
  CGrid grid;
  CSlideList slides;
  audioeditor::WaveTracks tracks;
  std::vector<bool> loaded;
};

// Takes what the builder hands over.
class TakenPlayList : public audioeditor::IPlayListTarget {
 public:
  bool SetPlayList(const std::string& s, int32_t n, const std::vector<uint8_t>& a, int32_t na,
                   const std::vector<uint8_t>& f, int32_t nf) override {
    ++calls;
    sources = s;
    count = n;
    audio = a;
    frames = f;
    nAudio = na;
    nFrames = nf;
    return accept;
  }
  bool accept = true;
  int calls = 0;
  std::string sources;
  int32_t count = 0, nAudio = 0, nFrames = 0;
  std::vector<uint8_t> audio, frames;
};

}  // namespace audiotest
