/*
 * Sizes the fill in whole units: width 200.7 at 0.333 gives 66.
 */
#include "ui/ZelHFillBar.h"

#include <cmath>

namespace brix {

void ZelHFillBar::SetValue(float fNormalValue) {
  const float w = std::trunc(std::trunc(mBackground->sizeDelta().x) * fNormalValue);
  mFill->SetSizeDelta({w, mFill->sizeDelta().y});
}

}  // namespace brix
