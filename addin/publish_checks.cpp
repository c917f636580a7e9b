#include "addin/publish_checks.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "appbase/project_file.h"

namespace addin {
namespace {

constexpr int64_t kLongestFlashEntryMs = 780000;

double Position(const CIndexItem& item, size_t number) {
  try {
    size_t used = 0;
    const double v = std::stod(item.pos, &used);
    if (used == item.pos.size()) return v;
  } catch (const std::exception&) {
  }
  throw std::invalid_argument("index " + std::to_string(number) + " has no position");
}

}  // namespace

int FirstEntryTooLongForFlash(const CProjectFile& project) {
  const auto& items = project.IndexItem;
  for (size_t i = 0; i < items.size(); ++i) {
    const double end = i + 1 == items.size() ? static_cast<double>(project.duration()) : Position(items[i + 1], i + 2);
    const auto span = static_cast<int64_t>(std::nearbyint(end - Position(items[i], i + 1)));
    if (span > kLongestFlashEntryMs) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace addin
