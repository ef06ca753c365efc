/*
 * Hands the component registry a registrar that describes the version manager, with one field
 * exposed to scenes under its own name and documented beside it, and then lets the manager's
 * screen register itself in the same step.
 */
#include "update/UpdateComponents.h"

#include "engine/ComponentRegistry.h"
#include "update/BrixVersionManager.h"
#include "update/BrixVersionManagerUI.h"

namespace brix {

void RegisterUpdateComponents() {
  engine::ComponentRegistry::AddRegistrar([] {
    engine::ComponentRegistry::Register<BrixVersionManager>("BrixVersionManager")
        .Field("FORCE_IGNORE_UPDATE", &BrixVersionManager::FORCE_IGNORE_UPDATE)
        .Doc(
            "Brings the content in the data folder up to date before the game starts.",
            {{"FORCE_IGNORE_UPDATE",
              "Leaves out the content server (the remote steps run only when the scene sets it to false)."}});
    BrixVersionManagerUI::Register();
  });
}

}  // namespace brix
