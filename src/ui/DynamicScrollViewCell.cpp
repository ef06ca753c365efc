/*
 * Places a list cell by writing its anchored position, doing nothing when rectTrans is empty.
 */
#include "ui/DynamicScrollViewCell.h"

#include "engine/ui/LayoutRect.h"

namespace brix {

void DynamicScrollViewCell::UpdatePosition(engine::Vector3 position) {
  if (engine::LayoutRect* r = rectTrans.get()) r->SetAnchoredPosition3D(position);
}

}  // namespace brix
