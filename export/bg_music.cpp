#include "export/bg_music.h"

#include <cstdio>
#include <filesystem>

#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "export/mp4_options.h"
#include "plat/base/paths.h"

namespace fs = std::filesystem;

namespace zqexport {
namespace {

std::string ScriptString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '<': out += "\\x3c"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  // The two line separators end a script string too.
  modGlobal::ReplaceAll(out, "\xE2\x80\xA8", "\\u2028");
  modGlobal::ReplaceAll(out, "\xE2\x80\xA9", "\\u2029");
  return out + "\"";
}

}  // namespace

bool MusicSizeAccepted(int64_t bytes) { return RoundHalfEven(static_cast<double>(bytes) / 1024) <= kMusicLimitKB; }

std::string FileSizeWarningText(const std::string& text) {
  std::string out = text;
  modGlobal::ReplaceAll(out, "%s", "2.4");
  return out + " (" + std::to_string(kMusicLimitKB / 480) + "min @ 64kbps)";
}

std::string PreviewName(const std::string& chosenPath) { return "tmp_" + fs::path(chosenPath).filename().string(); }

std::string BgsFileScript(const std::string& chosenPath) {
  return "setBgsFile(" + ScriptString(PreviewName(chosenPath)) + ")";
}

std::string BgsVolumeScript(int volume) { return "setBgsVolume(" + std::to_string(volume) + ")"; }

std::string SaveMusicChoice(const std::string& projectFolder, const std::string& chosen,
                            const std::string& currentSoundFile, std::string& error) {
  const std::string current = plat::PathInFolder(projectFolder, currentSoundFile);
  if (chosen.empty()) {
    if (!current.empty() && plat::IsFile(current)) modGlobal::RemoveFile(current);
    return "";
  }
  // A file that has gone since it was chosen is no reason to lose the music.
  if (!plat::IsFile(chosen)) return currentSoundFile;
  const std::string ext = fs::path(chosen).extension().string();
  const std::string name = "bgsound" + ext;
  const std::string target = plat::PathJoin(projectFolder, name);
  std::error_code ec;
  // The chosen file may be the project's own music already.
  if (!fs::equivalent(target, chosen, ec)) {
    if (fs::exists(target, ec))
      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    if (!modGlobal::CopyFileTo(chosen, target)) {
      error = "Cannot copy \"" + chosen + "\" to \"" + target + "\"";
      return currentSoundFile;
    }
  }
  return name;
}

}  // namespace zqexport
