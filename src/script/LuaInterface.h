#pragma once
// Host functions that scripts call through the global LuaInterface. All static, main thread only.
// Kind ids are ComponentType ids; an id without a kind makes a lookup give none at once.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/CurrentLanguage.h"
#include "engine/Device.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

namespace engine {
class Camera;
class LayoutRect;
}  // namespace engine

namespace brix {

class LuaInterface {
 public:
  using StringCallback = std::function<void(std::optional<std::string>)>;

  // ---- Build target: constants of this build (an Android build), not device questions ----
  static bool IsiOS() { return false; }
  static bool IsAndroid() { return true; }

  // ---- Components by kind id ----
  // Lookups through a scene object or component that is none or destroyed throw.
  static engine::Component* GetComponent(engine::SceneObject* obj, int type);
  static engine::Component* GetComponent(engine::Component* comp, int type);
  static engine::Component* AddComponent(engine::SceneObject* obj, int type);
  // From a scene object inactive ancestors count; from a component only active ones.
  static engine::Component* GetComponentInParent(engine::SceneObject* obj, int type);
  static engine::Component* GetComponentInParent(engine::Component* comp, int type);
  static engine::Component* GetComponentInChildren(engine::SceneObject* obj, int type);
  static engine::Component* GetComponentInChildren(engine::Component* comp, int type);
  static std::optional<std::vector<engine::Component*>> GetComponentsInChildren(engine::SceneObject* obj,
                                                                                int type);
  static std::optional<std::vector<engine::Component*>> GetComponentsInChildren(engine::Component* comp,
                                                                                int type);
  // Every component of the kind in the loaded scenes, inactive ones included.
  static std::optional<std::vector<engine::Component*>> FindObjectsOfType(int type);

  // ---- Layout ----
  // Lower-left offset (left, bottom), upper-right offset (-right, -top).
  static void SetOffset(engine::LayoutRect* rect, float left, float right, float top, float bottom);
  // `camera` none: UI drawn over the screen.
  static engine::Vector2 ScreenPointToLocalPointInRectangle(engine::LayoutRect* rect,
                                                            engine::Vector2 screenPoint,
                                                            engine::Camera* camera);
  // An eased move of the world position to `target` over `duration` seconds.
  static void DoMove(engine::LayoutRect* rect, engine::Vector3 target, float duration);

  // ---- Values ----
  static bool IsNull(const engine::Object* obj) { return obj == nullptr || obj->IsDestroyed(); }
  static bool IsNotNull(const engine::Object* obj) { return !IsNull(obj); }
  static std::string Trim(const std::string& str);
  // None for none or an empty `rawStr`; an empty `srcStr` is an error.
  static std::optional<std::string> Replace(const std::optional<std::string>& rawStr,
                                            const std::string& srcStr, const std::string& newStr);
  // 32 lower-case hex digits of the MD5 of the UTF-8 bytes.
  static std::string GetMD5WithString(const std::string& input);

  // ---- Saves (BrixLocalSave) and requests (BrixHttpNetClient) ----
  static void SaveString(const std::string& key, const std::string& value);
  static std::optional<std::string> LoadString(const std::string& key);
  static void RemoveString(const std::string& key);
  // The callback gets the response text, or none on failure.
  static void GetReq(const std::string& url, StringCallback callback);
  static void PostReq(const std::string& url, const std::optional<std::string>& jsonStr,
                      StringCallback callback);
  static void PutReq(const std::string& url, const std::optional<std::string>& jsonStr,
                     StringCallback callback);

  // ---- Files: failures throw (to the script as errors), except deleting a missing file ----
  static void DeleteFile(const std::string& path);
  static void MoveFile(const std::string& srcPath, const std::string& destPath);
  static void WriteTextToPath(const std::string& path, const std::string& text);
  static std::string ReadTextFromPath(const std::string& path);

  // ---- Device ----
  static void OpenURL(const std::string& url);
  static std::string GetAndroidSha1();
  static bool IsAllowAppTracking();

  // ---- Current language (CurrentLanguage, config) ----
  // The stored choice (preference "GAME_LANGUAGE") if there is one, else the device's language;
  // read once and cached.
  static engine::LanguageId GetSystemLanguage();
  static int GetNumSystemLanguage();
  // Stores the choice, saves the preferences at once and queues Event_OnLanguageChanged; does
  // nothing (but log) when `language` is already the current one. Any integer is accepted.
  static void SetSystemLanguage(engine::LanguageId language);
  static void SetNumSystemLanguage(int language);
  // Drops the cached language, as a restart does; the next getter reads the store again.
  static void ForgetCachedLanguage();

  static constexpr const char* kLanguagePrefKey = CurrentLanguage::kPrefKey;
};

}  // namespace brix
