#pragma once
// Base of the components that place their children: padding inside the rectangle and where the
// block of children sits when it does not fill it.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/Alignment.h"
#include "engine/ui/Layout.h"

namespace engine {

class LayoutRect;

struct LayoutPadding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Behaviour {
 public:
  LayoutPadding padding;
  Alignment childAlignment = Alignment::UpperLeft;

  // The smallest and the preferred size of the whole block of children, padding included.
  virtual Vector2 MinSize() const = 0;
  virtual Vector2 PreferredSize() const = 0;
  // Places (and, where the group controls it, sizes) the children.
  virtual void Arrange() = 0;

 protected:
  void OnCreate() override;

 private:
  LayoutPresence presence_;
};

}  // namespace engine
