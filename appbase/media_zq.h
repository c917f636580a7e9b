#pragma once
// Key-frame times of a project's media file, and the repair that makes the
// project's index agree with them and with the media length.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace appbase {
class ProjectSession;
}

namespace modMediaZq {

// Time of the last key frame of the session's media file; -1 when the file
// is missing or an empty project; nullopt when the key-frame list cannot be
// made or read.
std::optional<int32_t> GetLastKeyFrameTime(const appbase::ProjectSession& session);
// The same for the program's own media file.
std::optional<int32_t> GetLastKeyFrameTime();
// " t1 t2 ... tn " in index order (" " when the list cannot be made).
std::string GetKeyFrameList(std::string_view mediaFile);
// Reads the list again when the cache is empty or bRefresh is set; otherwise
// answers from the cache whatever mediaFile is.
bool IsKeyFrameTime(int64_t time, bool bRefresh, std::string_view mediaFile);
// Index entries onto key frames, a first media entry at 0, the duration of
// the media file; True when the project is consistent afterwards.
bool RepairProjectIndex();

// Forgets the cached key-frame list (tests).
void ResetKeyFrameList();

}  // namespace modMediaZq
