/*
 * Empties the shell's caches around a test app, since they are shared by the whole process and
 * would carry one test's content into the next.
 */
#include "ConfigTestSupport.h"
#include "config/CurrentLanguage.h"
#include "engine/Files.h"
#include "engine/assets/Resources.h"
#include "engine/bundle/Bundle.h"
#include "resources/BrixResMgr.h"

namespace configtest {

namespace {
void Forget() {
  engine::Resources::Clear();
  brix::CurrentLanguage::Forget();
}
}  // namespace

ConfigApp::ConfigApp() { Forget(); }

ConfigApp::~ConfigApp() {
  // Runs before the base app is torn down; the manager may be null here.
  if (auto* m = brix::BrixResMgr::GetInstance()) m->ClearAll();
  engine::Bundle::UnloadAllBundles(true);
  Forget();
}

void ConfigApp::WriteResource(const std::string& file, const std::string& text) const {
  engine::WriteFileAtomic(packagePath() + "/Resources/" + file, text);
}

}  // namespace configtest
