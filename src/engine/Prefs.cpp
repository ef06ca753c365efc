/*
 * Keeps the preferences as one JSON object in memory, read on first use and written back only by
 * Save. Getters and setters take the store's mutex and reach the data through Values(), which
 * loads the file when needed. Setters change memory and raise the dirty flag, which tells Save
 * there is something to write. The mutex is not recursive, so code that holds it must not call
 * another locking method of Prefs.
 */
#include "engine/Prefs.h"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"

namespace engine {
namespace {

struct Store {
  std::mutex mutex;
  bool loaded = false;
  // Written under the mutex; read without it by Save, which the frame loop calls every frame.
  std::atomic<bool> dirty{false};
  std::string path;
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
};

Store& store() {
  static Store s;
  return s;
}

// Caller holds the mutex.
nlohmann::ordered_json& Values() {
  Store& s = store();
  // Worked out on each access, so a changed data folder is noticed and its file loaded in place of
  // the old values.
  std::string path = Prefs::FilePath();
  if (!s.loaded || s.path != path) {
    s.loaded = true;
    s.dirty = false;
    s.path = path;
    s.values = nlohmann::ordered_json::object();
    if (FileExists(path)) {
      try {
        auto j = nlohmann::ordered_json::parse(ReadFileText(path));
        // Valid JSON that is not an object, such as an array, leaves the store empty.
        if (j.is_object()) s.values = std::move(j);
      } catch (const std::exception& e) {
        Log::Warning("preferences unreadable, starting empty: " + std::string(e.what()));
      }
    }
  }
  return s.values;
}

template <class T, class Pred>
T Get(const std::string& key, T fallback, Pred ok) {
  std::lock_guard lock(store().mutex);
  auto& v = Values();
  auto it = v.find(key);
  // A value of another type counts as missing. The test must precede get, which throws on a type
  // mismatch.
  if (it == v.end() || !ok(*it)) return fallback;
  return it->template get<T>();
}

template <class T>
void Set(const std::string& key, const T& value) {
  std::lock_guard lock(store().mutex);
  Values()[key] = value;
  store().dirty = true;
}

}  // namespace

std::string Prefs::FilePath() { return device().dataPath + "/preferences.json"; }

int Prefs::GetInt(const std::string& k, int f) {
  return Get<int>(k, f, [](const auto& j) { return j.is_number_integer(); });
}
float Prefs::GetFloat(const std::string& k, float f) {
  // An integer in the file does not pass: after SetInt(k, 1) GetFloat(k) gives the fallback.
  // SetFloat(k, 1) is written as 1.0 and so reads back as a float.
  return Get<float>(k, f, [](const auto& j) { return j.is_number_float(); });
}
std::string Prefs::GetString(const std::string& k, const std::string& f) {
  return Get<std::string>(k, f, [](const auto& j) { return j.is_string(); });
}
void Prefs::SetInt(const std::string& k, int v) { Set(k, v); }
void Prefs::SetFloat(const std::string& k, float v) { Set(k, static_cast<double>(v)); }
void Prefs::SetString(const std::string& k, const std::string& v) { Set(k, v); }

bool Prefs::HasKey(const std::string& k) {
  std::lock_guard lock(store().mutex);
  return Values().contains(k);
}

void Prefs::DeleteKey(const std::string& k) {
  std::lock_guard lock(store().mutex);
  // Erasing an absent key changes nothing and so causes no write.
  if (Values().erase(k)) store().dirty = true;
}

void Prefs::DeleteAll() {
  std::lock_guard lock(store().mutex);
  Values() = nlohmann::ordered_json::object();
  store().dirty = true;
}

void Prefs::Save() {
  if (!store().dirty.load(std::memory_order_acquire)) return;
  std::lock_guard lock(store().mutex);
  Store& s = store();
  // Asked again under the lock, since another thread may have saved or called Reload after the
  // first test.
  if (!s.loaded || !s.dirty) return;
  try {
    WriteFileAtomic(s.path, s.values.dump(1, '\t'));
    // Cleared only after the write; an exception skips this line, so the next Save tries again.
    s.dirty = false;
  } catch (const std::exception& e) {
    Log::Error("preferences not saved: " + std::string(e.what()));
  }
}

void Prefs::Reload() {
  std::lock_guard lock(store().mutex);
  // Until the next access loads the file, Save does nothing, even if the dirty flag is still set.
  store().loaded = false;
}

}  // namespace engine
