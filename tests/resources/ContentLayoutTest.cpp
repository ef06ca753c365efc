// The names of the content layout: which version-file paths and bundle file names are content,
// and that the two convert into each other.
#include <gtest/gtest.h>

#include "resources/ContentLayout.h"

namespace brix::content {

// A path must start with exactly "Bundles/" and stay below it. Two dots are refused as a folder
// step but allowed inside a name, as in a..b. Names the loader uses for itself are refused:
// version.json, .download, .copying and their temporary forms. A .tmp ending alone, as in
// ui.tmp12_3, is still an ordinary name.
TEST(ContentLayout, VersionFilePathsAreFilesBelowBundles) {
  struct Case {
    std::string path;
    const char* bundle;  // nullptr: refused
  };
  const Case cases[] = {
      {"Bundles/a", "a"},
      {"Bundles/sub/b.bundle", "sub/b.bundle"},
      {"Bundles/a..b", "a..b"},
      {"Bundles/Android", "Android"},
      {"a..b", nullptr},
      {"", nullptr},
      {"/etc/passwd", nullptr},
      {"../x", nullptr},
      {"Bundles/../../x", nullptr},
      {"Bundles\\x", nullptr},
      {"Bundles//x", nullptr},
      {"Bundles/", nullptr},
      {"..", nullptr},
      {"_data", nullptr},
      {"BrixConfigs/BrixStaticConfig.json", nullptr},
      {"Bundles/version.json", nullptr},
      {"Bundles/version.json.tmp12_3", nullptr},
      {"Bundles/ui.download", nullptr},
      {"Bundles/ui.download.entry", nullptr},
      {"Bundles/sub/ui.copying", nullptr},
      {"Bundles/ui.download.entry.tmp12_3", nullptr},
      {"Bundles/ui.tmp12_3", "ui.tmp12_3"},
      {"bundles/ui", nullptr},
  };
  for (const auto& c : cases) {
    auto p = VersionFilePath::Parse(c.path);
    ASSERT_EQ(p.has_value(), c.bundle != nullptr) << c.path;
    if (!p) continue;
    EXPECT_EQ(p->bundle().str(), c.bundle);
    // Round trip: "Bundles/sub/b.bundle" gives the bundle "sub/b.bundle", and Of turns that back
    // into an equal path. Both forms must also lead to the same file under a root, here
    // /data/Bundles/sub/b.bundle.
    EXPECT_EQ(VersionFilePath::Of(p->bundle()), *p);
    EXPECT_EQ(p->In("/data"), "/data/" + c.path);
    EXPECT_EQ(p->bundle().In("/data"), "/data/" + c.path);
  }
}

// These names come without the "Bundles/" prefix.
TEST(ContentLayout, BundleFileNamesFollowTheSameRule) {
  for (const char* ok : {"ui", "sub/game", "Android", "bundleindex"})
    EXPECT_TRUE(BundleFileName::Parse(ok)) << ok;
  for (const char* bad : {"", "../ui", "/ui", "version.json", "ui.download", "a\\b", "x:y"})
    EXPECT_FALSE(BundleFileName::Parse(bad)) << bad;
  EXPECT_EQ(VersionFileInFolder(), "Bundles/version.json");
}

}  // namespace brix::content
