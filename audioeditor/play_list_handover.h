#pragma once
// The two roads a built play list takes: to the player control, which keeps
// it pending until its next seek, and to the advanced-edit library's save.
// Both check the list first and refuse one that breaks the readers' rules.
#include <cstdint>
#include <string>

#include "appbase/bindings/advedit_library.h"
#include "audioeditor/play_list_builder.h"
#include "player/ocx_player.h"

namespace audioeditor {

class PlayerPlayListTarget : public IPlayListTarget {
 public:
  explicit PlayerPlayListTarget(zqplayer::IocxPlayer& player) : player_(player) {}
  bool SetPlayList(const std::string& sources, int32_t sourceCount, const std::vector<uint8_t>& audio,
                   int32_t audioCount, const std::vector<uint8_t>& frames, int32_t frameCount) override;

 private:
  zqplayer::IocxPlayer& player_;
};

// The last build as the library's records; the rule it breaks, or "".
std::string LibraryRecords(const CPlayListBuilder& built, std::vector<::AudioSegRecord>& audio,
                           std::vector<::FrameSegRecord>& frames);

// Starts the save of the last build into outFolder; false, with nothing
// started, when the list breaks a rule (why says which) or the library
// refused or cannot be bound.
bool StartAdvSave(const std::string& outFolder, const CPlayListBuilder& built, std::string& why,
                  const bindings::AdvEditLibrary& api = bindings::AdvEditLib());

}  // namespace audioeditor
