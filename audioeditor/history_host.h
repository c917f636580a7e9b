#pragma once
// What the edit history calls back in the main window when it undoes and
// redoes: the slide shown, the seek in progress, and the segment operations
// (run with their history flag set, so that they record nothing).
#include <cstdint>
#include <string>

class IHistoryHost {
 public:
  virtual ~IHistoryHost() = default;
  virtual int32_t CurrentRow() const = 0;
  virtual void LoadSlide(int32_t slideIndex) = 0;
  virtual bool Seeking() const = 0;
  // Sleeps ms and lets pending window events run.
  virtual void WaitEvents(int32_t ms) = 0;
  virtual void InsertWaveSeg(int16_t trackIndex, int16_t segIndex, const std::string& srcFile, int32_t pos,
                             int32_t duration, int32_t srcPos, int32_t volPercent, bool bInHistory) = 0;
  virtual void RemoveWaveSeg(int16_t segIndex, bool bInHistory) = 0;
  virtual void SplitWaveSeg(int16_t segIndex, int32_t splitPos, bool bInHistory) = 0;
  virtual void MergeWaveSeg(int16_t dstSegIndex, int32_t splitPos, int16_t trackIndex) = 0;
  virtual void MoveWaveSeg(int16_t segIndex, int32_t posDiff, bool bHasMoved, bool bInHistory) = 0;
  virtual void VolAdjust(int16_t segIndex, int32_t volDiff, bool bInHistory) = 0;
  // The track's MaxSegIndex, from which a split takes its pieces' indexes.
  virtual int16_t MaxSegIndex(int16_t trackIndex) const = 0;
  virtual void SetMaxSegIndex(int16_t trackIndex, int16_t value) = 0;
};
