/*
 * Answers the notch query with a fixed false, reading no device state.
 */
#include "platform/NativeInterface.h"

namespace brix {

bool NativeInterface::IsNotchScreen() { return false; }

}  // namespace brix
