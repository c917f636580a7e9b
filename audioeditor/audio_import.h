#pragma once
// Narration brought in from a file: a WAV, WMA or WMV file made into an
// audio-track file (".zqa") in the editor's audio folder by the
// advanced-edit library, with the progress window; any other sound or video
// file ffmpeg reads is transcoded to a WAV first.
#include <cstdint>
#include <string>

#include "appbase/bindings/advedit_library.h"
#include "audioeditor/transcode.h"

class QWidget;

namespace audioeditor {

// The audio-track file for srcPath in folder: "talk.wav.zqa", or
// "talk(2).wav.zqa", "talk(3).wav.zqa", ... when taken.
std::string ImportTrackName(const std::string& folder, const std::string& srcPath);

enum class ImportRoad { Wave, WindowsMedia, NeedsTranscoding, BadPath };
// How a source is read: by its extension, and for a WMV by its frame rate
// (constFrameRate: IsWmvConstFrmRate's answer).
ImportRoad ImportRoadOf(const std::string& srcPath, int32_t constFrameRate);

// What the open dialog offers: the files the import reads or transcodes.
inline constexpr const char* kImportFilter =
    "Media files (*.asf;*.avi;*.mpg;*.wmv;*.mp3;*.wav;*.wma;*.ogg)|*.asf;*.avi;*.mpg;*.wmv;*.mp3;*.wav;*.wma;*.ogg|"
    "All files (*)|*";

struct ImportTexts {
  std::string caption = "Import Audio";
  std::string stepNum = "Step %s";              // %s: "1/2" while transcoding, "2/2" after
  std::string progress = "Importing... (%s%)";  // %s: the percentage
  std::string failure = "Failed to import audio!";
  TranscodeTexts transcode;
};

// The caption of the import's progress: with a transcoding before it, the
// step ("Step 2/2 - Import Audio").
std::string StepCaption(const ImportTexts& texts, const char* step);

// The duration in ms of the new audio-track file (its path in zqaPath), or
// 0 after the failure was shown: the transcoding was refused, failed or
// cancelled, the library failed, stopped moving for stallMs, or made a file
// without sound.  owner stays disabled meanwhile; a transcoded file is gone
// afterwards, whatever the outcome.
int32_t ImportAudioFile(QWidget* owner, const std::string& srcPath, const std::string& folder, std::string& zqaPath,
                        const ImportTexts& texts, const bindings::AdvEditLibrary& api = bindings::AdvEditLib(),
                        int32_t stallMs = 120000, const TranscodePrograms& programs = {});

}  // namespace audioeditor
