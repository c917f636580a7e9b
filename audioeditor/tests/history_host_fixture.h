#pragma once
// The window's segment operations over two in-memory tracks, as the
// history calls them back: each records its history entry unless it runs
// in the history, and every call is listed for the tests to read.
#include <string>
#include <vector>

#include "audioeditor/CHistory.h"
#include "audioeditor/CWaveTrack.h"
#include "audioeditor/seg_indexes.h"

namespace audiotest {

class TrackHost : public IHistoryHost {
 public:
  static constexpr int32_t kRows = 3;

  TrackHost() {
    for (int16_t r = 1; r <= kRows; ++r)
      Place(0, *audioeditor::InitialSegIndex(r), r, (r - 1) * 10000, 8000, "/p/media.zq", (r - 1) * 10000, 100);
  }
  void Attach(CHistory* h) { history = h; }
  // Narration segments 1, 3 and 5 on slide 1.
  void Place3OnTrack2() {
    for (int16_t s : {1, 3, 5}) Place(1, s, 1, s * 1000, 640, "/t/n.zqa", 0, 100);
  }

  int32_t CurrentRow() const override { return row; }
  void LoadSlide(int32_t slideIndex) override {
    calls.push_back("LoadSlide " + std::to_string(slideIndex));
    row = slideIndex;
    seekPolls = 2;  // the seek to the slide's start takes a while
  }
  bool Seeking() const override { return seekPolls > 0; }
  void WaitEvents(int32_t ms) override {
    waited += ms;
    --seekPolls;
  }
  void InsertWaveSeg(int16_t trackIndex, int16_t segIndex, const std::string& srcFile, int32_t pos, int32_t duration,
                     int32_t srcPos, int32_t volPercent, bool bInHistory) override {
    calls.push_back("Insert " + std::to_string(segIndex));
    IWaveSegment* w = Place(trackIndex, segIndex, row, pos, duration, srcFile, srcPos, volPercent);
    if (w && !bInHistory) history->ActionAdd("Insert", *w, 0, 0, 0);
  }
  void RemoveWaveSeg(int16_t segIndex, bool bInHistory) override {
    calls.push_back("Remove " + std::to_string(segIndex));
    auto [t, w] = Find(segIndex);
    if (!w) return;
    if (!bInHistory) history->ActionAdd("Remove", *w, 0, 0, 0);
    t->Remove(t->getItemIndex(segIndex));
  }
  void SplitWaveSeg(int16_t segIndex, int32_t splitPos, bool bInHistory) override {
    calls.push_back("Split " + std::to_string(segIndex));
    auto [t, w] = Find(segIndex);
    if (!w || splitPos <= w->pos || splitPos >= w->posEnd) return;
    const auto ix = audioeditor::SplitSegIndexes(w->trackIndex, t->MaxSegIndex, kRows);
    if (!ix) return;
    if (!bInHistory) history->ActionAdd("Split", *w, 0, 0, splitPos);
    const MemoryWaveSegment s = Copy(*w);
    t->Remove(t->getItemIndex(segIndex));
    const int32_t a = splitPos - s.pos;
    Place(s.trackIndex, ix->first, s.slideIndex, s.pos, a, s.srcFile, s.srcPos, s.volPercent);
    Place(s.trackIndex, ix->second, s.slideIndex, splitPos, s.posEnd - splitPos, s.srcFile, s.srcPos + a, s.volPercent);
  }
  void MergeWaveSeg(int16_t dstSegIndex, int32_t splitPos, int16_t trackIndex) override {
    calls.push_back("Merge " + std::to_string(dstSegIndex));
    CWaveTrack& t = tracks[size_t(trackIndex)];
    IWaveSegment *l = nullptr, *r = nullptr;
    for (int32_t n = 1; n <= t.Count(); ++n) {
      IWaveSegment& s = t.item(n);
      if (s.slideIndex != row) continue;
      if (s.posEnd == splitPos) l = &s;
      if (s.pos == splitPos) r = &s;
    }
    if (!l || !r) return;
    const MemoryWaveSegment a = Copy(*l), b = Copy(*r);
    t.Remove(t.getItemIndex(a.segIndex));
    t.Remove(t.getItemIndex(b.segIndex));
    Place(trackIndex, dstSegIndex, a.slideIndex, a.pos, b.posEnd - a.pos, a.srcFile, a.srcPos, a.volPercent);
  }
  void MoveWaveSeg(int16_t segIndex, int32_t posDiff, bool bHasMoved, bool bInHistory) override {
    calls.push_back("Move " + std::to_string(segIndex) + " " + std::to_string(posDiff));
    auto [t, w] = Find(segIndex);
    if (!w) return;
    if (!bInHistory) history->ActionAdd("Move", *w, posDiff, 0, 0);
    if (!bHasMoved) w->MoveTo(w->pos + posDiff);
  }
  void VolAdjust(int16_t segIndex, int32_t volDiff, bool bInHistory) override {
    calls.push_back("VolAdjust " + std::to_string(segIndex) + " " + std::to_string(volDiff));
    auto [t, w] = Find(segIndex);
    if (!w || w->volPercent + volDiff < 0) return;
    w->volPercent += volDiff;
    w->Redraw();
    if (!bInHistory) history->ActionAdd("VolAdjust", *w, 0, volDiff, 0);
  }

  int16_t MaxSegIndex(int16_t trackIndex) const override { return tracks[size_t(trackIndex)].MaxSegIndex; }
  void SetMaxSegIndex(int16_t trackIndex, int16_t value) override { tracks[size_t(trackIndex)].MaxSegIndex = value; }

  // Every segment of both tracks in list order.
  std::string State() const {
    std::string s;
    for (const CWaveTrack& t : tracks) {
      for (int32_t n = 1; n <= t.Count(); ++n) {
        const IWaveSegment& w = t.item(n);
        s += std::to_string(w.segIndex) + ":" + std::to_string(w.slideIndex) + ":" + std::to_string(w.pos) + "-" +
             std::to_string(w.posEnd) + "/" + std::to_string(w.srcPos) + "-" + std::to_string(w.srcPosEnd) + "@" +
             std::to_string(w.volPercent) + "#" + std::to_string(w.CSamples.size()) + " ";
      }
      s += "| ";
    }
    return s;
  }
  std::pair<CWaveTrack*, IWaveSegment*> Find(int16_t segIndex) {
    for (CWaveTrack& t : tracks)
      if (IWaveSegment* w = t.Find(segIndex)) return {&t, w};
    return {nullptr, nullptr};
  }

  audioeditor::WaveTracks tracks;
  CHistory* history = nullptr;
  int32_t row = 1;
  int seekPolls = 0;
  int32_t waited = 0;
  std::vector<std::string> calls;

 private:
  static MemoryWaveSegment Copy(const IWaveSegment& w) {
    MemoryWaveSegment c;
    static_cast<IWaveSegment&>(c) = w;
    return c;
  }
  IWaveSegment* Place(int16_t track, int16_t segIndex, int32_t slide, int32_t pos, int32_t duration,
                      const std::string& src, int32_t srcPos, int32_t vol) {
    auto w = std::make_unique<MemoryWaveSegment>();
    IWaveSegment* p = w.get();
    std::vector<int16_t> pcm(static_cast<size_t>(duration / 64), 7);
    if (!tracks[size_t(track)].Add(std::move(w), segIndex, slide, track, pos, pos + duration, std::move(pcm), src,
                                   srcPos, srcPos + duration, vol))
      return nullptr;
    return p;
  }
};

}  // namespace audiotest
