#pragma once
// What the player's engine and its stages know of their host: its window
// for the private messages of player_types.h and the callbacks below.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "plat/msg/msg.h"

namespace zqplayer {

// Which build of the player the engine serves: the media player, or the
// second build that plays series play lists of Vorbis sound and camera.
enum class EngineBuild { Player6, Bv };

struct PlayerHost {
  EngineBuild build = EngineBuild::Player6;
  plat::WindowId window = 0;  // receives the private messages
  // The password for a locked file; nullopt when the prompt could not run.
  // Called on the UI thread during InitFile.
  std::function<std::optional<std::string>()> askPassword;
  // Message boxes of the open (UI thread): text, title.
  std::function<void(const std::string&, const std::string&)> messageBox;
  // The surface changed inside the rectangle (top-down pixels; presentation
  // or decode thread, never under the engine's locks).
  std::function<void(int32_t x, int32_t y, int32_t w, int32_t h)> invalidate;
  // Decoded sound at its media time as it goes to the output (meters,
  // tests); decode thread.
  std::function<void(int32_t t, const int16_t* samples, size_t count)> pcmDecoded;
  // Display name of the hosting document, for relative file names.
  std::string containerName;
  // Sink of the sound output ("" the default sink).
  std::string sinkName;

  // Posts one of the private messages to the host window (any thread).
  void Post(uint32_t msg, uintptr_t w) const {
    if (window) plat::PostMessage(window, msg, w, 0);
  }
};

}  // namespace zqplayer
