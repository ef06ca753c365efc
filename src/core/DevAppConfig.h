#pragma once
// The configuration inside the editor, where no built-in configuration is read: development
// values, with the product title, custom key and content server from DevAppConfigSettings.h.
#include "core/AppConfig.h"

namespace brix {

class DevAppConfig : public AppConfig {
 public:
  DevAppConfig();
};

}  // namespace brix
