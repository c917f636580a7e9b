#pragma once
// One recording through the core library: the start sequence, the stop
// sequence with its clean-up, and the status poll that ends a recording
// when the library reports a failure.
#include <cstdint>
#include <functional>
#include <string>

namespace modEncoder {

// True when the recording runs; shows its own messages on failure.
bool StartEncoder();
// True when the library finished the media file and no file failure was
// seen during the recording; the pieces and the marker stay otherwise.
bool StopEncoder();
// One poll of the library's state (every 3000 ms while recording).
void StatusTimerProc();
// The library's recording still runs; false once the library has ended it
// by itself (a capture device was lost).
bool LibraryRecording();
// The library ended the recording by itself: its state is acted on at once,
// as at a poll, and the bar stops recording whatever the state says.
void LibraryRecordingEnded();
// In the add-in: whether the slide show being recorded still answers (the
// add-in sets it); the recorder never runs a slide show.
inline std::function<bool()> ShowWindowAlive;
inline bool IsSlideShowViewReady() { return ShowWindowAlive && ShowWindowAlive(); }
// The last start reached the library's EncoderStart (the encoder runs and
// must be stopped, whatever the start's result).
inline bool EncoderStartReached = false;

// fps of the setting frameRateLevel; the comparison is exact.
int32_t FrameRateOf(const std::string& level);
// The text shown for a library state, "" for none.
std::string StateText(int32_t code);
// "<MediaFile>._tmp/media.rec.tmp".
std::string MarkerFile();
// Removes the marker and its folder: once a stopped recording's project data
// is in its media file.
void RemoveRecordingMarker();
// Saves the project to the marker, with every index item (the duration is
// not known before the stop).
bool SaveRecordingMarker();
// The product message window with the default title and size.
void ShowMessageIE(const std::string& text);

// The status timer runs (tests).
bool StatusTimerRunning();

}  // namespace modEncoder
