// The script host's own types as scripts see them, each as a global of its own name.
#include "script/LuaExports.h"

#include <lua.hpp>

#include "core/RunInMainThread.h"
#include "engine/Camera.h"
#include "engine/ui/LayoutRect.h"
#include "luabind/ExportClass.h"
#include "script/BrixLuaEngine.h"
#include "script/ComponentType.h"
#include "script/LuaInterface.h"
#include "script/SceneObjectLuaBridge.h"
#include "script/TypeTextComponent.h"
#include "script/TypeTextComponentUtility.h"

namespace brix {
namespace {

using engine::Component;
using engine::SceneObject;
using luab::ExportClass;

// ToInt takes any value: an enumeration value (an integer in Lua) gives its number, all else 0.
int ToInt(lua_State* L) {
  // lua_isinteger looks at the stored type and converts nothing: 11 gives 11, while 11.0, the
  // string "11", nil and a missing argument all give 0.
  lua_pushinteger(L, lua_isinteger(L, 1) ? lua_tointeger(L, 1) : 0);
  return 1;
}

// Lookups that start from an object exist in C++ once for a scene object and once for a component.
// Each static_cast picks one of the two, and luab::Overload puts both under a single Lua name. The
// two are separate functions and need not behave alike: GetComponentInParent promises to include
// inactive objects only when it starts from a scene object. Kind ids arrive as plain int, the
// numbers ComponentType holds.
void RegisterLuaInterface(luab::State& s) {
  using LI = LuaInterface;
  using SO = SceneObject*;
  using C = Component*;
  // The names and argument orders given here are what scripts call, so changing one breaks scripts
  // even when the C++ still builds. The language functions wrapped in lambdas cast between
  // engine::LanguageId and int, so that scripts handle the language as a number; the unary + turns
  // such a lambda into a plain function pointer.
  ExportClass<LuaInterface>(s, "LuaInterface", "Host functions for scripts.")
      .Static("IsiOS", &LI::IsiOS, "False: this is an Android build.")
      .Static("IsAndroid", &LI::IsAndroid, "True: this is an Android build.")
      .Static("GetComponent",
              luab::Overload(static_cast<C (*)(SO, int)>(&LI::GetComponent),
                             static_cast<C (*)(C, int)>(&LI::GetComponent)),
              "The first component of a kind id on the object, or nil: GetComponent(obj, kind).")
      .Static("AddComponent", &LI::AddComponent, "Adds a component of a kind id: AddComponent(obj, kind).")
      .Static("GetComponentInParent",
              luab::Overload(static_cast<C (*)(SO, int)>(&LI::GetComponentInParent),
                             static_cast<C (*)(C, int)>(&LI::GetComponentInParent)),
              "On the object or its ancestors (from a scene object inactive ones too): "
              "GetComponentInParent(obj, kind).")
      .Static("GetComponentInChildren",
              luab::Overload(static_cast<C (*)(SO, int)>(&LI::GetComponentInChildren),
                             static_cast<C (*)(C, int)>(&LI::GetComponentInChildren)),
              "On the object or its descendants, inactive ones too: GetComponentInChildren(obj, kind).")
      .Static("GetComponentsInChildren",
              luab::Overload(
                  static_cast<std::optional<std::vector<C>> (*)(SO, int)>(&LI::GetComponentsInChildren),
                  static_cast<std::optional<std::vector<C>> (*)(C, int)>(&LI::GetComponentsInChildren)),
              "Every component of a kind id on the object and its descendants: GetComponentsInChildren(obj, "
              "kind).")
      .Static("FindObjectsOfType", &LI::FindObjectsOfType,
              "Every component of a kind id in the loaded scenes: FindObjectsOfType(kind).")
      .Static("SetOffset", &LI::SetOffset, "SetOffset(rect, left, right, top, bottom).")
      .Static("ScreenPointToLocalPointInRectangle", &LI::ScreenPointToLocalPointInRectangle,
              "A screen point in the rectangle's local space (camera nil: screen overlay): "
              "ScreenPointToLocalPointInRectangle(rect, screenPoint, camera).")
      .Static("DoMove", &LI::DoMove,
              "Moves the rectangle's world position to a target over seconds: DoMove(rect, target, seconds).")
      .Static("IsNull", &LI::IsNull, "True for nil and destroyed objects: IsNull(value).")
      .Static("IsNotNull", &LI::IsNotNull, "The opposite of IsNull: IsNotNull(value).")
      .Static("Trim", &LI::Trim, "White space removed at both ends: Trim(text).")
      .Static("Replace", &LI::Replace,
              "Every occurrence replaced; nil for nil or \"\": Replace(text, old, new).")
      .Static("GetMD5WithString", &LI::GetMD5WithString,
              "MD5 of the text, 32 lower-case hex digits: GetMD5WithString(text).")
      .Static("SaveString", &LI::SaveString, "Saves a string under a key: SaveString(key, value).")
      .Static("LoadString", &LI::LoadString, "The string under a key, or nil: LoadString(key).")
      .Static("RemoveString", &LI::RemoveString, "Removes a key: RemoveString(key).")
      .Static("GetReq", &LI::GetReq,
              "GET of JSON; callback(text) gets the response text or nil: GetReq(url, callback).")
      .Static("PostReq", &LI::PostReq,
              "POST of JSON; callback(text) gets the response text or nil: PostReq(url, jsonStr, callback).")
      .Static("PutReq", &LI::PutReq,
              "PUT of JSON; callback(text) gets the response text or nil: PutReq(url, jsonStr, callback).")
      .Static("DeleteFile", &LI::DeleteFile, "Deletes a file if it exists: DeleteFile(path).")
      .Static("MoveFile", &LI::MoveFile, "Moves or renames a file: MoveFile(srcPath, destPath).")
      .Static("WriteTextToPath", &LI::WriteTextToPath, "Replaces a file's text: WriteTextToPath(path, text).")
      .Static("ReadTextFromPath", &LI::ReadTextFromPath, "A file's whole text: ReadTextFromPath(path).")
      .Static("OpenURL", &LI::OpenURL, "Asks the system to open an address: OpenURL(url).")
      .Static("GetAndroidSha1", &LI::GetAndroidSha1, "The app's signing SHA-1.")
      .Static("IsAllowAppTracking", &LI::IsAllowAppTracking, "Whether tracking for ads is allowed.")
      .Static(
          "GetSystemLanguage", +[] { return static_cast<int>(LI::GetSystemLanguage()); },
          "The current language id.")
      .Static("GetNumSystemLanguage", &LI::GetNumSystemLanguage, "The current language id.")
      .Static(
          "SetSystemLanguage", +[](int id) { LI::SetSystemLanguage(static_cast<engine::LanguageId>(id)); },
          "Changes the current language: SetSystemLanguage(language).")
      .Static("SetNumSystemLanguage", &LI::SetNumSystemLanguage,
              "Changes the current language: SetNumSystemLanguage(language).");
  // ToInt reads the Lua stack itself because it takes a value of whatever type, which a typed C++
  // parameter could not express. It is therefore added as a raw function under its dotted name,
  // after the class it belongs to, with its signature text written by hand.
  luab::detail::AddRawFunction(s.L(), "LuaInterface.ToInt", &luab::detail::Trampoline<&ToInt>,
                               "(any): integer",
                               "An enumeration value's number; 0 for anything else: ToInt(value).");
}

// ComponentTypeNames() brings the kind registrations and the duplicate check with it, so an id or
// name declared twice surfaces here as a std::logic_error while the enumeration is being exported.
// The list is built once and serves later environments too. It includes the reserved ids: scripts
// can read ComponentType.TextTyper as 31, but a lookup by it finds no component.
void RegisterComponentType(luab::State& s) {
  luab::Enum<ComponentType>(s, "ComponentType", ComponentTypeNames(), "Component kind ids.");
}

void RegisterLuaEngine(luab::State& s) {
  // Closing an environment from inside one of its own calls would pull the stack from under the
  // caller, so the script's requests wait for the main-thread dispatcher.
  RunInMainThread::Inst();
  // Inst is handed over as a getter, not as a value, because the running host changes: Release
  // clears it and StartLuaEngine sets it again. IsNull answers from the same reference, so it is
  // true exactly when Inst is nil.
  ExportClass<BrixLuaEngine>(s, "BrixLuaEngine", "The script host.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixLuaEngine::Inst(); }, "The running host, or nil.")
      .Static("IsNull", &BrixLuaEngine::IsNull, "No running host.")
      .Method("GetLuaMemory", &BrixLuaEngine::GetLuaMemory, "The memory read-out.")
      .Method(
          "Restart",
          +[](BrixLuaEngine& e) {
            // The task holds a Ref instead of the raw address because the host's scene object may
            // be destroyed before the dispatcher gets to it. The Ref then yields null and the
            // request lapses. Otherwise Restart closes this environment and runs "Main" in a new
            // one, so script state kept in globals does not survive. Requests are not merged: two
            // calls queue two restarts.
            RunInMainThread::Run([host = engine::Ref<BrixLuaEngine>(&e)] {
              if (auto* h = host.get()) h->Restart();
            });
          },
          "Starts the scripts again in a new environment, after the current call.");
}

// Mind the argument order: GetComponentFromChildObj takes the kind id first and the widget name
// second, whereas the LuaInterface lookups take the object first and the kind id last.
void RegisterBridge(luab::State& s) {
  // Component classes name engine::Behaviour as their base; LuaInterface and
  // TypeTextComponentUtility name none, as they export static functions only.
  ExportClass<SceneObjectLuaBridge>(s, "SceneObjectLuaBridge", "A screen's widgets by name.")
      .Base<engine::Behaviour>()
      .Property("Links", &SceneObjectLuaBridge::Links, "The declared widgets.")
      .Method("InitWidgets", &SceneObjectLuaBridge::InitWidgets, "Adds links not known yet.")
      .Method("GetComponentFromChildObj", &SceneObjectLuaBridge::GetComponentFromChildObj,
              "A component of a kind id on a named widget, or nil: GetComponentFromChildObj(kind, name).")
      .Method("GetSceneObjectFromChildObj", &SceneObjectLuaBridge::GetSceneObjectFromChildObj,
              "The named widget, or nil: GetSceneObjectFromChildObj(name).")
      .Method("GetComponentFromSelf", &SceneObjectLuaBridge::GetComponentFromSelf,
              "A component of a kind id on the bridge's object, or nil: GetComponentFromSelf(kind).")
      .Method("Delete", &SceneObjectLuaBridge::Delete, "Destroys the bridge's object.")
      .Method("DeleteDelay", &SceneObjectLuaBridge::DeleteDelay,
              "Destroys the bridge's object after seconds: DeleteDelay(seconds).");
}

void RegisterTypeText(luab::State& s) {
  // This function is reached twice for one state, through its own entry in the registrar table and
  // through RegisterTypeTextUtility. The second arrival finds the class and leaves, so the order
  // of the two does not matter. The test is made per Lua state, so a new environment registers the
  // class afresh.
  if (luab::detail::FindClass<TypeTextComponent>(s.L())) return;
  // SetText accepts one argument or three: the text alone, or the text with a speed and a
  // completion callback. No form with two is registered, so a script that sets the speed passes
  // the callback position as well. The lambdas choose between the C++ overloads, and the callback
  // is moved into the component.
  ExportClass<TypeTextComponent>(s, "TypeTextComponent", "A typewriter on a text label.")
      .Base<engine::Behaviour>()
      .Property("speed", &TypeTextComponent::speed, "Default characters per second.")
      .Property("fullText", &TypeTextComponent::fullText, "The text being typed.")
      .Method("SetText",
              luab::Overload(
                  +[](TypeTextComponent& t, const std::string& text) { t.SetText(text); },
                  +[](TypeTextComponent& t, const std::string& text, float speed,
                      std::function<void()> done) { t.SetText(text, speed, std::move(done)); }),
              "Types a text: SetText(text[, charsPerSecond, onComplete]).")
      .Method("Skip", &TypeTextComponent::Skip, "Shows the whole text now.")
      .Method("CanSkip", &TypeTextComponent::CanSkip, "Whether typing is under way.");
}

void RegisterTypeTextUtility(luab::State& s) {
  // Makes sure the component class is known to this state before the helpers that work with it are
  // exported, whichever of the two entries is run first.
  RegisterTypeText(s);
  ExportClass<TypeTextComponentUtility>(s, "TypeTextComponentUtility", "Typewriter helpers for text labels.")
      .Static("TypeText", &TypeTextComponentUtility::TypeText,
              "TypeText(label, text, charsPerSecond, onComplete).")
      .Static("SkipTypeText", &TypeTextComponentUtility::SkipTypeText,
              "Skips; false when nothing was typing: SkipTypeText(label).")
      .Static("IsTyping", &TypeTextComponentUtility::IsTyping,
              "Whether the label is being typed: IsTyping(label).");
}

}  // namespace

// Stores function pointers only; nothing is exported until a registrar is called with a state,
// which lets the same table serve each environment that is started. Every key equals the global
// name its function exports, so rename both together. A new script type needs a Register function
// above and a line here.
void AddScriptLuaExports(luab::Registrars& out) {
  out["LuaInterface"] = &RegisterLuaInterface;
  out["ComponentType"] = &RegisterComponentType;
  out["BrixLuaEngine"] = &RegisterLuaEngine;
  out["SceneObjectLuaBridge"] = &RegisterBridge;
  out["TypeTextComponent"] = &RegisterTypeText;
  out["TypeTextComponentUtility"] = &RegisterTypeTextUtility;
}

}  // namespace brix
