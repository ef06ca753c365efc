/*
 * Joins file names to the data folder and passes reads and writes on to SaveFileStore with the
 * shared saveSettings. Keyed calls run inside Recovering, which on a damaged file calls SetAside
 * and then tries once more; raw calls skip that, so their errors reach the caller and the file
 * stays where it is. SetAside reports through Tell, which queues the news until a handler is set.
 * Init should come before other calls, since until then the settings are null and the default file
 * name applies.
 */
#include "save/BrixLocalSave.h"

#include <filesystem>

#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Object.h"

namespace brix {

void BrixLocalSave::Init(bool /*encrypt*/, const std::string& key, const std::string& dataFile) {
  // Must be set before DeriveAhead below, because PATH() is built from it.
  DATA_FILE = dataFile;
  saveSettings = std::make_shared<SaveSettings>(key, SaveEncryption::Aes);
  // Stretching the password takes a long frame on a phone: it starts now, off the main thread,
  // and the first keyed call waits for it only when it comes very soon.
  saveSettings->DeriveAhead(PATH());
}

std::string BrixLocalSave::DataPath(const std::string& fileName) {
  return (std::filesystem::path(engine::device().dataPath) / fileName).string();
}

std::string BrixLocalSave::PATH() { return DataPath(DATA_FILE); }

bool BrixLocalSave::HasKey(const std::string& key) {
  const std::string path = PATH();
  // The path is taken once, so the first try, the move aside and the second try all concern the
  // same file.
  return Recovering(path, [&] { return SaveFileStore::KeyExists(key, path, saveSettings.get()); });
}

void BrixLocalSave::Remove(const std::string& key) {
  // Whatever the delete throws is dropped here. A damaged file still passes through SetAside
  // first, so it is moved, logged and told to the handler.
  try {
    const std::string path = PATH();
    Recovering(path, [&] { SaveFileStore::DeleteKey(key, path, saveSettings.get()); });
  } catch (...) {
  }
}

void BrixLocalSave::DeleteData() { SaveFileStore::DeleteFile(PATH()); }

BrixLocalSave::Bytes BrixLocalSave::LoadRawBytes() {
  std::string s = SaveFileStore::ReadRaw(PATH(), saveSettings.get());
  return {s.begin(), s.end()};
}

void BrixLocalSave::SaveRawBytes(const Bytes& bytes) {
  SaveFileStore::WriteRaw(PATH(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                          saveSettings.get());
}

std::string BrixLocalSave::LoadRawString() { return SaveFileStore::ReadRaw(PATH(), saveSettings.get()); }

void BrixLocalSave::SaveRawString(const std::string& str) {
  SaveFileStore::WriteRaw(PATH(), str, saveSettings.get());
}

void BrixLocalSave::SaveRawStringWithKeyAndFile(const std::string& str, const std::string& dataFile,
                                                const std::string& key) {
  // These settings live only for this call, so the password is derived apart from the shared
  // saveSettings.
  SaveSettings settings(key, SaveEncryption::Aes);
  SaveFileStore::WriteRaw(DataPath(dataFile), str, &settings);
}

void BrixLocalSave::SaveRawBytesWithkeyAndFile(const Bytes& bytes, const std::string& dataFile,
                                               const std::string& key) {
  SaveSettings settings(key, SaveEncryption::Aes);
  SaveFileStore::WriteRaw(DataPath(dataFile), {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                          &settings);
}

std::optional<BrixLocalSave::Bytes> BrixLocalSave::LoadBytesFromPersistentPath(const std::string& fileName) {
  try {
    std::string path = DataPath(fileName);
    engine::Log::InfoF("尝试加载数据: {0}", path);
    Bytes bytes = engine::ReadFileBytes(path);
    // An empty file is a success: it logs true here and returns an empty vector, while a failed
    // read returns nullopt.
    engine::Log::InfoF("数据加载完成: data is null: {0}", bytes.empty());
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

void BrixLocalSave::WriteBytesToPersistentPath(const std::string& fileName, const Bytes& bytes) {
  std::string path = DataPath(fileName);
  engine::WriteFileAtomic(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  // Reached only when the write succeeded, since a failure throws past it.
  engine::Log::InfoF("保存数据: {0}", path);
}

void BrixLocalSave::SetAside(const std::string& path, const std::string& reason) {
  std::string kept;
  try {
    kept = SaveFileStore::SetAside(path);
  } catch (const std::exception& e) {
    engine::Log::ErrorF("BrixLocalSave: {0}; it cannot be moved aside: {1}", reason, e.what());
    // Rethrowing keeps the second try from running on the file that could not be opened. Load and
    // Save log this error, HasKey passes it on and Remove drops it.
    throw;
  }
  engine::Log::ErrorF("BrixLocalSave: {0}; the file is kept as {1} and a fresh store starts", reason, kept);
  Tell({path, kept, reason});
}

void BrixLocalSave::SetDamagedSaveHandler(DamagedSaveHandler handler) {
  damagedSaveHandler = std::move(handler);
  if (!damagedSaveHandler) return;
  std::vector<DamagedSave> untold;
  // The queue is emptied into a local list because a handler may change the handler while it is
  // being told. If it clears itself on the first of three entries, Tell puts the other two back
  // into untoldDamagedSaves, which must not be the list being looped over.
  untold.swap(untoldDamagedSaves);
  for (const auto& d : untold) Tell(d);
}

void BrixLocalSave::Tell(const DamagedSave& d) {
  if (!damagedSaveHandler) {
    untoldDamagedSaves.push_back(d);
    return;
  }
  // A copy: the handler may set another handler while it runs.
  DamagedSaveHandler handler = damagedSaveHandler;
  // A throwing handler must not spoil the keyed call that led here, which still has its second try
  // to make on the fresh store.
  try {
    handler(d.path, d.keptAs, d.reason);
  } catch (...) {
    LogException("BrixLocalSave damaged-save handler failed: {0}");
  }
}

// Call it only from inside a catch block: the bare throw raises the current exception again to
// learn its type, and with none in flight it would end the process.
void BrixLocalSave::LogException(const char* format) {
  std::string text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = engine::DemangledName(typeid(e)) + ": " + e.what();
  } catch (...) {
    text = "unknown exception";
  }
  engine::Log::ErrorF(format, text);
}

}  // namespace brix
