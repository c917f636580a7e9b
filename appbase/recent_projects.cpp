#include "appbase/recent_projects.h"

#include <sys/stat.h>

#include <algorithm>

#include "appbase/encoded_settings.h"
#include "appbase/time_text.h"
#include "plat/settings/settings_store.h"

namespace modEncoder {
namespace {

constexpr int kMaxRecent = 6;
constexpr const char* kSection = "lastOpenedProj";
bool g_loaded = false;

bool IsProjectFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && path.size() >= 4 &&
         path.compare(path.size() - 4, 4, ".qvm") == 0;
}

}  // namespace

void LoadRecentProjects() {
  RecentPaths.clear();
  RecentDates.clear();
  for (int n = 1; n <= kMaxRecent; ++n) {
    std::string path = GetEncodedSetting(kSection, std::to_string(n), "");
    std::string date = GetEncodedSetting(kSection, std::to_string(n) + "dt", "");
    if (!IsProjectFile(path)) continue;
    RecentPaths.push_back(path);
    RecentDates.push_back(date);
  }
  g_loaded = true;
}

void AddRecentProject(std::string_view pathView) {
  // A program that never showed the start screen would otherwise write a
  // list of one and lose the others.
  if (!g_loaded && RecentPaths.empty()) LoadRecentProjects();
  g_loaded = true;
  std::string path(pathView);
  auto it = std::find(RecentPaths.begin(), RecentPaths.end(), path);
  if (it != RecentPaths.end()) {
    size_t i = static_cast<size_t>(it - RecentPaths.begin());
    RecentPaths.erase(it);
    if (i < RecentDates.size()) RecentDates.erase(RecentDates.begin() + static_cast<std::ptrdiff_t>(i));
  } else if (RecentPaths.size() >= kMaxRecent) {
    RecentPaths.pop_back();
    if (!RecentDates.empty()) RecentDates.pop_back();
  }
  RecentDates.resize(RecentPaths.size());
  RecentPaths.insert(RecentPaths.begin(), path);
  RecentDates.insert(RecentDates.begin(), modGlobal::GetNowStr());
  for (int n = 1; n <= kMaxRecent; ++n) {
    plat::SettingsStore::Write(kSection, std::to_string(n), "");
    plat::SettingsStore::Write(kSection, std::to_string(n) + "dt", "");
  }
  for (size_t i = 0; i < RecentPaths.size(); ++i) {
    SaveEncodedSetting(kSection, std::to_string(i + 1), RecentPaths[i]);
    SaveEncodedSetting(kSection, std::to_string(i + 1) + "dt", RecentDates[i]);
  }
}

}  // namespace modEncoder
