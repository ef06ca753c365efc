// The shell's own types as scripts see them, each as a global of its own name.
#include <lua.hpp>

#include "config/BrixGameConfig.h"
#include "config/BrixUIManager.h"
#include "core/AppConfig.h"
#include "core/BrixChain.h"
#include "core/BrixEventManager.h"
#include "core/BrixUtils.h"
#include "core/RunInMainThread.h"
#include "engine/assets/Asset.h"
#include "engine/render/Camera.h"
#include "engine/ui/LayoutRect.h"
#include "filter/BadWordsDetection.h"
#include "platform/BrixAD.h"
#include "resources/BrixResMgr.h"
#include "save/BrixLocalSave.h"
#include "script/BrixLuaEngine.h"
#include "script/ComponentType.h"
#include "script/LuaInterface.h"
#include "script/SceneObjectLuaBridge.h"
#include "script/ScriptExportClass.h"
#include "script/TypeTextComponent.h"
#include "script/TypeTextComponentUtility.h"

namespace brix {
namespace {

using engine::Component;
using engine::SceneObject;

// Method, Static and the property calls drop a member that LuaGenConfig blacklists, without a
// message. The unary plus turns a lambda into a plain function pointer with one definite
// signature, and compiles only when nothing is captured. Lambdas stand where a script cannot give
// what the C++ call needs, such as AssetKind::Any, or where the result has to be converted.
void RegisterResMgr(luab::State& s) {
  ExportClass<BrixResMgr>(s, "BrixResMgr", "Loads assets, object templates and script code by path.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixResMgr::Inst(); }, "The resource manager.")
      .Property("DEBUG_BUNDLE", &BrixResMgr::DEBUG_BUNDLE, "Not read by the shell; for scripts.")
      .Property("IsInited", &BrixResMgr::IsInited, "Between Init and ClearAll.")
      .Method("Instantiate", &BrixResMgr::Instantiate, "A new copy of the object template at a path.")
      .Method(
          "LoadAsset",
          +[](BrixResMgr& m, const std::string& path) { return m.LoadAsset(path, engine::AssetKind::Any); },
          "The asset at a path, or nil.")
      .Method(
          "LoadAssetAsync",
          +[](BrixResMgr& m, const std::string& path, std::function<void(engine::Asset*)> cb) {
            // The script's callback is moved into the closure, so it lives as long as the pending
            // request does, even after the Lua call that started the load has returned.
            m.agent().LoadAssetAsync(path, engine::AssetKind::Any,
                                     [cb = std::move(cb)](engine::Ref<engine::Asset> a) {
                                       // Calling an empty std::function throws
                                       // std::bad_function_call, hence the test.
                                       if (cb) cb(a.get());
                                     });
          },
          "Calls back once with the asset at a path, or with nil.")
      .Method(
          "LoadLuaCode",
          +[](BrixResMgr& m, const std::string& path) -> std::optional<std::string> {
            auto code = m.LoadLuaCode(path);
            // No value becomes nil, while a chunk of length zero becomes an empty string, so
            // scripts can tell the two apart. The copy goes from begin to end and needs no
            // terminator, so zero bytes inside a chunk are kept.
            if (!code) return std::nullopt;
            return std::string(code->begin(), code->end());
          },
          "The text of the script chunk LuaScripts/<path>, or nil.");
}

// Because Inst returns AppConfig by value, assigning a field on the result changes that copy and
// not the app's record. ASSETS_VERSION and FORCE_UPDATE are static, so they are not part of the
// copy.
void RegisterAppConfig(luab::State& s) {
  // Scripts get a copy of the record: reading AppConfig.Inst again sees the current values.
  ExportClass<AppConfig>(s, "AppConfig", "The app configuration compiled into the app.")
      .StaticProperty(
          "Inst",
          +[]() -> std::optional<AppConfig> {
            AppConfig* c = AppConfig::Inst();
            // A null pointer becomes nil here, so a script has to test AppConfig.Inst before it
            // reads a field: indexing nil is a Lua error.
            return c ? std::optional<AppConfig>(*c) : std::nullopt;
          },
          "The configuration, or nil when the platform has none.")
      .StaticProperty("ASSETS_VERSION", &AppConfig::ASSETS_VERSION,
                      "The content version the game started with.")
      .StaticProperty("FORCE_UPDATE", &AppConfig::FORCE_UPDATE, "The server asks for a new install.")
      .Property("BundleName", &AppConfig::BundleName, "Bundle name, or nil.")
      .Property("ChannelName", &AppConfig::ChannelName, "Channel, or nil.")
      .Property("ProductName", &AppConfig::ProductName, "Product name, or nil.")
      .Property("CustomKey", &AppConfig::CustomKey, "Custom key, or nil.")
      .Property("Lang", &AppConfig::Lang, "Language code, or nil.")
      .Property("VERSION", &AppConfig::VERSION, "App version, or nil.")
      .Property("GameIdentifier", &AppConfig::GameIdentifier, "Game identifier, or nil.")
      .Property("NativePrivacy", &AppConfig::NativePrivacy, "Native privacy dialog.")
      .Property("NameAuthentication", &AppConfig::NameAuthentication, "Real-name authentication.")
      .Property("ResRemoteUrl", &AppConfig::ResRemoteUrl, "Default content server, or nil.")
      .Property("Region", &AppConfig::Region, "Region, or nil.")
      .Method("IsChinese", &AppConfig::IsChinese, "Lang is \"zh\".")
      .Method("IsDevelopmentChannel", &AppConfig::IsDevelopmentChannel, "A development channel.")
      .Method("GetMajorVersion", &AppConfig::GetMajorVersion, "The first part of VERSION.")
      .Method("GetMinorVersion", &AppConfig::GetMinorVersion, "The second part of VERSION.");
}

void RegisterEventParam(luab::State& s) {
  // Reached from its own table entry and also from RegisterIntEventParam and RegisterEventManager,
  // in whatever order the configured lists give. The first call registers the class and later ones
  // return here. InstallScriptExports cannot prevent the repeat, since its set holds only the
  // names it handled itself.
  if (luab::detail::FindClass<BrixEventParam>(s.L())) return;
  ExportClass<BrixEventParam>(s, "BrixEventParam", "Base of event parameter records.");
}

void RegisterIntEventParam(luab::State& s) {
  // The base goes first because Base<BrixEventParam>() below refers to it.
  RegisterEventParam(s);
  // BrixIntEventParam.new(5) gives a record whose value is 5. The factory returns a shared_ptr,
  // the holder that SendEvent and SendEventNow take, so a record is not freed while either the
  // script or the event manager still holds it.
  ExportClass<BrixIntEventParam>(s, "BrixIntEventParam", "An event parameter holding one int.")
      .Base<BrixEventParam>()
      .Static(
          "new", +[](int v) { return std::make_shared<BrixIntEventParam>(v); }, "A record holding v.")
      .Property("value", &BrixIntEventParam::value, "The value.");
}

void RegisterEventManager(luab::State& s) {
  // The two-argument forms below take a BrixEventParam, so that class must be known even when the
  // lists name only the manager. Each Overload pairs a form with the id alone and one with id and
  // record, because the C++ calls differ in the same way.
  RegisterEventParam(s);
  ExportClass<BrixEventManager>(s, "BrixEventManager", "The per-frame event queue.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixEventManager::Inst(); }, "The event manager.")
      .Method("SendEvent",
              luab::Overload(
                  +[](BrixEventManager& m, int id) { m.SendEvent(id); },
                  +[](BrixEventManager& m, int id, std::shared_ptr<BrixEventParam> p) {
                    m.SendEvent(id, std::move(p));
                  }),
              "Queues an event for the next dispatch.")
      .Method("SendEventNow",
              luab::Overload(
                  +[](BrixEventManager& m, int id) { m.SendEventNow(id); },
                  +[](BrixEventManager& m, int id, std::shared_ptr<BrixEventParam> p) {
                    m.SendEventNow(id, std::move(p));
                  }),
              "Delivers an event now.");
}

void RegisterChainExecutor(luab::State& s) {
  // If the lists name BrixChain first, RegisterChain registers this class and the later direct
  // call returns here. In the opposite order the direct call registers it and the one from
  // RegisterChain returns.
  if (luab::detail::FindClass<BrixChainExecutor>(s.L())) return;
  ExportClass<BrixChainExecutor>(s, "BrixChainExecutor", "A step chain.")
      .Method("Then", &BrixChainExecutor::Then, "Appends a step (func, delay).")
      .Method("Start", &BrixChainExecutor::Start, "Runs the chain.")
      .Method("Stop", &BrixChainExecutor::Stop, "No further step runs.")
      .Method("IsEnd", &BrixChainExecutor::IsEnd, "Whether the chain has ended.");
}

void RegisterChain(luab::State& s) {
  // Execute gives the script a chain that has not started, to be continued with Then and Start.
  // Registering the executor first makes those methods available even when the lists name only
  // BrixChain.
  RegisterChainExecutor(s);
  ExportClass<BrixChain>(s, "BrixChain", "Runs step chains.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixChain::Inst(); }, "The chain host.")
      .Method("Execute", &BrixChain::Execute, "A new chain whose first step is (func, delay); not started.");
}

// Inst is bound as a getter, so each read asks for the manager again. The manager belongs to the
// current scene: a script that keeps it in a variable across a scene change still holds the old
// one, while reading BrixUIManager.Inst again gives the new one.
void RegisterUIManager(luab::State& s) {
  ExportClass<BrixUIManager>(s, "BrixUIManager", "Opens screens from templates.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixUIManager::Inst(); }, "The current scene's UI manager.")
      .Method("OpenUI", &BrixUIManager::OpenUI, "A new copy of the screen template at a path.")
      .Method("CloseUI", &BrixUIManager::CloseUI, "Destroys a screen.")
      .Method("RefreshAllTextFont", &BrixUIManager::RefreshAllTextFont, "Gives labels the language's font.");
}

// Methods bound by member pointer show scripts the parameter and result types of BrixGameConfig
// itself, so a changed signature there changes the script API. Names, signatures and doc strings
// also feed the API reference, whose committed copies are rewritten with kApiReferenceCommand.
void RegisterGameConfig(luab::State& s) {
  ExportClass<BrixGameConfig>(s, "BrixGameConfig", "Texts and fonts by key and language.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixGameConfig::Inst(); }, "The game config service.")
      .Method("GetGameLanguageText", &BrixGameConfig::GetGameLanguageText, "The text of a key in a language.")
      .Method("GetGameCurrentLanguageText", &BrixGameConfig::GetGameCurrentLanguageText,
              "The text of a key in the current language.")
      .Method("GetGameLanguageFontAddress", &BrixGameConfig::GetGameLanguageFontAddress,
              "A language's font path.")
      .Method("GetGameCurrentLanguageFontAddress", &BrixGameConfig::GetGameCurrentLanguageFontAddress,
              "The current language's font path.")
      .Method("GetFallbackLanguage", &BrixGameConfig::GetFallbackLanguage, "The fallback language id.");
}

// The two lambdas fix a form that takes exactly one text. A function pointer carries no default
// arguments, so binding the functions directly would expose their full parameter lists.
void RegisterBadWords(luab::State& s) {
  ExportClass<BadWordsDetection>(s, "BadWordsDetection", "Finds and masks forbidden words.")
      .Static("Init", &BadWordsDetection::Init, "Adds words to the tables.")
      .Static(
          "IsExistBadWords", +[](const std::string& t) { return BadWordsDetection::IsExistBadWords(t); },
          "Whether the text holds a forbidden word.")
      .Static(
          "Filter", +[](const std::string& t) { return BadWordsDetection::Filter(t); },
          "The text with every forbidden word masked by '*'.");
}

// Static entries are called with a dot, as in BrixUtils.IsAndroid(). Method entries take the
// object first and are called with a colon, as in BrixUIManager.Inst:CloseUI(screen). Moving an
// entry from one kind to the other breaks the scripts that call it.
void RegisterUtils(luab::State& s) {
  ExportClass<BrixUtils>(s, "BrixUtils", "Platform tests, time stamps and helpers.")
      .Static("IsiOS", &BrixUtils::IsiOS, "Runs on iOS.")
      .Static("IsAndroid", &BrixUtils::IsAndroid, "Runs on Android.")
      .Static("IsEditor", &BrixUtils::IsEditor, "Runs in the editor.")
      .Static("IsChineseRegion", &BrixUtils::IsChineseRegion, "The configured region is China.")
      .Static("GetNowTimestamp", &BrixUtils::GetNowTimestamp, "Seconds since the shell's epoch.")
      .Static("GetNowTimestamp13", &BrixUtils::GetNowTimestamp13, "Milliseconds since the shell's epoch.")
      .Static("GetAndroidSha1", &BrixUtils::GetAndroidSha1, "The app's signing SHA-1.")
      .Static("LoadScene", &BrixUtils::LoadScene, "Replaces the scene at the end of the frame.")
      .Static("SaveStrDataToLocal", &BrixUtils::SaveStrDataToLocal, "Stores a text preference.")
      .Static("LoadStrDataFromLocal", &BrixUtils::LoadStrDataFromLocal, "A text preference.")
      .Static(
          "GetContentLength", +[](const std::string& t) { return BrixUtils::GetContentLength(t); },
          "The display length of a text.")
      .Static("Keep2Decimal", &BrixUtils::Keep2Decimal, "The value with two decimals.")
      .Static("GetMD5HashFromFile", &BrixUtils::GetMD5HashFromFile, "The MD5 of a file.");
}

void RegisterLocalSave(luab::State& s) {
  using S = BrixLocalSave;
  // Save and Load are templates in C++, and a Lua call cannot name a template argument. Save
  // therefore picks its form by the value's type, while loading has only the key to go by and
  // needs one function per type. Integers are stored as int32_t, so 2147483647 is the largest that
  // form holds. Loading into std::optional lets an absent key read as nil and not as 0, false or
  // an empty string.
  ExportClass<BrixLocalSave>(s, "BrixLocalSave", "The encrypted local save store.")
      .Static("Init", &S::Init, "Sets the password and data file: Init(encrypt, key, dataFile).")
      .Static("PATH", &S::PATH, "The default save file's path.")
      .Static("Save",
              luab::Overload(
                  +[](const std::string& k, bool v) { S::Save<bool>(k, v); },
                  +[](const std::string& k, int v) { S::Save<int32_t>(k, v); },
                  +[](const std::string& k, double v) { S::Save<double>(k, v); },
                  +[](const std::string& k, const std::string& v) { S::Save<std::string>(k, v); }),
              "Saves a bool, integer, number or string under a key.")
      .Static(
          "LoadString", +[](const std::string& k) { return S::Load<std::optional<std::string>>(k); },
          "The string under a key, or nil.")
      .Static(
          "LoadInt", +[](const std::string& k) { return S::Load<std::optional<int32_t>>(k); },
          "The integer under a key, or nil.")
      .Static(
          "LoadDouble", +[](const std::string& k) { return S::Load<std::optional<double>>(k); },
          "The number under a key, or nil.")
      .Static(
          "LoadBool", +[](const std::string& k) { return S::Load<std::optional<bool>>(k); },
          "The bool under a key, or nil.")
      .Static("HasKey", &S::HasKey, "Whether the key is saved.")
      .Static("Remove", &S::Remove, "Removes a key.")
      .Static("DeleteData", &S::DeleteData, "Deletes the default save file.")
      .Static("LoadRawString", &S::LoadRawString, "The whole file as text.")
      .Static("SaveRawString", &S::SaveRawString, "Replaces the whole file with a text.");
}

// A script calls Init with the configuration, then LoadRewardAd, and ShowRewardAd once
// IsRewardAdReady is true. StateCallback is a property of the service and not an argument of these
// calls, so it has to be assigned before loading for the script to hear of the first states.
void RegisterAD(luab::State& s) {
  ExportClass<BrixAD>(s, "BrixAD", "Rewarded ads.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixAD::Inst(); }, "The ad service.")
      .Method("Init", &BrixAD::Init, "Reads the ad configuration JSON.")
      .Method("IsInited", &BrixAD::IsInited, "Whether Init succeeded.")
      .Method("LoadRewardAd", &BrixAD::LoadRewardAd, "Loads a rewarded ad.")
      .Method("IsRewardAdReady", &BrixAD::IsRewardAdReady, "Whether one is ready.")
      .Method("ShowRewardAd", &BrixAD::ShowRewardAd, "Shows it.")
      .Property("StateCallback", &BrixAD::StateCallback, "Called with each ad state.");
}

// ToInt takes any value: an enumeration value (an integer in Lua) gives its number, all else 0.
int ToInt(lua_State* L) {
  // lua_isinteger looks at how the value is stored and converts nothing: 7 gives 7, but 7.0, the
  // string "7", nil and a missing argument give 0.
  lua_pushinteger(L, lua_isinteger(L, 1) ? lua_tointeger(L, 1) : 0);
  return 1;
}

void RegisterLuaInterface(luab::State& s) {
  using LI = LuaInterface;
  using SO = SceneObject*;
  using C = Component*;
  // The C++ lookups are overloaded, so each static_cast picks one form by its exact type: SO takes
  // a scene object, C a component. Both forms go into one Lua function, which lets a script pass
  // either. The int is a kind id from ComponentType. The wrapped language functions convert
  // between engine::LanguageId and int, so scripts handle plain numbers.
  ExportClass<LuaInterface>(s, "LuaInterface", "Host functions for scripts.")
      .Static("IsiOS", &LI::IsiOS, "False: this is an Android build.")
      .Static("IsAndroid", &LI::IsAndroid, "True: this is an Android build.")
      .Static("GetComponent",
              luab::Overload(static_cast<C (*)(SO, int)>(&LI::GetComponent),
                             static_cast<C (*)(C, int)>(&LI::GetComponent)),
              "The first component of a kind id on the object, or nil.")
      .Static("AddComponent", &LI::AddComponent, "Adds a component of a kind id.")
      .Static("GetComponentInParent",
              luab::Overload(static_cast<C (*)(SO, int)>(&LI::GetComponentInParent),
                             static_cast<C (*)(C, int)>(&LI::GetComponentInParent)),
              "On the object or its ancestors (from a scene object inactive ones too).")
      .Static("GetComponentInChildren",
              luab::Overload(static_cast<C (*)(SO, int)>(&LI::GetComponentInChildren),
                             static_cast<C (*)(C, int)>(&LI::GetComponentInChildren)),
              "On the object or its descendants, inactive ones too.")
      .Static("GetComponentsInChildren",
              luab::Overload(
                  static_cast<std::optional<std::vector<C>> (*)(SO, int)>(&LI::GetComponentsInChildren),
                  static_cast<std::optional<std::vector<C>> (*)(C, int)>(&LI::GetComponentsInChildren)),
              "Every component of a kind id on the object and its descendants.")
      .Static("FindObjectsOfType", &LI::FindObjectsOfType,
              "Every component of a kind id in the loaded scenes.")
      .Static("SetOffset", &LI::SetOffset, "SetOffset(rect, left, right, top, bottom).")
      .Static("ScreenPointToLocalPointInRectangle", &LI::ScreenPointToLocalPointInRectangle,
              "A screen point in the rectangle's local space (camera nil: screen overlay).")
      .Static("DoMove", &LI::DoMove, "Moves the rectangle's world position to a target over seconds.")
      .Static("IsNull", &LI::IsNull, "True for nil and destroyed objects.")
      .Static("IsNotNull", &LI::IsNotNull, "The opposite of IsNull.")
      .Static("Trim", &LI::Trim, "White space removed at both ends.")
      .Static("Replace", &LI::Replace, "Every occurrence replaced; nil for nil or \"\".")
      .Static("GetMD5WithString", &LI::GetMD5WithString, "MD5 of the text, 32 lower-case hex digits.")
      .Static("SaveString", &LI::SaveString, "Saves a string under a key.")
      .Static("LoadString", &LI::LoadString, "The string under a key, or nil.")
      .Static("RemoveString", &LI::RemoveString, "Removes a key.")
      .Static("GetReq", &LI::GetReq, "GET of JSON; the callback gets the text or nil.")
      .Static("PostReq", &LI::PostReq, "POST of JSON; the callback gets the text or nil.")
      .Static("PutReq", &LI::PutReq, "PUT of JSON; the callback gets the text or nil.")
      .Static("DeleteFile", &LI::DeleteFile, "Deletes a file if it exists.")
      .Static("MoveFile", &LI::MoveFile, "Moves or renames a file.")
      .Static("WriteTextToPath", &LI::WriteTextToPath, "Replaces a file's text.")
      .Static("ReadTextFromPath", &LI::ReadTextFromPath, "A file's whole text.")
      .Static("OpenURL", &LI::OpenURL, "Asks the system to open an address.")
      .Static("GetAndroidSha1", &LI::GetAndroidSha1, "The app's signing SHA-1.")
      .Static("IsAllowAppTracking", &LI::IsAllowAppTracking, "Whether tracking for ads is allowed.")
      .Static(
          "GetSystemLanguage", +[] { return static_cast<int>(LI::GetSystemLanguage()); },
          "The current language id.")
      .Static("GetNumSystemLanguage", &LI::GetNumSystemLanguage, "The current language id.")
      .Static(
          "SetSystemLanguage", +[](int id) { LI::SetSystemLanguage(static_cast<engine::LanguageId>(id)); },
          "Changes the current language.")
      .Static("SetNumSystemLanguage", &LI::SetNumSystemLanguage, "Changes the current language.");
  // ToInt reads the Lua stack itself in order to accept a value of any type, so there is no typed
  // C++ signature to derive the reference text from, and "(any): integer" is written by hand. It
  // is added outside the ExportClass chain and so does not pass that builder's own blacklist test.
  luab::detail::AddRawFunction(s.L(), "LuaInterface.ToInt", &luab::detail::Trampoline<&ToInt>,
                               "(any): integer", "An enumeration value's number; 0 for anything else.");
}

void RegisterComponentType(luab::State& s) {
  // The values are integers in Lua and serve as the kind ids that LuaInterface.GetComponent and
  // the lookups of SceneObjectLuaBridge take. Names come from kComponentTypeNames, so a new kind
  // has to be entered there for scripts to name it.
  luab::Enum<ComponentType>(s, "ComponentType", kComponentTypeNames, "Component kind ids.");
}

void RegisterLuaEngine(luab::State& s) {
  // Closing an environment from inside one of its own calls would pull the stack from under the
  // caller, so the script's requests wait for the main-thread dispatcher.
  RunInMainThread::Inst();
  // The dispatcher is asked for above, before the class exists in Lua, so it comes ahead of any
  // Restart a script can request.
  ExportClass<BrixLuaEngine>(s, "BrixLuaEngine", "The script host.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixLuaEngine::Inst(); }, "The running host, or nil.")
      .Static("IsNull", &BrixLuaEngine::IsNull, "No running host.")
      .Method("GetLuaMemory", &BrixLuaEngine::GetLuaMemory, "The memory read-out.")
      .Method(
          "Restart",
          +[](BrixLuaEngine& e) {
            // The request outlives this call, so it holds a Ref and not the raw pointer. If the
            // host is gone when the dispatcher gets to it, get() gives null and the restart is
            // dropped.
            RunInMainThread::Run([host = engine::Ref<BrixLuaEngine>(&e)] {
              if (auto* h = host.get()) h->Restart();
            });
          },
          "Starts the scripts again in a new environment, after the current call.");
}

void RegisterBridge(luab::State& s) {
  // Scene content fills Links through the linkNames and linkWidgets fields of the component
  // registry. The lookups go by those names, and InitWidgets is bound so that a script can have
  // links added later taken in as well.
  ExportClass<SceneObjectLuaBridge>(s, "SceneObjectLuaBridge", "A screen's widgets by name.")
      .Base<engine::Behaviour>()
      .Property("Links", &SceneObjectLuaBridge::Links, "The declared widgets.")
      .Method("InitWidgets", &SceneObjectLuaBridge::InitWidgets, "Adds links not known yet.")
      .Method("GetComponentFromChildObj", &SceneObjectLuaBridge::GetComponentFromChildObj,
              "A component of a kind id on a named widget, or nil.")
      .Method("GetSceneObjectFromChildObj", &SceneObjectLuaBridge::GetSceneObjectFromChildObj,
              "The named widget, or nil.")
      .Method("GetComponentFromSelf", &SceneObjectLuaBridge::GetComponentFromSelf,
              "A component of a kind id on the bridge's object, or nil.")
      .Method("Delete", &SceneObjectLuaBridge::Delete, "Destroys the bridge's object.")
      .Method("DeleteDelay", &SceneObjectLuaBridge::DeleteDelay,
              "Destroys the bridge's object after seconds.");
}

void RegisterTypeText(luab::State& s) {
  // RegisterTypeTextUtility calls this function too, so the class may already be there.
  if (luab::detail::FindClass<TypeTextComponent>(s.L())) return;
  // The label is not offered to scripts: it comes from scene content or from the component's own
  // object. With the three-argument SetText, a speed of 0 or less shows the whole text at once and
  // runs onComplete before SetText returns, so a script must have its state ready before the call.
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
  // The helpers work with the typewriter component, so its class is registered along with them
  // even when the lists name only the utility.
  RegisterTypeText(s);
  ExportClass<TypeTextComponentUtility>(s, "TypeTextComponentUtility", "Typewriter helpers for text labels.")
      .Static("TypeText", &TypeTextComponentUtility::TypeText,
              "TypeText(label, text, charsPerSecond, onComplete).")
      .Static("SkipTypeText", &TypeTextComponentUtility::SkipTypeText,
              "Skips; false when nothing was typing.")
      .Static("IsTyping", &TypeTextComponentUtility::IsTyping, "Whether the label is being typed.");
}

}  // namespace

// InstallScriptExports finds a function by exact name, so each key must equal the name in
// LuaGenConfig's lists, and it is also the name the function registers. A listed type without an
// entry is skipped with a warning, and an entry that no list names is not run from there.
// Assigning through [] replaces an entry of the same name already in the map.
void AddShellRegistrars(std::map<std::string, ScriptRegistrar>& out) {
  out["BrixResMgr"] = &RegisterResMgr;
  out["AppConfig"] = &RegisterAppConfig;
  out["BrixEventParam"] = &RegisterEventParam;
  out["BrixIntEventParam"] = &RegisterIntEventParam;
  out["BrixEventManager"] = &RegisterEventManager;
  out["BrixChain"] = &RegisterChain;
  out["BrixChainExecutor"] = &RegisterChainExecutor;
  out["BrixUIManager"] = &RegisterUIManager;
  out["BrixGameConfig"] = &RegisterGameConfig;
  out["BadWordsDetection"] = &RegisterBadWords;
  out["BrixUtils"] = &RegisterUtils;
  out["BrixLocalSave"] = &RegisterLocalSave;
  out["BrixAD"] = &RegisterAD;
  out["LuaInterface"] = &RegisterLuaInterface;
  out["ComponentType"] = &RegisterComponentType;
  out["BrixLuaEngine"] = &RegisterLuaEngine;
  out["SceneObjectLuaBridge"] = &RegisterBridge;
  out["TypeTextComponent"] = &RegisterTypeText;
  out["TypeTextComponentUtility"] = &RegisterTypeTextUtility;
}

}  // namespace brix
