#pragma once
// The extract tool's job: the index items whose media ranges are cut out of
// a media file and joined again, the split points, the list of files to
// join and the split command file.  The caller fills an ExtractJob, hands it
// to frmExtract shown modally and reads its bExtractOK and
// "<ExtractDstFolder>/media.zq".  UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "appbase/project_index.h"

namespace modExtract {

struct ExtractJob {
  CIndex ExtractIndex;
  std::vector<int32_t> SplitPoints;
  std::vector<std::string> MergeList;
  std::string ExtractSrcMedia;
  // The source's page folders and thumbnails lie below it.
  std::string ExtractSrcFolder;
  std::string ExtractDstFolder;
  bool bCheckKeyFrame = false;
  bool bExtractOK = false;

  // Empties the index, the split points and the join list, sets the
  // key-frame check as given and makes the work folder
  // "<ExtractDstFolder>/tmp" empty.  False when that folder cannot be made.
  bool InitSplitData(bool bCheckKeyFrames);
  void AddSplitPoint(int32_t t);

  std::string WorkFolder() const;
  std::string SplitTxtPath() const;
  std::string PiecePath(int32_t begin) const;

  // The pieces to join when the whole join is one of pieces of this split
  // in their own order (the other names of MergeList name no file): their
  // paths, in that order.  Empty when the join takes anything else.
  std::vector<std::string> PiecesToJoin() const;

  // Copies the pages' folders and thumbnails, extends MergeList, adds the
  // split points and writes the command file.  False (no command file)
  // after the failure has been shown.
  bool CreateSplitTxt(const CIndex& index);
};

// What CreateSplitTxt computes from an index: the split points (ascending,
// distinct), the names appended to the join list and the page folders.
struct SplitPlan {
  std::vector<int32_t> points;
  std::vector<std::string> mergeNames;
  std::vector<std::string> pageFolders;
  // A page row whose URL names no plain folder: a URL from another project
  // never reaches a file outside its page folders.
  bool badPage = false;
};
// isKeyFrame(t, first) answers whether t is a key-frame time of the source;
// first is true for the call's first media item (the list is read afresh).
SplitPlan PlanSplit(const CIndex& index, bool checkKeyFrames, int32_t mediaLength,
                    const std::function<bool(int32_t, bool)>& isKeyFrame);
// The command file's text: one "begin,end,path" line, ended by CR LF, for
// each pair of neighbouring points.
std::string SplitCommandText(const std::vector<int32_t>& points, const std::string& dstFolder);

}  // namespace modExtract
