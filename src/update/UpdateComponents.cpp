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
    engine::ComponentRegistry::Document(
        "BrixVersionManager", "Brings the content in the data folder up to date before the game starts.",
        {{"FORCE_IGNORE_UPDATE",
          "Leaves out the content server (the remote steps run only when the scene sets it to false)."}});
    engine::ComponentRegistry::Document(
        "BrixVersionManagerUI",
        "The update screen: state text, progress bar and message box of the content update.",
        {{"mSlider", "The progress bar."},
         {"mStateText", "The label showing the state."},
         {"mMessageBox", "The message box, shown for questions and errors."},
         {"msgAutoLanguageKey", "The message box's text label."},
         {"btnAutoLanguageKey", "The message box's button label."},
         {"confirmBtn", "The message box's button."}});
  });
}

}  // namespace brix
