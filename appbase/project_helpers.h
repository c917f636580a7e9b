#pragma once
// Heartbeats between the programs, working folders, the default project
// folder, the media size limit and loaded-form lookup.
#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

namespace modGlobal {

inline constexpr int64_t kMaxMediaSize = 1932735283;  // 0x73333333

uint32_t GetTickCount31();
// b - a, wrapping at 0x7FFFFFFF.
int32_t TickDiff(int32_t a, int32_t b);
// The program's "touchtime" heartbeat under "tokens\<word>" is < 60000 ms old.
bool IsAppRunning(std::string_view programWord);

// name becomes a new, empty folder "<temp>/<name>.XXXXXX" of this run.
bool MakeTempFolder(std::string& name);
bool ReplaceFolder(std::string_view source, std::string_view target);
std::string GetMyDocumentsPath();
std::string GetDefaultProjectPath();
// False after showing msgMaxZqSize when MediaFile plus addBytes would pass the limit.
bool CheckMediaSizeLimit(int64_t addBytes);
// Runs the unlock program for a locked media file of an older project.
bool UnlockOldProjectMedia(std::string_view folder);

QWidget* FindLoadedForm(std::string_view name);
bool IsFormLoaded(std::string_view name);

}  // namespace modGlobal
