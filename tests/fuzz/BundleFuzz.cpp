// A bundle file: its archive, its table of contents and every asset it holds, decoded. An archive
// that the bundle loader reads without libzip (the plain shape of ZipIndex) must be one that
// libzip opens and reads the same, entry by entry.
#include <zip.h>

#include <fstream>

#include "FuzzSupport.h"
#include "engine/bundle/Bundle.h"
#include "engine/bundle/ZipIndex.h"

namespace {

void CheckIndexAgreesWithLibzip(std::string_view archive) {
  auto index = engine::ZipIndex::Read(archive);
  if (!index) return;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  BRIX_FUZZ_CHECK(z,
                  std::string("libzip refuses an archive of the plain shape: ") + zip_error_strerror(&error));
  BRIX_FUZZ_CHECK(uint64_t(zip_get_num_entries(z, 0)) == index->size(), "the entry counts differ");
  for (uint64_t i = 0; i < index->size(); ++i) {
    const char* name = zip_get_name(z, i, 0);
    BRIX_FUZZ_CHECK(name && index->entry(i).name == name, "entry " + std::to_string(i) + " has another name");
    BRIX_FUZZ_CHECK(index->Locate(name) == int64_t(i) && zip_name_locate(z, name, 0) == int64_t(i),
                    std::string("'") + name + "' is found at another index");
    auto bytes = index->Extract(i, engine::Bundle::kMaxEntrySize);
    if (!bytes) continue;
    zip_file_t* f = zip_fopen_index(z, i, 0);
    BRIX_FUZZ_CHECK(f, std::string("libzip cannot open '") + name + "'");
    std::string read(bytes->size() + 1, '\0');
    size_t have = 0;
    for (zip_int64_t n;
         have < read.size() && (n = zip_fread(f, read.data() + have, read.size() - have)) != 0;) {
      BRIX_FUZZ_CHECK(n > 0, std::string("libzip cannot read '") + name + "': " + zip_file_strerror(f));
      have += size_t(n);
    }
    zip_fclose(f);
    read.resize(have);
    BRIX_FUZZ_CHECK(read == *bytes, std::string("libzip reads other bytes of '") + name + "'");
  }
  zip_discard(z);
  zip_error_fini(&error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckIndexAgreesWithLibzip(brixfuzz::Text(data, size));
  const std::string path = brixfuzz::App().root() + "/fuzz.bundle";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto bundle = engine::Bundle::LoadFromFile(path);
  if (!bundle) return 0;
  for (const auto& name : bundle->AllAssetNames()) {
    auto asset = bundle->LoadAsset(name);
    // What was read once is answered again from the bundle.
    if (asset)
      BRIX_FUZZ_CHECK(bundle->LoadAsset(name).get() == asset.get(), "asset '" + name + "' read twice");
  }
  bundle->Unload(true);
  brixfuzz::App().Step();
  return 0;
}
