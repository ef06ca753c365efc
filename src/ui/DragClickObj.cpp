#include "ui/DragClickObj.h"

#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiObject.h"

namespace brix {

namespace {
std::string PointText(engine::Vector2 p) {
  return "(" + engine::ToText(p.x) + ", " + engine::ToText(p.y) + ")";
}
}  // namespace

void DragClickObj::OnFirstFrame() { rectTrans = engine::LayoutRectOf(this); }

void DragClickObj::OnPointerClick(engine::PointerEvent& e) {
  // A click can reach an object whose first frame has not run yet (a script calling in at once).
  if (!rectTrans) rectTrans = engine::LayoutRectOf(this);
  engine::Vector2 local;
  // UI drawn over the screen: no camera.
  if (engine::LayoutRect* r = rectTrans.get()) r->ScreenPointToLocalPoint(e.position, nullptr, local);
  engine::Log::InfoF("点击:{0}, {1}", PointText(e.position), PointText(local));
  if (onClickPos) onClickPos(e.position.x, e.position.y, local.x, local.y);
}

}  // namespace brix
