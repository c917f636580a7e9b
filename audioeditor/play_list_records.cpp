#include "audioeditor/play_list_records.h"

#include <map>

#include "plat/base/byte_order.h"

namespace audioeditor {
namespace {

void PutLE(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(u >> (8 * b)));
}

std::string At(const char* what, size_t i) { return std::string(what) + " " + std::to_string(i) + ": "; }

std::string CheckSources(const std::vector<std::string>& sources) {
  if (sources.empty()) return "no source files";
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& s = sources[i];
    if (s.empty()) return At("source", i) + "empty path";
    if (s.size() > kMaxSourcePath) return At("source", i) + "path longer than 255 characters";
    // The joined list could not be split back.
    if (s.find('?') != std::string::npos) return At("source", i) + "path holds a \"?\"";
  }
  return "";
}

std::string CheckFrames(const std::vector<FrameSegRecord>& frames) {
  if (frames.empty()) return "no frame records";
  int64_t pos = 0, src = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameSegRecord& f = frames[i];
    if (f.pos != pos || f.srcPos != src) return At("frame record", i) + "does not continue the one before";
    if (f.posEnd < f.pos || f.srcPosEnd < f.srcPos) return At("frame record", i) + "runs backwards";
    if (f.slideStart != 0 && f.slideStart != 1) return At("frame record", i) + "slide start flag not 0 or 1";
    pos = f.posEnd;
    src = f.srcPosEnd;
  }
  return "";
}

std::string CheckAudio(size_t nSources, const std::vector<AudioSegRecord>& audio,
                       const std::vector<FrameSegRecord>& frames) {
  if (audio.empty()) return "no audio records";
  int64_t pos = 0;
  std::map<int32_t, int64_t> readTo;  // per source file, how far it was read
  for (size_t i = 0; i < audio.size(); ++i) {
    const AudioSegRecord& a = audio[i];
    if (a.pos != pos) return At("audio record", i) + "does not continue the one before";
    if (a.posEnd < a.pos) return At("audio record", i) + "runs backwards";
    pos = a.posEnd;
    if (a.fileIndex < -1 || a.fileIndex >= static_cast<int64_t>(nSources))
      return At("audio record", i) + "names no source file";
    if (a.volPercent < 0) return At("audio record", i) + "negative volume";
    if (a.fileIndex == -1) continue;
    if (a.srcPos < 0) return At("audio record", i) + "negative source position";
    if (int64_t{a.srcPosEnd} != int64_t{a.srcPos} + (int64_t{a.posEnd} - a.pos))
      return At("audio record", i) + "source range of another length";
    auto [it, fresh] = readTo.try_emplace(a.fileIndex, 0);
    if (!fresh && a.srcPos < it->second) return At("audio record", i) + "goes back in its source file";
    it->second = a.srcPosEnd;
  }
  if (pos != frames.back().posEnd) return "audio records do not end where the frame records end";
  // The player hears the media's sound as its picture plays.
  for (size_t i = 0; i < audio.size(); ++i) {
    const AudioSegRecord& a = audio[i];
    if (a.fileIndex != 0) continue;
    for (const FrameSegRecord& f : frames) {
      if (f.posEnd <= a.pos || f.pos >= a.posEnd || FrameKindOf(f) != FrameKind::Normal) continue;
      if (int64_t{f.srcPos} - f.pos != int64_t{a.srcPos} - a.pos)
        return At("audio record", i) + "plays the media off its picture";
    }
  }
  return "";
}

}  // namespace

FrameKind FrameKindOf(const FrameSegRecord& f) {
  if (f.srcPos == f.srcPosEnd) return FrameKind::Hold;
  if (f.posEnd == f.pos + 1) return FrameKind::Bridge;
  return FrameKind::Normal;
}

std::vector<uint8_t> PackFrameRecords(const std::vector<FrameSegRecord>& frames) {
  std::vector<uint8_t> out;
  out.reserve(frames.size() * kFrameRecordBytes);
  for (const FrameSegRecord& f : frames)
    for (int32_t v : {f.pos, f.posEnd, f.srcPos, f.srcPosEnd, f.slideStart}) PutLE(out, v);
  return out;
}

std::vector<uint8_t> PackAudioRecords(const std::vector<AudioSegRecord>& audio) {
  std::vector<uint8_t> out;
  out.reserve(audio.size() * kAudioRecordBytes);
  for (const AudioSegRecord& a : audio)
    for (int32_t v : {a.pos, a.posEnd, a.fileIndex, a.srcPos, a.srcPosEnd, a.volPercent}) PutLE(out, v);
  return out;
}

std::vector<FrameSegRecord> UnpackFrameRecords(const std::vector<uint8_t>& bytes) {
  std::vector<FrameSegRecord> out;
  for (size_t o = 0; o + kFrameRecordBytes <= bytes.size(); o += kFrameRecordBytes) {
    const uint8_t* p = bytes.data() + o;
    out.push_back({plat::LoadLe<int32_t>(p), plat::LoadLe<int32_t>(p + 4), plat::LoadLe<int32_t>(p + 8),
                   plat::LoadLe<int32_t>(p + 12), plat::LoadLe<int32_t>(p + 16)});
  }
  return out;
}

std::vector<AudioSegRecord> UnpackAudioRecords(const std::vector<uint8_t>& bytes) {
  std::vector<AudioSegRecord> out;
  for (size_t o = 0; o + kAudioRecordBytes <= bytes.size(); o += kAudioRecordBytes) {
    const uint8_t* p = bytes.data() + o;
    out.push_back({plat::LoadLe<int32_t>(p), plat::LoadLe<int32_t>(p + 4), plat::LoadLe<int32_t>(p + 8),
                   plat::LoadLe<int32_t>(p + 12), plat::LoadLe<int32_t>(p + 16), plat::LoadLe<int32_t>(p + 20)});
  }
  return out;
}

std::string JoinSources(const std::vector<std::string>& sources) {
  std::string out;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) out += '?';
    out += sources[i];
  }
  return out;
}

std::string CheckPlayList(const std::vector<std::string>& sources, const std::vector<FrameSegRecord>& frames,
                          const std::vector<AudioSegRecord>& audio) {
  std::string why = CheckSources(sources);
  if (why.empty()) why = CheckFrames(frames);
  if (why.empty()) why = CheckAudio(sources.size(), audio, frames);
  return why;
}

}  // namespace audioeditor
