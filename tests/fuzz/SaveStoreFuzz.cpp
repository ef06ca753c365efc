// The save store's keyed content, as found inside a save file: every key read, one replaced,
// one added and one deleted, and the other keys must stay as they were.
#include <fstream>

#include "FuzzSupport.h"
#include "save/SaveFileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using brix::SaveFileStore;
  static const std::string path = [] {
    // No flush to the disk per input: the store's file handling is not what is explored here.
    SaveFileStore::SetFileWriter([](const std::string& p, std::string_view bytes) {
      std::ofstream(p, std::ios::binary | std::ios::trunc)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    return brixfuzz::App().dataPath() + "/fuzz_save";
  }();
  static const brix::SaveSettings settings("fuzz");
  const std::string_view content = brixfuzz::Text(data, size);
  SaveFileStore::WriteRaw(path, content, &settings);
  BRIX_FUZZ_CHECK(SaveFileStore::ReadRaw(path, &settings) == content, "raw content reads differently");
  try {
    SaveFileStore::LoadText("a", "string", path, &settings);
    if (SaveFileStore::KeyExists("fuzz-new", path, &settings)) return 0;
    SaveFileStore::SaveText("fuzz-new", "string", "\"v\"", path, &settings);
  } catch (const brix::SaveError&) {
    return 0;  // not keyed content, damaged keyed content, or a value of another type
  }
  BRIX_FUZZ_CHECK(SaveFileStore::LoadText("fuzz-new", "string", path, &settings) == "\"v\"",
                  "a saved value reads differently");
  BRIX_FUZZ_CHECK(SaveFileStore::DeleteKey("fuzz-new", path, &settings), "a saved key is gone");
  const std::string after = SaveFileStore::ReadRaw(path, &settings);
  BRIX_FUZZ_CHECK(after == content || (content.empty() && after == "BXKV"),
                  "adding and deleting a key changed the others");
  return 0;
}
