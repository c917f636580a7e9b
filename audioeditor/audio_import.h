#pragma once
// Narration brought in from a file: a WAV, WMA or WMV file made into an
// audio-track file (".zqa") in the editor's audio folder by the
// advanced-edit library, with the progress window.
#include <cstdint>
#include <string>

#include "audioeditor/adv_edit_calls.h"

class QWidget;

namespace audioeditor {

// The audio-track file for srcPath in folder: "talk.wav.zqa", or
// "talk(2).wav.zqa", "talk(3).wav.zqa", ... when taken.
std::string ImportTrackName(const std::string& folder, const std::string& srcPath);

enum class ImportRoad { Wave, WindowsMedia, NeedsTranscoding, BadPath };
// How a source is read: by its extension, and for a WMV by its frame rate
// (constFrameRate: IsWmvConstFrmRate's answer).
ImportRoad ImportRoadOf(const std::string& srcPath, int32_t constFrameRate);

struct ImportTexts {
  std::string caption = "Import Audio";
  std::string progress = "Importing... (%s%)";  // %s: the percentage
  std::string failure = "Failed to import audio!";
  std::string notReadable = "This file cannot be imported: only WAV, WMA and WMV files are read in this version.";
};

// The duration in ms of the new audio-track file (its path in zqaPath), or
// 0 after the failure was shown: the library failed, stopped moving for
// stallMs, or made a file without sound.  owner stays disabled meanwhile.
int32_t ImportAudioFile(QWidget* owner, const std::string& srcPath, const std::string& folder, std::string& zqaPath,
                        const ImportTexts& texts, const AdvEditApi& api = AdvEdit(), int32_t stallMs = 120000);

}  // namespace audioeditor
