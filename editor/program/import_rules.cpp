#include "editor/program/import_rules.h"

#include <cmath>

#include "appbase/common_text.h"
#include "appbase/time_text.h"
#include "shared/projects/project_pages.h"

namespace importRules {

JoinPlan PlanJoin(int32_t a, int32_t v) {
  JoinPlan p;
  if (a < 1) {
    p.copySource = true;
    p.appendList = a == 0 ? std::vector<std::string>{"import.zq", "src.zq"}
                          : std::vector<std::string>{"src.zq", "import.zq"};
    return p;
  }
  p.pieces = {{0, a}, {a, v}};
  p.appendList = {"0.qvm", "import.zq", std::to_string(a) + ".qvm"};
  return p;
}

std::string MovePageUrl(const std::string& url, const std::string& folder) {
  if (modPages::PageFolderOfUrl(url).empty()) return "";
  return folder + url.substr(url.find_first_of("/\\"));
}

std::string ImportInfoText(const std::string& tmpl, int chosen, int64_t totalMs) {
  std::string text = tmpl;
  modGlobal::ReplaceAll(text, "%n", std::to_string(chosen));
  modGlobal::ReplaceAll(text, "%l", modGlobal::FormatSeconds(static_cast<int64_t>(std::nearbyint(totalMs / 1000.0))));
  return text;
}

}  // namespace importRules
