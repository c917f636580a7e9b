// libFuzzer target: a packed play list as the editors hand it over (the
// "?"-joined sources, the frame records, the audio records) through the
// record decoder, the check of the readers' rules and, for a list that
// keeps them, the player's timeline arithmetic over it.
//
// Input: two bytes of the sources' length, the sources, two bytes of the
// frame records' length, the frame records, the audio records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audioeditor/play_list_records.h"
#include "player/play_list.h"

namespace {

size_t TakeLength(const uint8_t*& p, size_t& left) {
  if (left < 2) return 0;
  const size_t n = p[0] | size_t{p[1]} << 8;
  p += 2;
  left -= 2;
  return n < left ? n : left;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  size_t left = size;
  const size_t sourceBytes = TakeLength(p, left);
  const std::string sourcesText(reinterpret_cast<const char*>(p), sourceBytes);
  p += sourceBytes;
  left -= sourceBytes;
  const size_t frameBytes = TakeLength(p, left);
  const std::vector<uint8_t> frameRecords(p, p + frameBytes);
  const std::vector<uint8_t> audioRecords(p + frameBytes, p + left);

  const std::vector<std::string> sources = zqplayer::SplitSources(sourcesText);
  for (const std::string& s : sources)
    if (s.empty() || s.size() > audioeditor::kMaxSourcePath) std::abort();
  const auto frames = audioeditor::UnpackFrameRecords(frameRecords);
  const auto audio = audioeditor::UnpackAudioRecords(audioRecords);
  if (frames.size() != frameRecords.size() / audioeditor::kFrameRecordBytes ||
      audio.size() != audioRecords.size() / audioeditor::kAudioRecordBytes)
    std::abort();
  // Packed again, the whole records come back byte for byte.
  const auto repacked = audioeditor::PackFrameRecords(frames);
  if (!std::equal(repacked.begin(), repacked.end(), frameRecords.begin())) std::abort();
  for (const auto& f : frames) audioeditor::FrameKindOf(f);
  if (!audioeditor::CheckPlayList(sources, frames, audio).empty()) return 0;

  zqplayer::PlayListSet set;
  set.sources = sources;
  set.frames = frames;
  set.audio = audio;
  if (!set.Active()) return 0;
  const int32_t end = set.Duration();
  for (int32_t t : {0, 1, end / 3, end / 2, end - 1, end, end + 1}) {
    const int32_t seg = set.SegmentOfTimeline(t);
    if (seg >= static_cast<int32_t>(frames.size())) std::abort();
    const int32_t s = set.TimelineToSource(t);
    set.SourceToTimeline(s);
    set.SegmentOfSource(s);
    set.AudioAt(t);
  }
  return 0;
}
