/*
 * Holds ZipIndex to what libzip answers for the same bytes. One test compares names, positions and
 * contents entry by entry over a generated bundle and the fixture bundles. The other two start
 * from a small bundle on disk, read it into memory and change a few bytes per case. A change to
 * the archive's shape must make Read fail, while a fault in one entry's data or sizes must pass
 * Read and fail only in Extract for that entry.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <functional>

#include "engine/Files.h"
#include "engine/TestApp.h"
#include "engine/bundle/ZipIndex.h"
#include "support/BundleFixture.h"

using engine::ZipIndex;

namespace {

// What libzip reads of every entry of the archive, by index; empty when it cannot open it.
std::vector<std::pair<std::string, std::string>> LibzipEntries(const std::string& archive) {
  std::vector<std::pair<std::string, std::string>> out;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller, so `archive` has to outlive `z`.
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  if (!z) {
    // A successful open takes over the source; after a failed one it still belongs to the caller.
    if (src) zip_source_free(src);
    zip_error_fini(&error);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    std::string bytes;
    // An entry that cannot be opened stays in the list with empty bytes, so positions still match
    // libzip's indices.
    if (zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0)) {
      char buffer[4096];
      for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
      zip_fclose(f);
    }
    out.emplace_back(zip_get_name(z, zip_uint64_t(i), 0), bytes);
  }
  zip_discard(z);
  return out;
}

class ZipIndexTest : public ::testing::Test {
 protected:
  // A bundle with a deflated entry, a stored one (too short to shrink) and its table of contents.
  std::string Plain() {
    const std::string path = app.root() + "/plain";
    // The cases below rely on these contents: Texts/Long deflates well, and PKzz is stored as it
    // is, so it can be found in the raw archive.
    brixtest::WriteTestBundle(path, "plain",
                              {{"Texts/Long", "TextAsset", std::string(3000, 'x') + "end"},
                               {"Texts/A1", "TextAsset", "alpha"},
                               {"Texts/A2", "TextAsset", "PKzz"}});
    return engine::ReadFileText(path);
  }
  engine::TestApp app;
};

// Patches `bytes` into the local and the central header of `entry`, at a field's offset in the
// local header (the central header has it two bytes further; the name starts 30 and 46 bytes in).
void PatchHeaders(std::string& zip, const std::string& entry, size_t localField, const std::string& bytes) {
  // A localField of 30 or more counts into the name: 37 is its character 7, which turns Texts/A2
  // into a second Texts/A1. Below 30 it is a header field: 8, the method, becomes 10 in the
  // central header.
  const struct {
    const char* signature;
    size_t nameAt, shift;
  } headers[] = {{"PK\x03\x04", 30, 0}, {"PK\x01\x02", 46, 2}};
  // Replacing as many bytes as are given keeps every offset in the archive valid. An entry that is
  // not found changes nothing, which the callers catch by comparing with the original.
  for (const auto& h : headers)
    for (size_t at = zip.find(h.signature); at != std::string::npos; at = zip.find(h.signature, at + 1))
      if (zip.compare(at + h.nameAt, entry.size(), entry) == 0)
        zip.replace(localField < 30 ? at + localField + h.shift : at + h.nameAt + (localField - 30),
                    bytes.size(), bytes);
}

TEST_F(ZipIndexTest, AnswersWhatLibzipReads) {
  std::vector<std::string> archives{Plain()};
  for (const auto& f : std::filesystem::directory_iterator(brixtest::FixtureDir() + "/data/Bundles"))
    if (f.path().filename() != "version.json") archives.push_back(engine::ReadFileText(f.path().string()));
  // The generated bundle plus at least three fixtures, so an empty fixture directory cannot pass
  // unnoticed.
  ASSERT_GT(archives.size(), 3u);
  for (const auto& archive : archives) {
    // What brix-bundle and the test bundles write is of the plain shape.
    auto index = ZipIndex::Read(archive);
    ASSERT_TRUE(index);
    const auto expected = LibzipEntries(archive);
    // Stops here on a mismatch, since the loop uses libzip's count to index into ours.
    ASSERT_EQ(index->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(index->entry(i).name, expected[i].first);
      EXPECT_EQ(index->Locate(expected[i].first), int64_t(i));
      EXPECT_EQ(index->Extract(i, 1u << 20), expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(index->Locate("Texts/None"), -1);
  }
}

TEST_F(ZipIndexTest, LeavesEveryOtherShapeToLibzip) {
  const struct Case {
    const char* what;
    std::function<void(std::string&)> change;
  } cases[] = {
      {"an archive comment", [](std::string& z) { z[z.size() - 2] = 3, z += "abc"; }},
      {"bytes after the end record", [](std::string& z) { z += "abc"; }},
      {"an encrypted entry", [](std::string& z) { PatchHeaders(z, "Texts/A1", 6, "\x01"); }},
      {"a data descriptor", [](std::string& z) { PatchHeaders(z, "Texts/A1", 6, "\x08"); }},
      {"another method", [](std::string& z) { PatchHeaders(z, "Texts/A1", 8, "\x0c"); }},
      {"a repeated name", [](std::string& z) { PatchHeaders(z, "Texts/A2", 37, "1"); }},
      {"a name that is not ASCII", [](std::string& z) { PatchHeaders(z, "Texts/A1", 36, "\xe9"); }},
      {"a local header that differs", [](std::string& z) { z[z.find("PK\x03\x04") + 10] ^= 1; }},
      {"a second end record where libzip looks for one",
       [](std::string& z) { z.replace(z.find("PKzz") + 2, 2, "\x05\x06"); }},
  };
  const std::string good = Plain();
  // Shows that the unchanged bundle is accepted, so each refusal below comes from its change.
  ASSERT_TRUE(ZipIndex::Read(good));
  for (const auto& c : cases) {
    std::string changed = good;
    c.change(changed);
    ASSERT_NE(changed, good) << c.what;
    EXPECT_FALSE(ZipIndex::Read(changed)) << c.what;
  }
}

TEST_F(ZipIndexTest, EntriesNotAsTheirHeadersGiveAreLeftToLibzip) {
  const struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    // Cases that leave this out get 1 MiB, well above the 3003 bytes of Texts/Long.
    uint64_t limit = 1u << 20;
  } cases[] = {
      {"a wrong CRC", [](std::string& z) { PatchHeaders(z, "Texts/Long", 14, std::string(4, '\0')); }},
      {"damaged deflated data", [](std::string& z) { z[z.find("Texts/Long") + 12] ^= 0x55; }},
      {"more than it claims",
       [](std::string& z) { PatchHeaders(z, "Texts/Long", 22, std::string("\x10\0\0\0", 4)); }},
      {"fewer than it claims",
       [](std::string& z) { PatchHeaders(z, "Texts/Long", 22, std::string("\0\x10\0\0", 4)); }},
      {"more than the limit", [](std::string&) {}, 100},
  };
  const std::string good = Plain();
  for (const auto& c : cases) {
    std::string changed = good;
    c.change(changed);
    // The limit case alone leaves the archive as it is; its 100 bytes are too few for Texts/Long
    // but enough for alpha.
    if (c.limit == 1u << 20) {
      ASSERT_NE(changed, good) << c.what;
    }
    auto index = ZipIndex::Read(changed);
    // Both headers were patched alike, so the index still accepts the archive and the fault shows
    // only on extraction.
    ASSERT_TRUE(index) << c.what;
    const int64_t i = index->Locate("Texts/Long");
    ASSERT_GE(i, 0);
    EXPECT_FALSE(index->Extract(uint64_t(i), c.limit)) << c.what;
    // A bad entry must not spoil its neighbours.
    EXPECT_EQ(index->Extract(uint64_t(index->Locate("Texts/A1")), c.limit), "alpha") << c.what;
  }
}

}  // namespace
