#pragma once
// The collected index points' rules that the points dialog and the main
// window share: where a point is previewed and imported, and which points
// coincide with the start of an index row.
#include <cstdint>
#include <vector>

namespace inteRules {

// A point is shown and imported half a second after its position, rounded
// up onto the 64-ms grid.
int32_t PreviewTarget(int32_t pos);
// The import's position of a point: the preview target while it lies
// before the project's end, else the point's own position.
int32_t ImportPosition(int32_t pos, int32_t duration);
// For each point (ascending), whether an index row starts exactly there;
// rows at -1 (pages) are passed over.
std::vector<bool> OnRowStarts(const std::vector<int32_t>& rowPositions, const std::vector<int32_t>& points);

}  // namespace inteRules
