#pragma once
// The list of recently opened projects (at most 6, newest first), kept in
// the settings section "lastOpenedProj" as keys 1..6 and 1dt..6dt, encoded.
#include <string>
#include <string_view>
#include <vector>

namespace modEncoder {

inline std::vector<std::string> RecentPaths;
inline std::vector<std::string> RecentDates;

// Loads the entries whose file exists and ends in ".qvm".
void LoadRecentProjects();
// Moves or puts path first and rewrites the section.
void AddRecentProject(std::string_view path);

}  // namespace modEncoder
