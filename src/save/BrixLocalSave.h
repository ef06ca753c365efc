#pragma once
// The app's local save store: typed values under string keys in one encrypted save file in the
// writable data folder, plus whole-file reads and writes. A static class for the app's code and
// the scripts. Keyed reads and writes never throw: a failure is logged and becomes the type's
// default value (an empty std::optional / std::shared_ptr when asked for one) or a no-op.
// A save file that keyed calls cannot open (damaged, cut, another password, too big, a folder in
// its place) is moved aside beside it, an error is logged, the damaged-save handler is told, and
// the call goes on with a fresh, empty store. Main thread only.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "save/SaveFileStore.h"

namespace brix {

class BrixLocalSave {
 public:
  using Bytes = std::vector<uint8_t>;

  // Passed to every keyed and raw call on the default file; none before Init (the store's
  // defaults apply then, see SaveSettings::Defaults).
  static inline std::shared_ptr<SaveSettings> saveSettings;

  // `encrypt` is kept for callers' sake: the file is always encrypted, under `key`.
  static void Init(bool encrypt, const std::string& key, const std::string& dataFile);
  // The writable data folder joined with the data file (an absolute data file stands alone).
  static std::string PATH();

  template <class T>
  static T Load(const std::string& key) {
    engine::Log::InfoF("LocalSave 加载数据: {0}, Path: {1}", key, PATH());
    return LoadFrom<T>(key, PATH());
  }
  // `filePath` is used as given, not joined with the data folder.
  template <class T>
  static T Load(const std::string& key, const std::string& filePath) {
    return LoadFrom<T>(key, filePath);
  }
  template <class T>
  static void Save(const std::string& key, const T& value) {
    Save(key, value, PATH());
  }
  template <class T>
  static void Save(const std::string& key, const T& value, const std::string& filePath) {
    try {
      Recovering(filePath, [&] { SaveFileStore::Save(key, value, filePath, saveSettings.get()); });
    } catch (...) {
      LogException("BrixLocalSave Save Exception: {0}");
    }
  }

  // A string literal is saved as a std::string.
  static void Save(const std::string& key, const char* value) { Save<std::string>(key, value); }
  static void Save(const std::string& key, const char* value, const std::string& filePath) {
    Save<std::string>(key, value, filePath);
  }

  // Throws what the store throws.
  static bool HasKey(const std::string& key);
  // Never throws, never logs.
  static void Remove(const std::string& key);
  // Deletes the default file with no settings; throws on failure.
  static void DeleteData();

  // Whole-file content of the default file, decrypted / encrypted with saveSettings; they throw.
  static Bytes LoadRawBytes();
  static void SaveRawBytes(const Bytes& bytes);
  static std::string LoadRawString();
  static void SaveRawString(const std::string& str);
  // Whole-file writes of the data folder joined with `dataFile` under their own password `key`;
  // saveSettings and the data file stay as they are. They throw.
  static void SaveRawStringWithKeyAndFile(const std::string& str, const std::string& dataFile,
                                          const std::string& key);
  static void SaveRawBytesWithkeyAndFile(const Bytes& bytes, const std::string& dataFile,
                                         const std::string& key);

  // Plain, unencrypted bytes of the data folder joined with `fileName`. The load gives none on
  // any failure; the write throws.
  static std::optional<Bytes> LoadBytesFromPersistentPath(const std::string& fileName);
  static void WriteBytesToPersistentPath(const std::string& fileName, const Bytes& bytes);

  // Told of each save file that keyed calls could not open and moved aside: its path, the path
  // it is kept under and why it could not be opened. Files moved aside before a handler is set
  // are told to the handler when it is set; an empty handler stops the telling.
  using DamagedSaveHandler =
      std::function<void(const std::string& path, const std::string& keptAs, const std::string& reason)>;
  static void SetDamagedSaveHandler(DamagedSaveHandler handler);

 private:
  // Runs a keyed call; when the file cannot be opened, moves it aside and runs the call again on
  // the fresh store. A file that cannot be moved throws the move's error.
  template <class F>
  static auto Recovering(const std::string& path, F&& op) {
    try {
      return op();
    } catch (const SaveDamagedError& e) {
      SetAside(path, e.what());
    }
    return op();
  }
  static void SetAside(const std::string& path, const std::string& reason);
  template <class T>
  static T LoadFrom(const std::string& key, const std::string& path) {
    try {
      // One read of the file answers both whether the key exists and its value.
      std::optional<T> v =
          Recovering(path, [&] { return SaveFileStore::TryLoad<T>(key, path, saveSettings.get()); });
      if (v) return std::move(*v);
      engine::Log::InfoF("WARNING: BrixLocalSave Key 不存在: {0}", key);
    } catch (...) {
      LogException("BrixLocalSave Load Exception: {0}");
    }
    return SaveValue<T>::Default();
  }
  // Logs the exception in flight at error level: its type and message.
  static void LogException(const char* format);
  static std::string DataPath(const std::string& fileName);

  static inline std::string DATA_FILE = "_data";

  struct DamagedSave {
    std::string path, keptAs, reason;
  };
  static void Tell(const DamagedSave& d);
  static inline DamagedSaveHandler damagedSaveHandler;
  static inline std::vector<DamagedSave> untoldDamagedSaves;
};

}  // namespace brix
