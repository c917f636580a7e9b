#include "editor/extract/modExtract.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/media_zq.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "shared/projects/project_pages.h"

namespace fs = std::filesystem;

namespace modExtract {
namespace {

// The piece names the editing control accepts.
constexpr size_t kMaxPieceName = 259;

int32_t Number(const std::string& text) {
  const std::optional<double> v = ParseNumber(text);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return -1;
  return static_cast<int32_t>(*v);
}

void AddPoint(std::vector<int32_t>& points, int32_t t) {
  auto it = std::lower_bound(points.begin(), points.end(), t);
  if (it == points.end() || *it != t) points.insert(it, t);
}

}  // namespace

bool ExtractJob::InitSplitData(bool bCheckKeyFrames) {
  ExtractIndex = CIndex();
  SplitPoints.clear();
  MergeList.clear();
  bCheckKeyFrame = bCheckKeyFrames;
  return modGlobal::RecreateFolder(WorkFolder()) == 0;
}

void ExtractJob::AddSplitPoint(int32_t t) { AddPoint(SplitPoints, t); }

std::string ExtractJob::WorkFolder() const { return plat::PathJoin(ExtractDstFolder, "tmp"); }
std::string ExtractJob::SplitTxtPath() const { return plat::PathJoin(WorkFolder(), "split.txt"); }
std::string ExtractJob::PiecePath(int32_t begin) const {
  return plat::PathJoin(WorkFolder(), std::to_string(begin) + ".qvm");
}

SplitPlan PlanSplit(const CIndex& index, bool checkKeyFrames, int32_t mediaLength,
                    const std::function<bool(int32_t, bool)>& isKeyFrame) {
  SplitPlan plan;
  bool first = true;
  for (int i = 1; i <= index.Count(); ++i) {
    const CIndexItem& it = index.Item[static_cast<size_t>(i - 1)];
    if (!it.Url.empty()) {
      const std::string folder = modPages::PageFolderOfUrl(it.Url);
      if (folder.empty()) plan.badPage = true;
      else plan.pageFolders.push_back(folder);
      continue;
    }
    const int32_t pos = Number(it.pos), end = Number(it.PosEnd);
    plan.mergeNames.push_back(it.pos + ".qvm");
    if (pos < 0) continue;
    if (checkKeyFrames) {
      if (!isKeyFrame(pos, first) || pos != index.PrevZqPosEnd(i)) AddPoint(plan.points, pos);
      if (end >= 0 && end != index.NextZqPos(i)) AddPoint(plan.points, end);
    } else {
      AddPoint(plan.points, pos);
      if (end >= 0) AddPoint(plan.points, end);
    }
    first = false;
  }
  AddPoint(plan.points, 0);
  AddPoint(plan.points, std::max(mediaLength, 0));
  return plan;
}

std::string SplitCommandText(const std::vector<int32_t>& points, const std::string& dstFolder) {
  std::string text;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    std::string piece = plat::PathJoin(plat::PathJoin(dstFolder, "tmp"), std::to_string(points[i]) + ".qvm");
    // The control writes every piece beside the command file: a plain name
    // says the same where the full path would be too long for it.
    if (piece.size() > kMaxPieceName) piece = std::to_string(points[i]) + ".qvm";
    text += std::to_string(points[i]) + "," + std::to_string(points[i + 1]) + "," + piece + "\r\n";
  }
  return text;
}

std::vector<std::string> ExtractJob::PiecesToJoin() const {
  const size_t count = SplitPoints.empty() ? 0 : SplitPoints.size() - 1;
  std::vector<std::string> pieces;
  std::vector<bool> joined(count, false);
  size_t next = 0;  // pieces before it are joined or passed over
  for (const std::string& name : MergeList) {
    size_t i = 0;
    while (i < count && name != std::to_string(SplitPoints[i]) + ".qvm") ++i;
    if (i == count) {
      // No piece: a file of the caller's joins too.
      if (plat::IsFile(plat::PathJoin(WorkFolder(), name))) return {};
      continue;
    }
    if (joined[i]) continue;  // joined already, its file gone
    if (i < next) return {};  // out of the split's order
    pieces.push_back(PiecePath(SplitPoints[i]));
    joined[i] = true;
    next = i + 1;
  }
  return pieces;
}

bool ExtractJob::CreateSplitTxt(const CIndex& index) {
  const auto getLength = bindings::CoreLib().GetLength;
  const int32_t length = getLength ? getLength(ExtractSrcMedia.c_str()) : 0;
  const SplitPlan plan = PlanSplit(index, bCheckKeyFrame, length, [this](int32_t t, bool first) {
    return modMediaZq::IsKeyFrameTime(t, first, ExtractSrcMedia);
  });
  try {
    if (plan.badPage) throw std::runtime_error("A page address names no page folder");
    for (const std::string& folder : plan.pageFolders) {
      const std::string from = plat::PathJoin(ExtractSrcFolder, folder), to = plat::PathJoin(ExtractDstFolder, folder);
      modDebug::DebugStep = "copyfolder " + from + ", " + to;
      if (!modPages::CopyFolderPlain(from, to)) throw std::runtime_error("The page folder cannot be copied");
      const std::string thumb = "thumbnails/" + folder + ".jpg";
      modDebug::DebugStep = "copyfile " + plat::PathJoin(ExtractSrcFolder, thumb) + ", " +
                            plat::PathJoin(ExtractDstFolder, thumb);
      const std::string fromThumb = plat::PathJoin(ExtractSrcFolder, thumb);
      struct stat st {};
      if (::lstat(fromThumb.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::error_code ec;
        fs::create_directories(plat::PathJoin(ExtractDstFolder, "thumbnails"), ec);
        modGlobal::CopyFileTo(fromThumb, plat::PathJoin(ExtractDstFolder, thumb));
      }
    }
    for (const std::string& name : plan.mergeNames) MergeList.push_back(name);
    for (int32_t p : plan.points) AddSplitPoint(p);
    modDebug::DebugStep = "write " + SplitTxtPath();
    if (!plat::WriteFileAtomic(SplitTxtPath(), SplitCommandText(SplitPoints, ExtractDstFolder)))
      throw std::runtime_error("The split command file cannot be written");
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(e.what(), "CreateSplitTxt()");
    return false;
  }
  return true;
}

}  // namespace modExtract
