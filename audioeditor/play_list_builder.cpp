#include "audioeditor/play_list_builder.h"

#include <fstream>

#include "plat/ui/dialogs.h"
#include "shared/model/CGrid.h"

namespace audioeditor {
namespace {

constexpr char kTitle[] = "SetPlayList";
constexpr char kContinuityFailure[] =
    "Error occured while checking continuity of frame segments! This program will now exit!";
constexpr char kBuildFailure[] = "Error occured while setting play list! This program will now exit!";

// The trace is for support work: a trace that cannot be written does not
// fail the build.
class Trace {
 public:
  explicit Trace(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  void Line(char kind, std::initializer_list<int64_t> values, const std::string& tail = "") {
    if (!out_) return;
    out_ << kind;
    for (int64_t v : values) out_ << ", " << v;
    if (!tail.empty()) out_ << ", " << tail;
    out_ << "\r\n";
    out_.flush();
  }

 private:
  std::ofstream out_;
};

void Add(CAudioSegList& list, const IWaveSegment& w, int32_t fileIndex, int16_t trackIndex) {
  list.Add(w.pos, w.posEnd, fileIndex, w.srcPos, w.srcPosEnd, w.volPercent, trackIndex);
}

}  // namespace

int32_t CPlayListBuilder::FindSrcFile(const std::string& path) const {
  for (size_t i = 0; i < SrcFiles.size(); ++i)
    if (SrcFiles[i] == path) return static_cast<int32_t>(i + 1);
  return -1;
}

int32_t CPlayListBuilder::AddSrcFile(const std::string& path) {
  const int32_t at = FindSrcFile(path);
  if (at != -1) return at;
  SrcFiles.push_back(path);
  return static_cast<int32_t>(SrcFiles.size());
}

void CPlayListBuilder::ResetSrcFiles() {
  if (SrcFiles.size() > 1) SrcFiles.resize(1);
}

void CPlayListBuilder::FindSegAt(int32_t t, int32_t& track, int32_t& index) const {
  for (int32_t k : {1, 0}) {
    const CAudioSegList& l = AudioSegList[static_cast<size_t>(k)];
    for (int32_t n = 1; n <= l.Count(); ++n)
      if (l.item(n).pos <= t && t < l.item(n).posEnd) {
        track = k;
        index = n;
        return;
      }
  }
  track = -1;
  index = -1;
}

int32_t CPlayListBuilder::NextBoundary(int32_t t, int32_t track, int32_t index, int32_t duration) const {
  auto firstAfter = [t](const CAudioSegList& l, int32_t& out) {
    for (const CAudioSeg& s : l.Items())
      if (s.pos > t) {
        out = s.pos;
        return true;
      }
    return false;
  };
  int32_t e = 0, p2 = 0;
  const bool has2 = firstAfter(AudioSegList[1], p2);
  if (track == -1) {
    e = duration;
    int32_t p1 = 0;
    if (firstAfter(AudioSegList[0], p1)) e = p1;
    if (has2 && p2 < e) e = p2;
  } else if (track == 0) {
    e = AudioSegList[0].item(index).posEnd;
    if (has2 && p2 < e) e = p2;
  } else {
    e = AudioSegList[1].item(index).posEnd;
  }
  return e;
}

void CPlayListBuilder::LayOutTrack1(const PlayListInputs& in) {
  const CWaveTrack& track = in.tracks[0];
  int32_t j = 1;
  for (int32_t i = 1; i <= in.grid.Rows(); ++i) {
    const bool loaded = static_cast<size_t>(i) <= in.slideWaveLoaded.size() && in.slideWaveLoaded[size_t(i - 1)];
    if (!in.grid.GetUrl(i).empty() || loaded) {
      for (; j <= track.Count() && track.item(j).slideIndex == i; ++j)
        Add(AudioSegList[0], track.item(j), FindSrcFile(track.item(j).srcFile), 0);
    } else {
      AudioSegList[0].Add(in.slides.GetPos(i), in.slides.GetEnd(i), 1, CellNumber(in.grid.GetPos(i)),
                          CellNumber(in.grid.GetEnd(i)), in.originalVolPercent, 0);
    }
  }
  AudioSegList[0].Optimize();
}

void CPlayListBuilder::LayOutTrack2(const PlayListInputs& in) {
  const CWaveTrack& track = in.tracks[1];
  for (int32_t n = 1; n <= track.Count(); ++n)
    Add(AudioSegList[1], track.item(n), FindSrcFile(track.item(n).srcFile), track.item(n).trackIndex);
  AudioSegList[1].Optimize();
}

bool CPlayListBuilder::MakeFrames(const PlayListInputs& in, std::string& why) {
  const CAudioSegList& t1 = AudioSegList[0];
  if (t1.Count() == 0) {
    why = "Track 1 has no segments";
    return false;
  }
  const int32_t duration = in.slides.duration();
  CFrameSegList f;
  const CAudioSeg& first = t1.item(1);
  if (first.pos > 0) f.Add(0, first.pos, 0, 0);
  for (int32_t k = 1; k <= t1.Count(); ++k) {
    const CAudioSeg& s = t1.item(k);
    f.Add(s.pos, s.posEnd, s.srcPos, s.srcPosEnd);
    const int32_t e = s.srcPosEnd;
    if (k < t1.Count()) {
      const int32_t next = t1.item(k + 1).pos;
      if (s.posEnd < next) {
        // Only the first slide start inside a gap cuts it.
        int32_t cut = -1;
        for (int32_t i = 2; i <= in.slides.Count() && cut == -1; ++i) {
          const int32_t p = in.slides.GetPos(i);
          if (s.posEnd < p && p < next) cut = p;
        }
        if (cut == -1) {
          f.Add(s.posEnd, next, e, e);
        } else {
          f.Add(s.posEnd, cut, e, e);
          f.Add(cut, next, e, e);
        }
      }
    } else if (s.posEnd < duration) {
      f.Add(s.posEnd, duration, e, e);
    }
  }
  // Forward jumps in the source become bridges.
  for (int32_t n = f.Count(); n >= 2; --n) {
    const CFrameSeg prev = f.item(n - 1);
    CFrameSeg& r = f.item(n);
    if (prev.srcPosEnd < r.srcPos) {
      ++r.pos;
      ++r.srcPos;
      const CFrameSeg now = r;
      f.Add(prev.posEnd, now.pos, prev.srcPosEnd, now.srcPos, n);
    }
  }
  if (f.item(1).srcPos != 0) {
    CFrameSeg& r = f.item(1);
    ++r.pos;
    ++r.srcPos;
    const CFrameSeg now = r;
    f.Add(0, now.pos, 0, now.srcPos, 1);
  }
  FrameSegArray.clear();
  for (const CFrameSeg& s : f.Items()) {
    int32_t slideStart = 0;
    for (int32_t i = 1; i <= in.slides.Count() && !slideStart; ++i)
      if (s.pos == in.slides.GetPos(i)) slideStart = 1;
    FrameSegArray.push_back({s.pos, s.posEnd, s.srcPos, s.srcPosEnd, slideStart});
  }
  return true;
}

bool CPlayListBuilder::MakeAudio(int32_t duration, bool bSilent, std::string& why) {
  std::vector<AudioSegRecord> out;
  int32_t t = 0;
  for (;;) {
    int32_t track = -1, index = -1;
    FindSegAt(t, track, index);
    const int32_t e = NextBoundary(t, track, index, duration);
    if (e <= t && e < duration) {
      why = "audio segments that do not move on at " + std::to_string(t);
      return false;
    }
    AudioSegRecord r{t, e, -1, 0, 0, 0};
    if (track != -1) {
      const CAudioSeg& s = AudioSegList[static_cast<size_t>(track)].item(index);
      r.fileIndex = s.fileIndex - 1;
      r.srcPos = s.srcPos + (t - s.pos);
      r.srcPosEnd = r.srcPos + (e - t);
      r.volPercent = s.volPercent;
    }
    out.push_back(r);
    if (e >= duration) break;
    t = e;
  }
  if (bSilent)
    for (AudioSegRecord& r : out) r.volPercent = 0;
  AudioSegArray = std::move(out);
  return true;
}

bool CPlayListBuilder::Build(const PlayListInputs& in, bool bSilent, IPlayListTarget& target, std::string& why,
                             bool& continuity) {
  Trace trace(TracePath());
  for (size_t i = 0; i < SrcFiles.size(); ++i) trace.Line('S', {static_cast<int64_t>(i)}, SrcFiles[i]);
  AudioSegList[0].RemoveAll();
  AudioSegList[1].RemoveAll();
  LayOutTrack1(in);
  LayOutTrack2(in);
  if (!MakeFrames(in, why)) return false;
  int64_t pos = 0, src = 0;
  for (const FrameSegRecord& r : FrameSegArray) {
    if (r.pos != pos || r.srcPos != src) {
      continuity = false;
      return false;
    }
    pos = r.posEnd;
    src = r.srcPosEnd;
  }
  for (const FrameSegRecord& r : FrameSegArray) trace.Line('F', {r.pos, r.posEnd, r.srcPos, r.srcPosEnd, r.slideStart});
  if (!MakeAudio(in.slides.duration(), bSilent, why)) return false;
  for (const AudioSegRecord& r : AudioSegArray)
    trace.Line('A', {r.pos, r.posEnd, r.fileIndex, r.srcPos, r.srcPosEnd, r.volPercent});
  why = CheckPlayList(SrcFiles, FrameSegArray, AudioSegArray);
  if (!why.empty()) return false;
  if (!target.SetPlayList(JoinSources(SrcFiles), static_cast<int32_t>(SrcFiles.size()), PackAudioRecords(AudioSegArray),
                          static_cast<int32_t>(AudioSegArray.size()), PackFrameRecords(FrameSegArray),
                          static_cast<int32_t>(FrameSegArray.size()))) {
    why = "the player did not take the play list";
    return false;
  }
  return true;
}

bool CPlayListBuilder::BuildAndSendPlayList(const PlayListInputs& in, bool bSilent, IPlayListTarget& target) {
  std::string why;
  bool continuity = true;
  if (Build(in, bSilent, target, why, continuity)) return true;
  if (!continuity)
    ui::MsgBox(kContinuityFailure, ui::vbOKOnly, kTitle);
  else
    ui::MsgBox(std::string(kBuildFailure) + "\n(Err.Description: " + why + ")", ui::vbOKOnly, kTitle);
  return false;
}

void ResetSlideList(CSlideList& slides, const CGrid& grid) {
  for (int32_t i = slides.Count(); i >= 1; --i) slides.Remove(i);
  for (int32_t r = 1; r <= grid.Rows(); ++r) {
    const CIndexItem it = grid.item(r);
    slides.Add(it.title, it.pos, it.RecDate, it.Url, it.PosEnd);
  }
}

}  // namespace audioeditor
