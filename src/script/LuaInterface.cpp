// Host functions for scripts: components by kind id, layout, values, saves, requests, files and
// device questions; the current language is config's CurrentLanguage.
#include "script/LuaInterface.h"

#include <openssl/evp.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "config/CurrentLanguage.h"
#include "core/BrixUtils.h"
#include "engine/App.h"
#include "engine/Files.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/LayoutRect.h"
#include "net/BrixHttpNetClient.h"
#include "platform/iOS14AppTracking.h"
#include "save/BrixLocalSave.h"
#include "script/BrixLuaEngine.h"

namespace brix {
namespace {

// Turns a null pointer into an exception that names the called function, so the callers can go on
// with a reference.
engine::SceneObject& Need(engine::SceneObject* obj, const char* fn) {
  if (!obj)
    throw std::runtime_error(std::string("LuaInterface.") + fn + ": the scene object is nil or destroyed");
  return *obj;
}

// Leads from a component to the scene object it sits on, so the component overloads can use the
// same kind functions as the scene object ones.
engine::SceneObject& Need(engine::Component* comp, const char* fn) {
  if (!comp)
    throw std::runtime_error(std::string("LuaInterface.") + fn + ": the component is nil or destroyed");
  return *comp->sceneObject();
}

template <class T>
T& NeedRect(T* rect, const char* fn) {
  if (!rect)
    throw std::runtime_error(std::string("LuaInterface.") + fn +
                             ": the layout rectangle is nil or destroyed");
  return *rect;
}

// An unknown kind gives nullopt, while a known kind without matches gives an empty vector; callers
// can tell the two apart. The true passed on makes inactive objects count.
std::optional<std::vector<engine::Component*>> AllInChildren(const engine::SceneObject& o, int type) {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(type);
  if (!kind) return std::nullopt;
  std::vector<engine::Component*> out;
  kind->AllInChildren(o, true, out);
  return out;
}

}  // namespace

// The kind is looked up first and Need runs only when there is one, so an unknown id gives null
// even for a null object, and a known id with a null object throws.
engine::Component* LuaInterface::GetComponent(engine::SceneObject* obj, int type) {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(type);
  return kind ? kind->First(Need(obj, "GetComponent")) : nullptr;
}

engine::Component* LuaInterface::GetComponent(engine::Component* comp, int type) {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(type);
  return kind ? kind->First(Need(comp, "GetComponent")) : nullptr;
}

// The checks run in a fixed order: an unknown id returns null, then a null object throws, then a
// kind that cannot be added throws.
engine::Component* LuaInterface::AddComponent(engine::SceneObject* obj, int type) {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(type);
  if (!kind) return nullptr;
  engine::SceneObject& o = Need(obj, "AddComponent");
  // A kind without an add function can be searched for but not created.
  if (!kind->add)
    throw std::runtime_error(std::string("LuaInterface.AddComponent: ") + kind->name +
                             " is a base kind and cannot be added on its own");
  return kind->add(o);
}

// The true lets inactive ancestors count; the component overload passes false, so the same id can
// give different results through the two.
engine::Component* LuaInterface::GetComponentInParent(engine::SceneObject* obj, int type) {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(type);
  return kind ? kind->InParent(Need(obj, "GetComponentInParent"), true) : nullptr;
}

engine::Component* LuaInterface::GetComponentInParent(engine::Component* comp, int type) {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(type);
  return kind ? kind->InParent(Need(comp, "GetComponentInParent"), false) : nullptr;
}

engine::Component* LuaInterface::GetComponentInChildren(engine::SceneObject* obj, int type) {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(type);
  return kind ? kind->InChildren(Need(obj, "GetComponentInChildren"), true) : nullptr;
}

engine::Component* LuaInterface::GetComponentInChildren(engine::Component* comp, int type) {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(type);
  return kind ? kind->InChildren(Need(comp, "GetComponentInChildren"), true) : nullptr;
}

std::optional<std::vector<engine::Component*>> LuaInterface::GetComponentsInChildren(engine::SceneObject* obj,
                                                                                     int type) {
  // AllInChildren checks the kind as well, but its argument Need(...) is evaluated before the
  // call. Without this line an unknown id together with a null object would throw instead of
  // giving none.
  if (!BrixLuaEngine::FindComponentType(type)) return std::nullopt;
  return AllInChildren(Need(obj, "GetComponentsInChildren"), type);
}

std::optional<std::vector<engine::Component*>> LuaInterface::GetComponentsInChildren(engine::Component* comp,
                                                                                     int type) {
  if (!BrixLuaEngine::FindComponentType(type)) return std::nullopt;
  return AllInChildren(Need(comp, "GetComponentsInChildren"), type);
}

// Walks the roots of the persistent scene first, then those of the active scene, and collects into
// one vector, so the results come grouped in that order.
std::optional<std::vector<engine::Component*>> LuaInterface::FindObjectsOfType(int type) {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(type);
  if (!kind) return std::nullopt;
  std::vector<engine::Component*> out;
  engine::App& app = engine::App::Current();
  for (engine::Scene* scene : {&app.persistentScene(), &app.activeScene()})
    for (const auto& root : scene->roots()) kind->AllInChildren(*root, true, out);
  return out;
}

// The arguments are margins, so right and top are negated: left 10, right 20, top 30, bottom 40
// gives the offsets (10, 40) and (-20, -30).
void LuaInterface::SetOffset(engine::LayoutRect* rect, float left, float right, float top, float bottom) {
  auto& r = NeedRect(rect, "SetOffset");
  r.SetOffsetMin({left, bottom});
  r.SetOffsetMax({-right, -top});
}

engine::Vector2 LuaInterface::ScreenPointToLocalPointInRectangle(engine::LayoutRect* rect,
                                                                 engine::Vector2 screenPoint,
                                                                 engine::Camera* camera) {
  // Starts at zero, which is what the script gets if the conversion writes nothing.
  engine::Vector2 local{};
  NeedRect(rect, "ScreenPointToLocalPointInRectangle").ScreenPointToLocalPoint(screenPoint, camera, local);
  return local;
}

void LuaInterface::DoMove(engine::LayoutRect* rect, engine::Vector3 target, float duration) {
  engine::Tweens::MoveWorld(&NeedRect(rect, "DoMove"), target, duration);
}

namespace {
// The Unicode white space: the ASCII controls tab to carriage return, space, next line, no-break
// space, the ogham space mark, the general-punctuation spaces (U+2000 to U+200A, line and
// paragraph separators, narrow no-break and medium mathematical space) and the ideographic space.
bool IsWhiteSpace(char32_t c) {
  // The range that ends at 0x200A leaves out the zero-width space U+200B, so Trim keeps it.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point that starts at `i` and its length in bytes; a byte that does not start a valid
// sequence reads as itself (it is never white space).
std::pair<char32_t, size_t> DecodeAt(const std::string& s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The leading bits of the first byte give the length: 110 means two bytes, 1110 three and 11110
  // four. A continuation byte, or any other pattern, gives 0.
  const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // Also catches a sequence cut off by the end of the string, so the loop below does not read past
  // it.
  if (n == 0 || i + n > s.size()) return {b, 1};
  // The mask keeps the payload bits of the first byte, and each later byte adds six. For E3 80 80,
  // n is 3 and the mask 0x0F, so c goes 0x3, 0xC0, 0x3000, the ideographic space.
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t >> 6) != 2) return {b, 1};
    c = (c << 6) | (t & 0x3F);
  }
  return {c, n};
}
}  // namespace

