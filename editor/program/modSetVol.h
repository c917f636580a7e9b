#pragma once
// The whole recording's volume: the one-record play list the player plays
// it through, and the save that writes the media again with its sound at
// that volume (the picture records are copied as they are).
#include <string>

#include "editor/program/tool_rules.h"

class QWidget;
namespace zqplayer {
class IocxPlayer;
}
namespace bindings {
struct AdvEditLibrary;
}

namespace modSetVol {

// The play list of mediaPath (MediaFile when empty) at nVolPercent; when the
// path is MediaFile and player is given, the player gets it.
toolRules::VolPlayList SetVolPlayList(const std::string& mediaPath, zqplayer::IocxPlayer* player = nullptr);
// The list SetVolPlayList built last.
const toolRules::VolPlayList& CurrentPlayList();

// Writes folder/"media.zq" from source with every audio record at
// nVolPercent, with the progress window over owner.  False after the
// failure message.
bool DoVolumeSave(QWidget* owner, const std::string& folder, const std::string& source);
// The same through the given library entries (tests).
bool DoVolumeSave(QWidget* owner, const std::string& folder, const std::string& source,
                  const bindings::AdvEditLibrary& api, int32_t stallMs);

}  // namespace modSetVol
