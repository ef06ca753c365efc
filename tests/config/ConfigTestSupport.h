#pragma once
// Shared by the configuration tests: a log recorder and the test app with the shell's caches
// emptied before and after.
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/TestApp.h"
#include "support/LogLines.h"

namespace configtest {

using testsupport::LogLines;

// A test app whose built-in resources, loaded bundles and cached language start and end empty.
class ConfigApp : public engine::TestApp {
 public:
  ConfigApp();
  ~ConfigApp() override;
  // Writes a built-in resource file under the package's Resources folder.
  void WriteResource(const std::string& file, const std::string& text) const;
};

}  // namespace configtest
