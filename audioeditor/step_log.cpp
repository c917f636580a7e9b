#include "audioeditor/step_log.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "appbase/time_text.h"
#include "plat/base/paths.h"
#include "plat/base/working_folders.h"

namespace audioeditor {
namespace {

constexpr char kEol[] = "\r\n";

std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string Num(int64_t v, size_t width) { return Pad(std::to_string(v), width); }

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string StepLogPath() {
  // One log per process, made inside its own working folder: a fixed name in
  // the shared temporary folder could be another user's file or link.
  static const std::string path = plat::MakeOwnTempFile("step_log_adv_", ".txt");
  return path;
}

bool StartStepLog(const std::string& path) {
  std::string old;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream ss;
      ss << in.rdbuf();
      old = ss.str();
    }
  }
  if (old.size() > kStepLogKeep) {
    // From 1-based position (length - keep): the last keep + 1 characters.
    const std::string tail = old.substr(old.size() - kStepLogKeep - 1);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << tail;
    if (!out.flush()) return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << kEol << "=== Begin (" << modGlobal::GetNowStr() << ") ===" << kEol
      << "GID,    Action,     seg,    track,  slide,  pos,    end,    split,  posDif, sPos,   sEnd,   volDif, File"
      << kEol;
  return static_cast<bool>(out.flush());
}

std::string StepLogLine(int32_t gid, std::string_view text, const CAudioSeg& s) {
  std::string line = Num(gid, 4);
  for (const std::string& f :
       {Pad(std::string(text), 8), Num(s.segIndex, 6), Num(s.trackIndex, 5), Num(s.slideIndex, 5), Num(s.pos, 6),
        Num(s.posEnd, 6), Num(s.splitPos, 6), Num(s.posDiff, 6), Num(s.srcPos, 6), Num(s.srcPosEnd, 6),
        Num(s.volDiff, 4), FileNamePart(s.srcFile)})
    line += "\t" + f;
  return line;
}

bool AppendStepLog(const std::string& path, std::string_view line) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << line << kEol;
  return static_cast<bool>(out.flush());
}

bool EndStepLog(const std::string& path) { return AppendStepLog(path, "=== End (" + modGlobal::GetNowStr() + ") ==="); }

}  // namespace audioeditor
