#pragma once
// The pure rules of the editor's tool dialogs: attachment file names and
// sizes, the volume play list, thumbnail capture sizes, and the version
// list's texts and checks.  No windows here, so each rule can be tested.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/ocx_player.h"

namespace toolRules {

// ---- attachment pages ----
// A name a file may have inside the attachment folder: one path element,
// not "." or "..", no separator, no control character.
bool IsPlainFileName(std::string_view name);
// bytes as "0.00 KB" (bytes / 1024, two decimals).
std::string FileSizeText(uint64_t bytes);
// Why a file cannot join the list: "" when it can; "exists" when the same
// file (name and folder) is listed, "name" when another file of that name is.
struct ListedFile {
  std::string name;
  std::string folder;  // "" for a file already in the attachment folder
};
std::string DuplicateOf(const std::vector<ListedFile>& rows, const std::string& name, const std::string& folder);

// ---- volume ----
struct VolPlayList {
  zqplayer::AudioSegRecord audio;
  zqplayer::FrameSegRecord frame;
};
// The one-record play list over a media of length ms at volPercent.
VolPlayList MakeVolPlayList(int32_t length, int32_t volPercent);
// The volume field's text as a number: digits only, at most 9999.
std::optional<int32_t> ParseVolPercent(std::string_view text);

// ---- thumbnails ----
// targetfn with ".jpg" (any case) in its file name replaced by ".bmp"; the
// folders are left as they are.
std::string CaptureFileOf(const std::string& targetfn);
struct CaptureSize {
  int32_t width = 0, height = 0;
};
// right and bottom inclusive; the width rounded up to a multiple of 4.
// Empty for an empty or inverted rectangle.
std::optional<CaptureSize> CaptureSizeOf(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The whole-project thumbnail window's percentage for a reported time;
// empty when it is not to be shown (outside 1..100).
std::optional<int32_t> ThumbPercent(int32_t t, int32_t duration);

// ---- versions ----
// A version from the server: digits and single dots, not starting or
// ending with a dot, at most 32 characters.
bool IsVersionText(std::string_view ver);
// a < b, comparing the dot-separated parts as numbers; both checked first.
bool VersionLess(std::string_view a, std::string_view b);
struct VersionInfo {
  std::string ver;  // "6." + the server's text
  std::string log;
};
// The notice's log: each version, its log lines trimmed and indented by
// eight blanks, an empty line between versions; CR LF line breaks.
std::string VersionLogText(const std::vector<VersionInfo>& list);
// "b6setup_" + the part of ver after its last dot + ".exe".
std::string InstallerName(const std::string& ver);
// Whether the notice is shown: a newer newest version than stored, or the
// same one not announced for 7 days.  daysSinceNotice empty: never noticed.
bool ShouldNotify(const std::string& storedVer, const std::string& newestVer, std::optional<int64_t> daysSinceNotice);
// The update folders live under root as "_zqUpdate_" + a drawn name: true
// only for such a folder directly under root (no link, no "..").
bool IsOwnUpdateFolder(const std::string& folder, const std::string& root);

}  // namespace toolRules
