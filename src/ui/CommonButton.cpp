/*
 * Records the rest offsets once, zeroes the rectangle's offsets on press, restores them on
 * release, and passes the inner button's click on to its own event.
 */
#include "ui/CommonButton.h"

#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"

namespace brix {

void CommonButton::OnFirstFrame() {
  if (engine::LayoutRect* r = clickerTrans.get()) {
    offsetMin = r->offsetMin();
    offsetMax = r->offsetMax();
  }
  // The listener holds a Ref, so a click that arrives after this object is destroyed does nothing.
  if (engine::Button* b = btn.get())
    b->onClick.AddListener([self = engine::Ref<CommonButton>(this)] {
      if (CommonButton* c = self.get()) c->onClick.Invoke();
    });
}

void CommonButton::OnPointerDown(engine::PointerEvent&) {
  if (engine::LayoutRect* r = clickerTrans.get()) {
    r->SetOffsetMin({0, 0});
    r->SetOffsetMax({0, 0});
  }
}

void CommonButton::OnPointerUp(engine::PointerEvent&) {
  if (engine::LayoutRect* r = clickerTrans.get()) {
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
  }
}

}  // namespace brix
