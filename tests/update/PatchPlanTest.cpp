// Which entries of an update come as patches, and the byte counts the progress bar and the disk
// check take from that: what is downloaded, grown by a fall-back, and the patches held on disk.
#include <gtest/gtest.h>

#include "update/PatchPlan.h"

namespace brix {
namespace {
const std::string kMd5A(32, 'a'), kMd5B(32, 'b'), kSha(64, 'c');
VersionPatchInfo P(const std::string& base, int64_t size, std::string path = "Patches/x/Bundles/a") {
  return {base, std::nullopt, std::move(path), size, kSha};
}
VersionBundleInfo E(const std::string& name, int64_t size, std::vector<VersionPatchInfo> patches = {}) {
  VersionBundleInfo e{name, std::string(32, '0'), size};
  if (!patches.empty()) e.patches = std::move(patches);
  return e;
}
}  // namespace

TEST(PatchPlan, ChoosesThePatchOfTheInstalledCopyAndCountsWhatIsDownloaded) {
  const std::vector<VersionBundleInfo> list = {
      E("Bundles/a", 1000, {P(kMd5B, 90), P(kMd5A, 100)}),  // the second patch's base is installed
      E("Bundles/b", 500),                                  // no patches: whole
      E("Bundles/c", 400, {P(kMd5B, 50)}),                  // damaged copy, no base matches: whole
      E("Bundles/d", 300, {P(kMd5A, 300)}),                 // a patch not smaller than the bundle
      E("Bundles/e", 300, {P(kMd5A, 10, "../escape")}),     // a path outside the version folder
      E("Bundles/f", 300, {P(kMd5A, 10)}),                  // "Bundles/f.patch" below would clash
      E("Bundles/f.patch", 10),
  };
  std::vector<std::string> asked;
  PatchPlan plan;
  plan.Plan(list, [&](const VersionBundleInfo& b) {
    asked.push_back(*b.bundle_name);
    return std::optional<std::string>(*b.bundle_name == "Bundles/c" ? std::string(32, '9') : kMd5A);
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"Bundles/a", "Bundles/c", "Bundles/d", "Bundles/e"}))
      << "only entries with patches are hashed";
  ASSERT_TRUE(plan.For(list[0]));
  EXPECT_EQ(plan.For(list[0])->size, 100);
  for (size_t i = 1; i < list.size(); ++i) EXPECT_FALSE(plan.For(list[i])) << *list[i].bundle_name;
  EXPECT_EQ(plan.Total(), 100 + 500 + 400 + 300 + 300 + 300 + 10);
  EXPECT_EQ(plan.PatchBytes(), 100u);
  EXPECT_EQ(plan.Spent(list[0]), 100);

  // A patch that fails after 40 bytes: the whole bundle follows, counted on top of those bytes,
  // and a second plan of the same run (a retry) downloads it whole.
  plan.Failed(list[0], 40);
  EXPECT_FALSE(plan.For(list[0]));
  EXPECT_EQ(plan.Spent(list[0]), 1040);
  EXPECT_EQ(plan.Total(), 1040 + 500 + 400 + 300 + 300 + 300 + 10);
  plan.Plan(list, [&](const VersionBundleInfo&) { return std::optional<std::string>(kMd5A); });
  EXPECT_FALSE(plan.For(list[0]));
  EXPECT_EQ(plan.Total(), 1000 + 500 + 400 + 300 + 300 + 300 + 10);
  EXPECT_EQ(plan.PatchBytes(), 0u);
}

}  // namespace brix
