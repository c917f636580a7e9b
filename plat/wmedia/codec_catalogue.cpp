#include "plat/wmedia/codec_catalogue.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "plat/wmedia/program_run.h"

namespace plat::wmedia {
namespace {

struct KnownVideo {
  const char* encoder;
  const char* subtype;
};
struct KnownAudio {
  const char* encoder;
  uint16_t tag;
};

// In the runtime's order: video codecs oldest first, sound codecs newest
// first (its searches run from the newest codec on).
constexpr KnownVideo kVideo[] = {{"wmv1", "WMV1"}, {"wmv2", "WMV2"}};
constexpr KnownAudio kAudio[] = {{"wmav2", kTagWma2}, {"wmav1", kTagWma1}};
// The rates the Windows Media sound encoders take, mono and stereo.
constexpr int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

// Encoder names from "ffmpeg -encoders": a flags column, then the name.
std::vector<std::string> EncoderNames(const std::string& listing) {
  std::vector<std::string> names;
  std::istringstream in(listing);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string flags, name;
    if (!(fields >> flags)) continue;
    // The legend ends with a line of dashes; the table follows.
    if (flags == "------") {
      table = true;
      continue;
    }
    if (table && flags.size() == 6 && fields >> name) names.push_back(name);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const char* name) {
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

// The program file a name stands for: itself when it has a slash, else the
// first executable of that name in PATH.
std::string ProgramFile(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string file = (dir.empty() ? "." : dir) + "/" + program;
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111)) return file;
  }
  return {};
}

// The program file's identity: a listing stays good while it is the same file.
struct ProgramIdentity {
  std::string file;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const ProgramIdentity&) const = default;
};

bool Identify(const std::string& program, ProgramIdentity& id) {
  id.file = ProgramFile(program);
  struct stat st;
  if (id.file.empty() || ::stat(id.file.c_str(), &st) != 0) return false;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

// Running the program takes a good part of a second; each export asks.
std::mutex gListingLock;
ProgramIdentity gListed;
std::string gListing;

bool EncoderListing(const std::string& program, std::string& listing) {
  ProgramIdentity id;
  const bool known = Identify(program, id);
  {
    std::lock_guard<std::mutex> g(gListingLock);
    if (known && !gListing.empty() && gListed == id) {
      listing = gListing;
      return true;
    }
  }
  if (!ReadProgramOutput({program, "-hide_banner", "-nostdin", "-encoders"}, listing)) return false;
  if (known) {
    std::lock_guard<std::mutex> g(gListingLock);
    gListed = id;
    gListing = listing;
  }
  return true;
}

}  // namespace

CodecCatalogue ListAsfCodecs(const std::string& ffmpeg) {
  CodecCatalogue c;
  std::string listing;
  if (!EncoderListing(ffmpeg, listing)) return c;
  const std::vector<std::string> names = EncoderNames(listing);
  for (const KnownVideo& v : kVideo)
    if (Has(names, v.encoder)) c.video.push_back({v.encoder, {{FormatType::VideoInfo, v.subtype, 24}}});
  for (const KnownAudio& a : kAudio) {
    if (!Has(names, a.encoder)) continue;
    AudioCodec codec{a.encoder, {}};
    for (int rate : kRates)
      for (int channels = 1; channels <= 2; ++channels)
        codec.formats.push_back({FormatType::Wave, a.tag, rate, channels, 16});
    c.audio.push_back(std::move(codec));
  }
  return c;
}

}  // namespace plat::wmedia
