// The content update's screen as scripts see it, as a global of its own name.
#include "update/LuaExports.h"

#include "engine/App.h"
#include "engine/SceneObject.h"
#include "luabind/ExportClass.h"
#include "update/BrixVersionManagerUI.h"

namespace brix {
namespace {

using luab::ExportClass;

// The screen lives in the start scene; a script finds it there rather than through a kind id.
BrixVersionManagerUI* FindScreen() {
  // Searches anew on each call and keeps no pointer between calls. The active scene comes before
  // the persistent one, and the first screen found wins.
  engine::App& app = engine::App::Current();
  for (engine::Scene* scene : {&app.activeScene(), &app.persistentScene()})
    for (const auto& root : scene->roots())
      if (auto* ui = root->GetComponentInChildren<BrixVersionManagerUI>(true)) return ui;
  // Scripts see this as nil, so they must test the result of Find before using it.
  return nullptr;
}

// The methods are bound directly to the C++ members, so a script call takes the same path as an
// update event and replaces the same btnCallback. The slider itself is not exported; among the
// methods listed, only HideMsgAndUpdate changes the bar.
void RegisterVersionManagerUI(luab::State& s) {
  using UI = BrixVersionManagerUI;
  ExportClass<UI>(s, "BrixVersionManagerUI", "The update screen of the start scene; scripts may drive it.")
      .Base<engine::Behaviour>()
      .Static("Find", &FindScreen, "The update screen in the loaded scenes, inactive ones too, or nil.")
      .Method(
          "OnMsgBoxWithLanKey", &UI::OnMsgBoxWithLanKey,
          "Shows the message box with texts of localized-text keys: OnMsgBoxWithLanKey(msgKey, btnTextKey, "
          "callback).")
      .Method("OnMsgBoxWithText", &UI::OnMsgBoxWithText,
              "Shows the message box with ready texts: OnMsgBoxWithText(msg, btnText, callback).")
      .Method("UpdateState", &UI::UpdateState, "Sets the state line: UpdateState(text).")
      .Method("HideMsgAndUpdate", &UI::HideMsgAndUpdate, "Hides the box and sets the bar to 0.")
      .Method("HideMsg", &UI::HideMsg, "Hides the box.")
      .Method("CloseUI", &UI::CloseUI, "Deactivates the screen's scene object.")
      .Property("mStateText", &UI::mStateText, "The state line's label.")
      .Property("mMessageBox", &UI::mMessageBox, "The message box's scene object.")
      .Property("confirmBtn", &UI::confirmBtn, "The box's button.")
      .Property("btnCallback", &UI::btnCallback, "What the button does for the box now shown, or nil.")
      .StaticProperty(
          "M", +[] { return UI::M; }, "One mebibyte: amounts above it show in M, others in K.");
}

}  // namespace

// Only stores the function under the class's script name; the class is bound when that function is
// later called with a Lua state. An entry already stored under this name would be replaced.
void AddUpdateLuaExports(luab::Registrars& out) { out["BrixVersionManagerUI"] = &RegisterVersionManagerUI; }

}  // namespace brix
