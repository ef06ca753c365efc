#pragma once
// Sits beside the grid layout of a UI container and, once, one frame after the container first
// becomes active, makes the grid's cells as wide as needed for `count` columns to fill the
// container's width. Set up in object templates; a later width change is not followed.
#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace brix {

enum class EnGridLayoutGroupFilterType : int32_t { None = 0, DynamicWidth = 1, dynamicHeight = 2 };

class GridLayoutGroupSizeFilter : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "GridLayoutGroupSizeFilter"; }

  EnGridLayoutGroupFilterType filterType = EnGridLayoutGroupFilterType::None;
  int32_t count = 0;    // columns; below 1 counts as 1 and is written back as 1
  int32_t padding = 0;  // layout units taken off the width before the columns are fitted

  // The fitting itself, as the frame task runs it.
  void Fit();

 protected:
  void OnFirstFrame() override;

 private:
  engine::Task FitNextFrame();
};

}  // namespace brix
