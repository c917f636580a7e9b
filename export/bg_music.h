#pragma once
// The background music dialog's rules apart from the form: the size limit,
// its message, the page's two script calls, and what Save does to the
// project folder.
#include <cstdint>
#include <string>

namespace zqexport {

inline constexpr int64_t kMusicLimitKB = 2400;

// The size in KiB (halves to even) is at most the limit.
bool MusicSizeAccepted(int64_t bytes);
// frmConfigSound "FileSizeWarning" with "%s" the limit in MB, then
// " (" + minutes at 64 kbit/s + "min @ 64kbps)".
std::string FileSizeWarningText(const std::string& text);

// The preview copy's name in the project folder: "tmp_" + the file's name.
std::string PreviewName(const std::string& chosenPath);
// setBgsFile("tmp_<name>") with the name as an escaped script string.
std::string BgsFileScript(const std::string& chosenPath);
std::string BgsVolumeScript(int volume);

// Save's effect on the folder.  chosen: the text of the file box.  A chosen
// file is copied to "bgsound.<ext>" (unless it is that file); an emptied box
// deletes the project's music; a chosen file that has vanished keeps it.
// Returns the project's new SoundFile; error set when a copy failed.
std::string SaveMusicChoice(const std::string& projectFolder, const std::string& chosen,
                            const std::string& currentSoundFile, std::string& error);

}  // namespace zqexport
