#pragma once
// Sound the advanced-edit library cannot read itself (MP3, Ogg, AVI, MPEG,
// ASF, variable-rate Windows Media ...) made into a temporary PCM WAV by the
// ffmpeg program, with the progress window, Cancel and no file left behind
// on any road but success.
#include <cstdint>
#include <string>

class QWidget;

namespace audioeditor {

// What ffprobe tells of a source; readable is false when it cannot read it.
struct SourceFacts {
  bool readable = false;
  bool hasAudio = false;
  bool hasVideo = false;
  int64_t durationMs = 0;
};

struct TranscodePrograms {
  std::string ffmpeg = "ffmpeg";
  std::string ffprobe = "ffprobe";
};

SourceFacts ProbeSource(const std::string& path, const TranscodePrograms& programs = {});

// The WAV the import reads without resampling: 32 kHz, mono, 16-bit.
inline constexpr int kTranscodeRate = 32000;

// ffmpeg's -progress lines: the last out_time_us in ms, -1 when none.
int64_t LastProgressMs(const std::string& progressText);

struct TranscodeTexts {
  std::string caption = "Step 1/2 - Import Audio";
  std::string progress = "Transcoding... (%s%)";  // %s: the percentage
  std::string cancel = "Cancel";
  std::string failure = "Failed to import audio because of transcoding error!";
  std::string unsupported = "Import failed! Unsupported video/audio format!";
  std::string noAudio = "Import failed! This video has no audio channel!";
  std::string messageTitle = "Add Media";
};

enum class TranscodeResult { Done, Cancelled, Refused, Failed };

// srcPath's sound into a fresh "_zq_*.wav" in tempFolder (its path in
// outPath on Done).  Refused and Failed have shown their message; Cancelled
// is the user's own choice and says nothing.  owner stays disabled
// meanwhile.
TranscodeResult TranscodeWithFfmpeg(QWidget* owner, const std::string& srcPath, const std::string& tempFolder,
                                    std::string& outPath, const TranscodeTexts& texts,
                                    const TranscodePrograms& programs = {});

}  // namespace audioeditor
