#include "audioeditor/play_list_handover.h"

#include <cstring>

namespace audioeditor {

bool PlayerPlayListTarget::SetPlayList(const std::string& sources, int32_t sourceCount,
                                       const std::vector<uint8_t>& audio, int32_t audioCount,
                                       const std::vector<uint8_t>& frames, int32_t frameCount) {
  const std::vector<AudioSegRecord> a = UnpackAudioRecords(audio);
  const std::vector<FrameSegRecord> f = UnpackFrameRecords(frames);
  if (static_cast<int64_t>(a.size()) != audioCount || static_cast<int64_t>(f.size()) != frameCount) return false;
  const std::vector<std::string> list = zqplayer::SplitSources(sources);
  if (static_cast<int64_t>(list.size()) != sourceCount) return false;
  const std::string why = CheckPlayList(list, f, a);
  if (!why.empty()) return false;
  if (player_.SetPlayList(sources, sourceCount, a.data(), audioCount, f.data(), frameCount) != zqplayer::S_OK)
    return false;
  // The control's SetPos does not take up a pending list by itself; while it
  // plays, this leaves the list pending until the seek that follows.
  player_.RefreshPlayList();
  return true;
}

std::string LibraryRecords(const CPlayListBuilder& built, std::vector<::AudioSegRecord>& audio,
                           std::vector<::FrameSegRecord>& frames) {
  std::string why = CheckPlayList(built.SrcFiles, built.FrameSegArray, built.AudioSegArray);
  if (!why.empty()) return why;
  // The library's own record type: the same packed layout, copied over.
  audio.resize(built.AudioSegArray.size());
  frames.resize(built.FrameSegArray.size());
  static_assert(sizeof(::AudioSegRecord) == sizeof(AudioSegRecord));
  static_assert(sizeof(::FrameSegRecord) == sizeof(FrameSegRecord));
  std::memcpy(audio.data(), built.AudioSegArray.data(), audio.size() * sizeof(AudioSegRecord));
  std::memcpy(frames.data(), built.FrameSegArray.data(), frames.size() * sizeof(FrameSegRecord));
  return {};
}

bool StartAdvSave(const std::string& outFolder, const CPlayListBuilder& built, std::string& why,
                  const bindings::AdvEditLibrary& api) {
  std::vector<::AudioSegRecord> audio;
  std::vector<::FrameSegRecord> frames;
  why = LibraryRecords(built, audio, frames);
  if (!why.empty()) return false;
  if (!api.zqAdvSave) {
    why = "the advanced-edit library cannot be bound";
    return false;
  }
  const std::string sources = JoinSources(built.SrcFiles);
  if (api.zqAdvSave(outFolder.c_str(), sources.c_str(), static_cast<int32_t>(built.SrcFiles.size()), audio.data(),
                    static_cast<int32_t>(audio.size()), frames.data(), static_cast<int32_t>(frames.size())) != 1) {
    why = "the save did not start";
    return false;
  }
  return true;
}

}  // namespace audioeditor
