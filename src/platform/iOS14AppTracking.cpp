/*
 * Asking for consent does nothing, and the answer stays false.
 */
#include "platform/iOS14AppTracking.h"

namespace brix {

void iOS14AppTracking::ShowAppTracking() {}

bool iOS14AppTracking::IsAllowAppTracking() { return false; }

}  // namespace brix
