// Patches between two versions of a file: they rebuild the new bytes from the old exactly, are
// small when little changed, the same for the same inputs, and every patch that does not fit its
// base, is damaged or makes more than allowed is refused with nothing written past the cap.
#include <gtest/gtest.h>

#include <random>

#include "engine/DeltaPatch.h"
#include "engine/Files.h"
#include "engine/TestApp.h"

namespace engine {
namespace {
std::string Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}
}  // namespace

TEST(DeltaPatch, RebuildsTheNewBytesAndIsSmallWhenLittleChanged) {
  TestApp app;
  const std::string base = Random(1 << 20, 1);
  std::string target = base;
  target.replace(300000, 4096, Random(4096, 2));  // one entry changed
  target.insert(700000, "grown by a line\n");     // and everything after it moved
  const std::string patch = MakeDeltaPatch(base, target, 9);
  EXPECT_LT(patch.size(), 4096u + 1024u);
  EXPECT_EQ(MakeDeltaPatch(base, target, 9), patch) << "the same inputs give the same patch";

  WriteFileAtomic(app.root() + "/base", base);
  WriteFileAtomic(app.root() + "/patch", patch);
  const AppliedDeltaPatch applied =
      ApplyDeltaPatch(app.root() + "/base", app.root() + "/patch", app.root() + "/out", target.size());
  EXPECT_EQ(ReadFileText(app.root() + "/out"), target);
  EXPECT_EQ(applied.size, target.size());
  EXPECT_EQ(applied.md5.size(), 32u);
  EXPECT_EQ(applied.sha256.size(), 64u);

  // An empty base and an empty result are files like any other.
  WriteFileAtomic(app.root() + "/empty", "");
  WriteFileAtomic(app.root() + "/patch", MakeDeltaPatch("", "abc", 9));
  ApplyDeltaPatch(app.root() + "/empty", app.root() + "/patch", app.root() + "/out", 3);
  EXPECT_EQ(ReadFileText(app.root() + "/out"), "abc");
}

TEST(DeltaPatch, RefusesWhatDoesNotApply) {
  TestApp app;
  const std::string base = Random(200000, 3);
  std::string target = base;
  target.replace(1000, 3000, Random(3000, 4));
  const std::string patch = MakeDeltaPatch(base, target, 9);
  std::string flipped = patch;
  flipped[flipped.size() / 2] ^= 0x20;
  const std::string other = Random(200000, 5);
  struct Case {
    const char* name;
    std::string base, patch;
    uint64_t cap;
  };
  const Case cases[] = {
      {"flipped byte", base, flipped, target.size()},
      {"another base", other, patch, target.size()},
      {"cut short", base, patch.substr(0, patch.size() - 10), target.size()},
      {"trailing bytes", base, patch + "x", target.size()},
      {"not a patch", base, "just some text", target.size()},
      {"more than the cap", base, patch, target.size() - 1},
      {"a bomb", base, MakeDeltaPatch(base, std::string(64u << 20, 'z'), 9), target.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileAtomic(app.root() + "/base", c.base);
    WriteFileAtomic(app.root() + "/patch", c.patch);
    RemoveFile(app.root() + "/out");
    EXPECT_THROW(ApplyDeltaPatch(app.root() + "/base", app.root() + "/patch", app.root() + "/out", c.cap),
                 DeltaPatchError);
    if (FileExists(app.root() + "/out")) {
      EXPECT_LE(ReadFileText(app.root() + "/out").size(), c.cap);
    }
  }
  // Files that cannot be read, or an output that cannot be written, are I/O errors.
  WriteFileAtomic(app.root() + "/base", base);
  WriteFileAtomic(app.root() + "/patch", patch);
  EXPECT_THROW(
      ApplyDeltaPatch(app.root() + "/none", app.root() + "/patch", app.root() + "/out", target.size()),
      IoError);
  FileFaults::FailAt(1, false);
  EXPECT_THROW(
      ApplyDeltaPatch(app.root() + "/base", app.root() + "/patch", app.root() + "/out", target.size()),
      IoError);
  FileFaults::Clear();
}

}  // namespace engine
