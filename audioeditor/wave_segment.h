#pragma once
// What the model sets and reads of one waveform segment control, and a
// segment held in memory for the models' own use without a window.  The
// control draws; the model only keeps its members.  UI thread only.
#include <cstdint>
#include <string>
#include <vector>

class IWaveSegment {
 public:
  virtual ~IWaveSegment() = default;
  int16_t segIndex = 0;
  int16_t trackIndex = 0;
  int32_t slideIndex = 0;
  int32_t pos = 0;
  int32_t posEnd = 0;
  std::string srcFile;
  int32_t srcPos = 0;
  int32_t srcPosEnd = 0;
  int32_t volPercent = 100;
  // The "PCM" entry: one waveform value per 64 ms of the segment.
  std::vector<int16_t> CSamples;
  bool selected = false;
  float Left = 0;
  float Width = 0;
  bool Visible = false;

  int32_t duration() const { return posEnd - pos; }
  void MoveTo(int32_t newPos) {
    posEnd += newPos - pos;
    pos = newPos;
  }
  // Draws the waveform again from CSamples and volPercent.
  virtual void Redraw() = 0;
};

class MemoryWaveSegment : public IWaveSegment {
 public:
  void Redraw() override { ++redraws; }
  int redraws = 0;
};
