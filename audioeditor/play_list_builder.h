#pragma once
// Turns the slide list and the two tracks into the play list the player
// plays and the save writes: Track 1 laid out slide by slide, the picture's
// frame records derived from it, both tracks merged into one contiguous run
// of audio records (Track 2 heard where both sound), a trace "PlayList.txt",
// and the checked list handed over.  The records have no fixed cap.  UI
// thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audioeditor/CAudioSegList.h"
#include "audioeditor/CFrameSegList.h"
#include "audioeditor/CSlideList.h"
#include "audioeditor/CWaveTrack.h"
#include "audioeditor/play_list_records.h"

class CGrid;

namespace audioeditor {

// Where a built play list goes: the player control, or a test's recorder.
class IPlayListTarget {
 public:
  virtual ~IPlayListTarget() = default;
  // The records as their packed bytes (24 and 20 bytes each); false when
  // the list was not taken.
  virtual bool SetPlayList(const std::string& sources, int32_t sourceCount, const std::vector<uint8_t>& audio,
                           int32_t audioCount, const std::vector<uint8_t>& frames, int32_t frameCount) = 0;
};

// What a build reads of the editor.
struct PlayListInputs {
  const CSlideList& slides;
  const CGrid& grid;
  // Entry r - 1 for row r: the slide's own audio is a Track 1 segment.
  const std::vector<bool>& slideWaveLoaded;
  const WaveTracks& tracks;
  int32_t originalVolPercent = 100;
};

class CPlayListBuilder {
 public:
  // The trace goes into traceFolder ("PlayList.txt").
  explicit CPlayListBuilder(std::string traceFolder) : traceFolder_(std::move(traceFolder)) {}

  // Item 1 is the project's media; the others the tracks' imported files.
  std::vector<std::string> SrcFiles;
  std::array<CAudioSegList, 2> AudioSegList;
  std::vector<FrameSegRecord> FrameSegArray;
  std::vector<AudioSegRecord> AudioSegArray;

  // 1-based, -1 when not listed; exact comparison.
  int32_t FindSrcFile(const std::string& path) const;
  // Appends path when it is not listed yet; its 1-based position.
  int32_t AddSrcFile(const std::string& path);
  // Keeps the project's media only.
  void ResetSrcFiles();
  // Track 2 first, then Track 1; -1 for both when nothing covers t.
  void FindSegAt(int32_t t, int32_t& track, int32_t& index) const;
  int32_t NextBoundary(int32_t t, int32_t track, int32_t index, int32_t duration) const;

  // True when the play list went to target; false after the failure
  // message (the caller then shuts the editor down).  bSilent makes every
  // audio record silent without changing its bounds.
  bool BuildAndSendPlayList(const PlayListInputs& in, bool bSilent, IPlayListTarget& target);
  std::string TracePath() const { return traceFolder_ + "/PlayList.txt"; }

 private:
  bool Build(const PlayListInputs& in, bool bSilent, IPlayListTarget& target, std::string& why, bool& continuity);
  void LayOutTrack1(const PlayListInputs& in);
  void LayOutTrack2(const PlayListInputs& in);
  bool MakeFrames(const PlayListInputs& in, std::string& why);
  bool MakeAudio(int32_t duration, bool bSilent, std::string& why);

  std::string traceFolder_;
};

// Empties the slide list and fills it again from the grid's rows.
void ResetSlideList(CSlideList& slides, const CGrid& grid);

}  // namespace audioeditor