// Moves begin forward and then end backward over whole code points, so a multi-byte space is
// removed entirely or not at all. For a text of white space alone begin reaches the end, the
// second loop does not run and the result is empty.
std::string LuaInterface::Trim(const std::string& str) {
  size_t begin = 0;
  while (begin < str.size()) {
    auto [c, n] = DecodeAt(str, begin);
    if (!IsWhiteSpace(c)) break;
    begin += n;
  }
  // From the end: step back to the start of each code point (over continuation bytes).
  size_t end = str.size();
  while (end > begin) {
    // Goes back at most three bytes, as a sequence has no more than four, and not beyond begin.
    // For "a" followed by E3 80 80, end is 4 and start goes from 3 to 1; the decoded length 3
    // fits, so end becomes 1.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(str[start]) >> 6) == 2 && end - start < 4) --start;
    auto [c, n] = DecodeAt(str, start);
    // If the decoded length does not reach exactly to end, the last bytes are not one whole
    // character, and trimming stops there.
    if (start + n != end || !IsWhiteSpace(c)) break;
    end = start;
  }
  return str.substr(begin, end - begin);
}

std::optional<std::string> LuaInterface::Replace(const std::optional<std::string>& rawStr,
                                                 const std::string& srcStr, const std::string& newStr) {
  // Tested before srcStr, so an empty or absent text gives none even when srcStr is empty too.
  if (!rawStr || rawStr->empty()) return std::nullopt;
  // An empty pattern is found at every position without moving at forward, so the loop below would
  // not end.
  if (srcStr.empty()) throw std::invalid_argument("LuaInterface.Replace: the text to replace is empty");
  std::string out;
  // The search goes on behind each match in the original text, so inserted text is not searched
  // again. Replacing "aa" by "b" in "aaa" finds one match at 0, sets at to 2 and appends the
  // remaining "a", giving "ba".
  size_t at = 0;
  for (size_t hit; (hit = rawStr->find(srcStr, at)) != std::string::npos; at = hit + srcStr.size())
    out.append(*rawStr, at, hit - at).append(newStr);
  // Copies what follows the last match, or the whole text when there was none.
  out.append(*rawStr, at);
  return out;
}

