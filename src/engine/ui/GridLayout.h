#pragma once
// Places the children in a grid of equal cells, filling rows (or columns) from a start corner.
#include "engine/ui/LayoutGroup.h"

namespace engine {

enum class GridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
enum class GridAxis { Horizontal = 0, Vertical = 1 };
enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

class GridLayout : public LayoutGroup {
 public:
  std::string TypeName() const override { return "GridLayout"; }

  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  GridCorner startCorner = GridCorner::UpperLeft;
  GridAxis startAxis = GridAxis::Horizontal;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;

  Vector2 MinSize() const override;
  Vector2 PreferredSize() const override;
  void Arrange() override;
};

}  // namespace engine
