#pragma once
// What the import decides without windows: how the imported media is joined
// into the open one, a page row's new address, and the topics dialog's
// information line.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace importRules {

// The second extraction's job for an insertion point a (-1: behind the end,
// 0: before the start, else the start of the media row it goes before) in
// open media of v ms.
struct JoinPlan {
  bool copySource = false;                           // "src.zq" is a copy of the open media
  std::vector<std::pair<int32_t, int32_t>> pieces;   // ranges split out of the open media
  std::vector<std::string> appendList;               // names joined, in order
};
JoinPlan PlanJoin(int32_t a, int32_t v);

// url with its page folder (the part before the first "/") replaced by
// folder; "" when url names no plain page folder.
std::string MovePageUrl(const std::string& url, const std::string& folder);

// The information line: every "%n" the number of chosen topics, every "%l"
// their media length in whole seconds as "h:mm:ss".
std::string ImportInfoText(const std::string& tmpl, int chosen, int64_t totalMs);

}  // namespace importRules
