/*
 * On its first frame, adds a click listener that opens the support address; an unset button is
 * skipped.
 */
#include "ui/CSFunctionIconCtrl.h"

#include "engine/Device.h"
#include "engine/ui/Button.h"
#include "ui/UiSettings.h"

namespace brix {

void CSFunctionIconCtrl::OnFirstFrame() {
  if (engine::Button* b = R_Support_Button.get())
    b->onClick.AddListener([] { engine::OpenURL(ui_settings::kSupportUrl); });
}

}  // namespace brix
