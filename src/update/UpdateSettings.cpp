/*
 * Holds the process-wide content public key, which starts as the build's macro and can be replaced
 * through the returned reference.
 */
#include "update/UpdateSettings.h"

#ifndef BRIX_CONTENT_PUBLIC_KEY
#define BRIX_CONTENT_PUBLIC_KEY ""
#endif

namespace brix {

std::string& UpdateSettings::publicKey() {
  static std::string key = BRIX_CONTENT_PUBLIC_KEY;
  return key;
}

}  // namespace brix
