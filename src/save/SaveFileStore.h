#pragma once
// The key-value save-file store: typed values under string keys in one file per path, sealed
// with AES-256-GCM under a key stretched from the settings' password (container layout in
// docs/ARCHITECTURE.md, "Save files"). A wrong password or a damaged file is an error, never
// garbage. A change is one sealed record appended to the file and flushed, so it costs what it
// changed; a record cut short by a crash is dropped at the next read and never harms the ones
// before it. When the appended records outgrow the file's base, the live values are written as a
// new file to a temporary name that is renamed into place, so a crash leaves the previous file.
// A missing file holds no keys. The store remembers, per path, what it last read or wrote there
// (never the values), and trusts it while the file stays as it left it.
//
// Errors: engine::IoError from the file system; SaveDamagedError for a file that cannot be opened
// (no save file, written under another password, changed, cut, too big, or a folder in its place);
// SaveError for a value of another type, a missing key (Load), a malformed value and raw content
// under keyed access. Passing no settings (nullptr) means SaveSettings::Defaults().
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "save/SaveSettings.h"
#include "save/SaveValue.h"

namespace brix {

struct SaveError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The file at the path cannot be opened as a save file; only setting it aside makes room.
struct SaveDamagedError : SaveError {
  using SaveError::SaveError;
};

class SaveFileStore {
 public:
  static bool KeyExists(const std::string& key, const std::string& path, const SaveSettings* settings);

  // The value saved under `key` as a T; throws SaveError when there is none.
  template <class T>
  static T Load(const std::string& key, const std::string& path, const SaveSettings* settings) {
    std::optional<T> v = TryLoad<T>(key, path, settings);
    if (!v) throw SaveError("no key '" + key + "' in '" + path + "'");
    return std::move(*v);
  }
  // The same with std::nullopt for a missing key (one read of the file).
  template <class T>
  static std::optional<T> TryLoad(const std::string& key, const std::string& path,
                                  const SaveSettings* settings) {
    std::optional<std::string> text = LoadText(key, SaveValue<T>::TypeName(), path, settings);
    if (!text) return std::nullopt;
    try {
      return SaveValue<T>::Read(*text);
    } catch (const JsonError& e) {
      throw SaveError("key '" + key + "' in '" + path + "' holds a malformed " + SaveValue<T>::TypeName() +
                      ": " + e.what());
    }
  }
  // Stores `value` under `key`, keeping the file's other keys.
  template <class T>
  static void Save(const std::string& key, const T& value, const std::string& path,
                   const SaveSettings* settings) {
    SaveText(key, SaveValue<T>::TypeName(), SaveValue<T>::Write(value), path, settings);
  }

  // Removes `key`; false (and no write) when it was not there.
  static bool DeleteKey(const std::string& key, const std::string& path, const SaveSettings* settings);
  // Deletes the file; a missing file is no error.
  static void DeleteFile(const std::string& path);

  // The whole decrypted content; a missing file is an engine::IoError.
  static std::string ReadRaw(const std::string& path, const SaveSettings* settings);
  // Replaces the whole file with `content`, encrypted; keys saved before are gone.
  static void WriteRaw(const std::string& path, std::string_view content, const SaveSettings* settings);

  // The untyped layer under the templates: values as JSON text under a type name.
  static std::optional<std::string> LoadText(const std::string& key, const std::string& typeName,
                                             const std::string& path, const SaveSettings* settings);
  static void SaveText(const std::string& key, const std::string& typeName, std::string_view text,
                       const std::string& path, const SaveSettings* settings);

  // Moves the file (or whatever is in its place) aside, to "<path>.damaged-<date>-<time>" beside
  // it, keeping the kMaxSetAside newest such copies; returns the new path. Throws IoError.
  static std::string SetAside(const std::string& path);
  static constexpr size_t kMaxSetAside = 3;

  // Files above this size are refused unread (SaveDamagedError), and writes that would make one
  // fail (SaveError). 64 MiB unless a test sets another.
  static void SetMaxFileSize(uint64_t bytes);
  static uint64_t MaxFileSize();
  // Forgets what the store knows of every file, as a new run of the program starts out.
  static void ForgetFiles();

  // How finished files are put in place; engine::WriteFileAtomic unless a test replaces it
  // (nullptr restores it).
  using FileWriter = void (*)(const std::string& path, std::string_view bytes);
  static void SetFileWriter(FileWriter writer);
};

}  // namespace brix
