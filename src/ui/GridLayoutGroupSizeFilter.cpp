/*
 * Waits one frame after the first, then derives the cell width of the grid beside it from the
 * container's current width. Without a container, a grid or the DynamicWidth type the grid stays
 * as it is.
 */
#include "ui/GridLayoutGroupSizeFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/SceneObject.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/UiObject.h"

namespace brix {

namespace {
// Drops the fraction; saturates outside the 32-bit range.
int64_t Trunc(float v) {
  // std::clamp lets NaN through, and casting NaN to an integer is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(
      std::clamp<double>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

void GridLayoutGroupSizeFilter::OnFirstFrame() { StartTask(FitNextFrame()); }

engine::Task GridLayoutGroupSizeFilter::FitNextFrame() {
  co_await engine::NextFrame{};
  Fit();
}

void GridLayoutGroupSizeFilter::Fit() {
  engine::LayoutRect* container = engine::LayoutRectOf(this);
  auto* grid = sceneObject()->GetComponent<engine::GridLayout>();
  if (!container || !grid) return;
  float width = container->rect().width;
  if (filterType != EnGridLayoutGroupFilterType::DynamicWidth) return;
  count = std::max(count, 1);
  int64_t spacing = Trunc(grid->spacing.x * static_cast<float>(count - 1));
  // Width 500.7, padding 20, 3 columns and spacing 10 give (500 - 20 - 20) / 3 = 153; the
  // remainder stays empty.
  int64_t cellWidth = (Trunc(width) - padding - spacing) / count;
  grid->cellSize = {static_cast<float>(cellWidth), grid->cellSize.y};
}

}  // namespace brix
