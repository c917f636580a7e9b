#pragma once
// The second build of the player control (library bvplayer): the control
// of ocx_player.h without a media file, playing a bv play list of series
// files.  It registers the same ProgIDs; a host creates it as IocxPlayer
// and reaches the play-list members through IbvPlayList.
#include <cstdint>
#include <string>

#include "player/ocx_player.h"
#include "player/play_list.h"

namespace zqplayer {

inline constexpr int32_t E_NOTIMPL = static_cast<int32_t>(0x80004001u);

class IbvPlayList {
 public:
  virtual ~IbvPlayList() = default;
  // The series files joined by '?', and the segments over them (0x2F);
  // stored until RefreshBvPlayList makes them active for the next seek.
  virtual int32_t SetBvPlayList(const std::string& series, int32_t fileCount, const BvSegRecord* segs,
                                int32_t segCount) = 0;
  virtual int32_t RefreshBvPlayList() = 0;  // 0x30
  // Completes a seek for the host (0x2D); the picture and cursor arguments
  // of the interface are not used and are left out here.
  virtual int32_t ShowSeekedFrame(int32_t decodeVideo, int32_t haveVideoData, int32_t notify) = 0;
};

}  // namespace zqplayer
