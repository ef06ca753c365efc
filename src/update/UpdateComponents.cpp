/*
 * Hands the component registry a callback that registers both update component kinds; the screen
 * lists its fields in its own Register, the manager's field is listed here.
 */
#include "update/UpdateComponents.h"

#include "engine/ComponentRegistry.h"
#include "update/BrixVersionManager.h"
#include "update/BrixVersionManagerUI.h"

namespace brix {

void RegisterUpdateComponents() {
  engine::ComponentRegistry::AddRegistrar([] {
    engine::ComponentRegistry::Register<BrixVersionManager>("BrixVersionManager")
        .Field("FORCE_IGNORE_UPDATE", &BrixVersionManager::FORCE_IGNORE_UPDATE);
    BrixVersionManagerUI::Register();
  });
}

}  // namespace brix
