#pragma once
// The player engine's private messages, error codes, texts and limits.
#include <cstdint>

#include "plat/msg/msg.h"

#include "plat/base/library_text.h"

namespace zqplayer {

// Posted to the control window by the workers.
inline constexpr uint32_t SeekFinishMessage = plat::WM_USER + 102;
inline constexpr uint32_t LoadingFinishMessage = plat::WM_USER + 103;
inline constexpr uint32_t DataFinishMessage = plat::WM_USER + 104;
inline constexpr uint32_t CreateFinishMessage = plat::WM_USER + 105;
inline constexpr uint32_t PlayStateChangeMessage = plat::WM_USER + 106;
inline constexpr uint32_t LeaveFullScreenMessage = plat::WM_USER + 107;
inline constexpr uint32_t PlayerErrorMessage = plat::WM_USER + 200;
// A worker found a component missing; the control shows ComponentText().
inline constexpr uint32_t ComponentMessage = plat::WM_USER + 201;
// The camera window is to be shown (wParam 1) or hidden (0).
inline constexpr uint32_t CameraWindowMessage = plat::WM_USER + 202;

// wParam of PlayerErrorMessage.
enum PlayerError : int32_t {
  kErrFileAccess = 0,
  kErrNetworkLoad = 1,
  kErrNoByteRange = 2,
  kErrNetworkSlow = 3,
  kErrNoAudioDevice = 4,
  kErrNoMemory = 5,
};

// m_nState
enum OpenState : int32_t {
  kStateClosed = 0,
  kStateOpen = 1,
  kStatePlayed = 2,
  kStateNoHeader = -1,
  kStateNoAudio = -3,
  kStateWrongPassword = -6,
};

// m_nPlayState
enum PlayState : int32_t {
  PS_STOP = 0,
  PS_PLAY = 1,
  PS_PAUSE = 2,
  PS_END_OF_STREAM = 3,
  PS_LIVE_ENDED = 4,
};

// m_nLiveState
enum LiveState : int32_t { kNotLive = 0, kLiveWaiting = 1, kLiveHeader = 2 };

inline constexpr char kWrongPasswordText[] = "Wrong password! Please check your input and try again.";
inline constexpr char kAudioInfoErrorText[] = "Audio information error!";
inline constexpr char kOlderPlayerText[] = "Your zqplayer version is older than the file. Please update it.";
inline constexpr char kBvUnknownErrorText[] = "BVP player unknown error.";
inline constexpr plat::LibraryMissing kZqAudioMissingText{"libzqAudio.so"};

// The information window's text for an error code.
const char* ErrorText(int32_t code, char* buf, int size);

inline constexpr int32_t kEndOfTime = 2147483647;
inline constexpr int32_t kPcmRingBytes = 1572864;
inline constexpr int32_t kPcmHighWater = 1556480;
inline constexpr int32_t kPcmPerRecord = 4096;
inline constexpr int32_t kOutBufferBytes = 16384;
inline constexpr int32_t kOutBuffers = 4;
inline constexpr int32_t kPresentSlots = 512;
inline constexpr size_t kStreamBufferBytes = 10485760;
inline constexpr size_t kFetchLowWater = 256000;
inline constexpr size_t kMaxPieceBytes = 256u << 20;
inline constexpr uint32_t kMaxRecordBytes = 4u << 20;  // the decode thread's record buffer
// Largest record taken; longer lengths are damage, not data.
inline constexpr uint32_t kRecordLimit = 32u << 20;
// A live stream's bytes not yet decoded: the largest record and a margin.  A
// decoder that does not keep up holds the stream back instead.
inline constexpr size_t kLiveUnreadLimit = size_t{kRecordLimit} + (1u << 20);
// Largest recorded picture accepted (frame buffers follow the header up to it).
inline constexpr int32_t kMaxPictureSide = 4096;
inline constexpr int32_t kMaxSurfaceSide = 2000;

}  // namespace zqplayer
