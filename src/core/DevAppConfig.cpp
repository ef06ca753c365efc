/*
 * Fills the inherited configuration fields with fixed development values; the title, custom key
 * and content server come from macros set at build time.
 */
#include "core/DevAppConfig.h"

#include "core/DevAppConfigSettings.h"

namespace brix {

DevAppConfig::DevAppConfig() {
  ProductName = BRIX_DEV_PRODUCT_NAME;
  ChannelName = "Development";
  VERSION = "1.24.05111613";
  CustomKey = BRIX_DEV_CUSTOM_KEY;
  GameIdentifier = "Gullrun";
  Lang = "zh";
  NativePrivacy = false;
  NameAuthentication = false;
  ResRemoteUrl = BRIX_DEV_RES_REMOTE_URL;
  Region = "CN";
}

}  // namespace brix
