#include "core/engine/recording_profile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kMaxProfileBytes = 32767;
constexpr std::string_view npos_view{};

// The text of element `name` found after `from`: from its opening tag to
// the next closing tag of that name; npos when either is missing.
std::string_view ElementText(std::string_view text, size_t from, const char* name, bool& found) {
  found = false;
  const std::string open = std::string("<") + name + ">";
  const std::string close = std::string("</") + name + ">";
  const size_t a = text.find(open, from);
  if (a == std::string_view::npos) return npos_view;
  const size_t start = a + open.size();
  const size_t b = text.find(close, start);
  if (b == std::string_view::npos) return npos_view;
  found = true;
  return text.substr(start, b - start);
}

int32_t IntOf(std::string_view s) {
  const std::string copy(s.substr(0, 32));
  return static_cast<int32_t>(std::strtol(copy.c_str(), nullptr, 10));
}

// The element's own text from its opening tag on, so that a child of a
// later element (the screen's size after an empty camera size) is not
// taken for its own.
std::string_view Within(std::string_view text, size_t at, const char* name) {
  const size_t end = text.find(std::string("</") + name + ">", at);
  return end == std::string_view::npos ? text.substr(at) : text.substr(at, end - at);
}

}  // namespace

ProfileChoice ApplyRecordingProfile(std::string_view text, RecorderCodecBlock& codec) {
  ProfileChoice out;
  const size_t profile = text.find("<profile>");
  if (profile == std::string_view::npos) return out;

  const size_t audio = text.find("<audio>", profile);
  if (audio != std::string_view::npos) {
    bool found = false;
    const int32_t kbps = IntOf(ElementText(Within(text, audio, "audio"), 0, "bitrate", found));
    if (found && (kbps == 32 || kbps == 48 || kbps == 64 || kbps == 96))
      codec.audioKbps = static_cast<uint16_t>(kbps);
  }

  const size_t video = text.find("<video>", profile);
  if (video != std::string_view::npos) {
    bool found = false;
    const std::string_view body = Within(text, video, "video");
    const int32_t preview = IntOf(ElementText(body, 0, "preview", found));
    const std::string_view size = ElementText(body, 0, "size", found);
    const size_t x = size.find('x');
    if (found && x != std::string_view::npos) {
      const int32_t w = IntOf(size.substr(0, x));
      const int32_t h = IntOf(size.substr(x + 1));
      if (w > 0 && h > 0) {
        out.cameraEnabled = 1;
        if (w == 320) {
          codec.cameraWidth = 320, codec.cameraHeight = 240, codec.cameraKbps = 320;
        } else if (w == 240) {
          codec.cameraWidth = 240, codec.cameraHeight = 180, codec.cameraKbps = 192;
        } else {
          codec.cameraWidth = 160, codec.cameraHeight = 120, codec.cameraKbps = 96;
        }
        codec.cameraPreview = preview > 0 ? 1 : 0;
      }
    }
  }
  return out;
}

ProfileChoice ReadRecordingProfile(const char* path, RecorderCodecBlock& codec) {
  if (!path || !*path) return {};
  FILE* f = std::fopen(path, "rb");
  if (!f) return {};
  std::string text(kMaxProfileBytes, '\0');
  const size_t n = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  text.resize(n);
  // The file is searched as a C string: nothing after a zero byte counts.
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return ApplyRecordingProfile(text, codec);
}
