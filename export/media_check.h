#pragma once
// Whether a recording can be exported whole, checked before an export
// starts: a movie or sound of part of a recording would pass for all of it.
#include <cstdint>
#include <string>

namespace zqexport {

enum class MediaDamage {
  None,          // the core's whole-file check passes
  Unreadable,    // no header of a recording
  CutShort,      // the file ends before the records its header counts
  IndexCut,      // the records are there, the index behind them is not
  PictureTooLarge,  // the header claims a picture the file's bytes cannot hold
  RecordsBroken  // bytes inside the records were changed
};

// What is wrong with the recording at path (the header is read here; the
// records are judged by the core's whole-file check).
MediaDamage CheckMediaFile(const std::string& path);

// The message box text naming the damage of path; empty for None.
std::string MediaDamageText(MediaDamage damage, const std::string& path);

// CheckMediaFile and, when the recording is damaged, its message box.  True
// when the export may go on.
bool MediaFileExportable(const std::string& path);

}  // namespace zqexport