std::string LuaInterface::GetMD5WithString(const std::string& input) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(input.data(), input.size(), digest, &len, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("LuaInterface.GetMD5WithString: MD5 failed");
  std::string hex;
  // Pads to two digits, so byte 10 becomes "0a" and the 16 digest bytes give 32 characters.
  for (unsigned int i = 0; i < len; ++i) hex += engine::Format("{0:x2}", static_cast<int>(digest[i]));
  return hex;
}

void LuaInterface::SaveString(const std::string& key, const std::string& value) {
  BrixLocalSave::Save<std::string>(key, value);
}

std::optional<std::string> LuaInterface::LoadString(const std::string& key) {
  return BrixLocalSave::Load<std::optional<std::string>>(key);
}

void LuaInterface::RemoveString(const std::string& key) { BrixLocalSave::Remove(key); }

namespace {
BrixHttpNetClient::ResponseCallback Forward(LuaInterface::StringCallback callback) {
  // An empty callback has to stay empty: wrapped in the lambda it would look callable and throw
  // std::bad_function_call once the response arrives.
  if (!callback) return nullptr;
  return [cb = std::move(callback)](const std::optional<std::string>& text) { cb(text); };
}
}  // namespace

void LuaInterface::GetReq(const std::string& url, StringCallback callback) {
  BrixHttpNetClient::Inst()->GetJsonAsync(url, Forward(std::move(callback)));
}

void LuaInterface::PostReq(const std::string& url, const std::optional<std::string>& jsonStr,
                           StringCallback callback) {
  BrixHttpNetClient::Inst()->PostJsonAsync(url, jsonStr, Forward(std::move(callback)));
}

void LuaInterface::PutReq(const std::string& url, const std::optional<std::string>& jsonStr,
                          StringCallback callback) {
  BrixHttpNetClient::Inst()->PutJsonAsync(url, jsonStr, Forward(std::move(callback)));
}

void LuaInterface::DeleteFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a missing path simply not a regular file, so nothing happens; a
  // folder is left alone as well. The remove call has no error_code and throws when the deletion
  // fails.
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path);
}

void LuaInterface::MoveFile(const std::string& srcPath, const std::string& destPath) {
  if (!std::filesystem::is_regular_file(srcPath))
    throw std::runtime_error("LuaInterface.MoveFile: no file at " + srcPath);
  // On POSIX systems rename silently replaces an existing file, so the target is tested first.
  if (std::filesystem::exists(destPath))
    throw std::runtime_error("LuaInterface.MoveFile: a file already exists at " + destPath);
  // Throws when the two paths lie on different file systems, since a rename does not copy data.
  std::filesystem::rename(srcPath, destPath);
}

void LuaInterface::WriteTextToPath(const std::string& path, const std::string& text) {
  // A missing folder is the script's error to see, not one to paper over by creating it.
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // A bare file name has an empty parent and skips this test, so it is resolved against the
  // working directory. With the error_code overload, a parent that cannot be examined counts as no
  // folder and gets this message.
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
    throw std::runtime_error("LuaInterface.WriteTextToPath: no folder " + parent.string() + " for " + path);
  if (std::filesystem::is_directory(path, ec))
    throw std::runtime_error("LuaInterface.WriteTextToPath: " + path + " is a folder");
  engine::WriteFileAtomic(path, text);
}

// Rejects a folder with its own message; other failures are left to ReadFileText.
std::string LuaInterface::ReadTextFromPath(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw std::runtime_error("LuaInterface.ReadTextFromPath: " + path + " is a folder, not a file");
  return engine::ReadFileText(path);
}

void LuaInterface::OpenURL(const std::string& url) { engine::OpenURL(url); }

std::string LuaInterface::GetAndroidSha1() { return BrixUtils::GetAndroidSha1(); }

bool LuaInterface::IsAllowAppTracking() { return iOS14AppTracking::IsAllowAppTracking(); }

engine::LanguageId LuaInterface::GetSystemLanguage() { return CurrentLanguage::Get(); }
int LuaInterface::GetNumSystemLanguage() { return static_cast<int>(CurrentLanguage::Get()); }
namespace {

// A script's id outside the table would be saved as the game language and read back as nothing.
engine::LanguageId CheckedLanguage(int language) {
  // Valid ids run from 0 to one below kLanguageIdCount, so the count itself is rejected.
  if (language < 0 || language >= engine::kLanguageIdCount)
    throw std::out_of_range("language id " + std::to_string(language) + " is outside 0-" +
                            std::to_string(engine::kLanguageIdCount - 1));
  return static_cast<engine::LanguageId>(language);
}

}  // namespace

void LuaInterface::SetSystemLanguage(engine::LanguageId language) {
  // An enum value can hold a number that names no language, so it goes through int and the same
  // check as the numeric setter. The check comes before Set, so a rejected id leaves the current
  // language as it was.
  CurrentLanguage::Set(CheckedLanguage(static_cast<int>(language)));
}
void LuaInterface::SetNumSystemLanguage(int language) { CurrentLanguage::Set(CheckedLanguage(language)); }
void LuaInterface::ForgetCachedLanguage() { CurrentLanguage::Forget(); }

}  // namespace brix
