#pragma once
// The preference store: ints, floats and strings by key, kept in one JSON file
// ("preferences.json") in the writable data folder. Changes are saved atomically by Save(),
// which the app calls at the end of every frame that changed something, and on exit.
#include <string>

namespace engine {

class Prefs {
 public:
  static int GetInt(const std::string& key, int fallback = 0);
  static float GetFloat(const std::string& key, float fallback = 0.f);
  static std::string GetString(const std::string& key, const std::string& fallback = {});
  static void SetInt(const std::string& key, int v);
  static void SetFloat(const std::string& key, float v);
  static void SetString(const std::string& key, const std::string& v);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();
  // Forgets what is in memory; the next access reads the file of the current data folder.
  static void Reload();
  static std::string FilePath();
};

}  // namespace engine
