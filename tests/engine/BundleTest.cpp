/*
 * Checks how bundles are loaded, shared, refused and released, and how a manifest orders the
 * bundles that one bundle needs. The fixture writes small bundles below the app's root; tests then
 * load them directly or asynchronously, often after changing bytes of the file. Asynchronous
 * requests are waited for by running the app until they report done. Failures show up as empty
 * references plus logged errors, so a LogCapture has to exist before the load it is meant to
 * count. The manifest tests need no app and work on dependency maps alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/TestApp.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/bundle/Bundle.h"
#include "support/BundleFixture.h"
#include "support/HeldLoadingThread.h"

using namespace engine;
using brixtest::LogCapture;
using brixtest::SetClaimedSize;
using brixtest::WriteTestBundle;

namespace {

// An 8 x 4 PNG: the signature and an IHDR chunk are all a texture reads.
std::string TinyPng() {
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x08\0\0\0\x04\x08\x06\0\0\0", 29);
  // The four zero bytes take the place of the chunk's CRC, which a texture does not need to be
  // right.
  return s + std::string(4, '\0');
}

class BundleTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return app.root() + "/b/" + name; }
  // Writes the bundle anew on each call and returns its path. "Texts/A" gives no entry name and is
  // stored under its asset path, while "Texts/B" and the logo have entry names of their own, so
  // lookups by asset path cannot lean on the entry name. The logo's rect covers 4 of the texture's
  // 8 pixels in width.
  std::string MakeText(const std::string& name = "texts") {
    WriteTestBundle(Path(name), name,
                    {{"Texts/A", "TextAsset", "alpha"},
                     {"Texts/B", "TextAsset", "beta", "folder/b.txt"},
                     {"Images/Logo", "Sprite", TinyPng(), "logo.png",
                      nlohmann::json{{"rect", {0, 0, 4, 4}}, {"pivot", {0, 1}}, {"pixelsPerUnit", 50}}}});
    return Path(name);
  }
  TestApp app;
};

TEST_F(BundleTest, LoadsAssetsOnceByPathAndKind) {
  auto b = Bundle::LoadFromFile(MakeText());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name(), "texts");
  auto a = b->LoadAsset<TextAsset>("Texts/A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(), "alpha");
  EXPECT_EQ(a->name(), "Texts/A");
  EXPECT_EQ(b->LoadAsset<TextAsset>("Texts/A").get(), a.get());
  EXPECT_EQ(b->LoadAsset<TextAsset>("Texts/B")->text(), "beta");
  // The path exists but holds a text: asking for another kind gives an empty reference, not a
  // converted asset.
  EXPECT_FALSE(b->LoadAsset<Sprite>("Texts/A"));  // another kind
  EXPECT_FALSE(b->LoadAsset<TextAsset>("Texts/None"));
  auto s = b->LoadAsset<Sprite>("Images/Logo");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->texture().width(), 8);
  EXPECT_EQ(s->rect(), (Rect{0, 0, 4, 4}));
  EXPECT_EQ(s->pivot(), Vector2(0, 1));
  EXPECT_FLOAT_EQ(s->pixelsPerUnit(), 50);
  // A texture asked for by a sprite's path is the sprite's texture.
  EXPECT_EQ(b->LoadAsset<Texture>("Images/Logo").get(), &s->texture());
  // Loading the sprite has already made the texture, so the request is done without a frame being
  // run.
  auto tr = b->LoadAssetAsync("Images/Logo", AssetKind::Texture);
  EXPECT_TRUE(tr->isDone());
  EXPECT_EQ(tr->asset().get(), &s->texture());
}

TEST_F(BundleTest, OneFileIsNotLoadedTwiceAtOnce) {
  LogCapture log;
  const std::string path = MakeText();
  auto b = Bundle::LoadFromFile(path);
  ASSERT_TRUE(b);
  EXPECT_FALSE(Bundle::LoadFromFile(path));
  EXPECT_FALSE(Bundle::LoadFromFile(app.root() + "/b/../b/texts"));  // the same file by another path
  // A refused asynchronous load still returns a request, done at once and with no bundle, so
  // callers need not check the request itself for null.
  auto r = Bundle::LoadFromFileAsync(path);
  EXPECT_TRUE(r->isDone());
  EXPECT_FALSE(r->bundle());
  // Two direct attempts and one asynchronous one, each logged once.
  EXPECT_EQ(log.Count("already loaded"), 3u);
  // Unloading frees the file for loading again, which the second half of the test relies on.
  b->Unload(true);

  // Keeps the first load unfinished until Release, so that the second attempt surely meets a load
  // in progress. Without it the outcome would depend on timing.
  brixtest::HeldLoadingThread held;
  auto first = Bundle::LoadFromFileAsync(path);
  EXPECT_FALSE(Bundle::LoadFromFile(path));
  EXPECT_EQ(log.Count("being loaded"), 1u);
  held.Release();
  ASSERT_TRUE(app.RunUntil([&] { return first->isDone(); }, 1000000));
  EXPECT_TRUE(first->bundle());
}

TEST_F(BundleTest, DamagedBundlesFailWithAClearMessage) {
  const std::string good = MakeText();
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto write = [&](const std::string& name, const std::string& content) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its path is handed back.
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  };
  struct Case {
    std::string path;
    // Text that each logged error must contain. For the first three cases it is also the file's
    // own name. The files are written while the array is being filled, before the first load.
    const char* mention;
  } cases[] = {
      {write("truncated", bytes.substr(0, bytes.size() / 2)), "truncated"},
      {write("garbage", "not a zip at all"), "garbage"},
      {Path("missing-file"), "missing-file"},
      {[&] {
         // Changes the table of contents after it is made, so the asset is listed but its entry
         // does not exist.
         WriteTestBundle(Path("noentry"), "noentry", {{"Texts/A", "TextAsset", "a"}}, {},
                         [](nlohmann::json& toc) { toc["assets"]["Texts/A"]["entry"] = "gone.txt"; });
         return Path("noentry");
       }(),
       "missing entry 'gone.txt'"},
      {[&] {
         WriteTestBundle(Path("escape"), "escape", {{"Texts/A", "TextAsset", "a", "../a.txt"}});
         return Path("escape");
       }(),
       "outside the bundle"},
      {[&] {
         WriteTestBundle(Path("badkind"), "badkind", {{"Texts/A", "Potato", "a"}});
         return Path("badkind");
       }(),
       "unknown kind 'Potato'"},
  };
  for (const auto& c : cases) {
    // A new capture for each case: the two errors expected below are one from the direct load and
    // one from the asynchronous load of the same file.
    LogCapture log;
    EXPECT_FALSE(Bundle::LoadFromFile(c.path)) << c.path;
    auto r = Bundle::LoadFromFileAsync(c.path);
    ASSERT_TRUE(app.RunUntil([&] { return r->isDone(); }, 1000000));
    EXPECT_FALSE(r->bundle());
    ASSERT_EQ(log.Errors().size(), 2u) << c.path;
    for (const auto& e : log.Errors()) EXPECT_NE(e.find(c.mention), std::string::npos) << e;
  }
}

TEST_F(BundleTest, DamagedEntryFailsTheAssetNotTheBundle) {
  const std::string path = MakeText();
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // "alpha" is stored as is; changing it breaks its CRC.
  bytes.replace(bytes.find("alpha"), 5, "alpXa");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  LogCapture log;
  auto b = Bundle::LoadFromFile(path);
  // Opening the bundle does not read the content of its entries; the damage comes to light when
  // the asset is loaded.
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->LoadAsset<TextAsset>("Texts/A"));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("Texts/A"), std::string::npos);
  EXPECT_TRUE(b->LoadAsset<TextAsset>("Texts/B"));
}

TEST_F(BundleTest, EntryIsReadByWhatItHoldsNotByWhatItsHeaderClaims) {
  const std::string good = MakeText();
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct Case {
    uint32_t claimed;
    std::string mention;
  } cases[] = {
      {0x80000000u, "entry 'Texts/A' gives its size as 2147483648 bytes, more than the " +
                        std::to_string(Bundle::kMaxEntrySize) + " an entry may hold"},
      {200000, "entry 'Texts/A' is damaged: it holds fewer bytes than the 200000 its header gives"},
      {3, "entry 'Texts/A' is damaged: it holds more bytes than the 3 its header gives"},
  };
  // "alpha" is 5 bytes long. A claim of 200000 promises more than is there, a claim of 3 less, and
  // 0x80000000 (2147483648) is refused for being over the limit before the content matters.
  for (const auto& c : cases) {
    // Starts from the undamaged bytes each time, so one case's patch does not carry over to the
    // next.
    std::string patched = bytes;
    SetClaimedSize(patched, "Texts/A", c.claimed);
    const std::string path = Path("claims" + std::to_string(c.claimed));
    std::ofstream(path, std::ios::binary) << patched;
    LogCapture log;
    auto b = Bundle::LoadFromFile(path);
    ASSERT_TRUE(b) << c.claimed;
    EXPECT_FALSE(b->LoadAsset<TextAsset>("Texts/A"));
    ASSERT_EQ(log.Errors().size(), 1u);
    // The name in the message comes from inside the bundle: it stays 'texts' although the file is
    // called, for instance, "claims3".
    EXPECT_NE(log.Errors()[0].find("bundle 'texts': asset 'Texts/A' cannot be read: " + c.mention),
              std::string::npos)
        << log.Errors()[0];
    EXPECT_EQ(b->LoadAsset<TextAsset>("Texts/B")->text(), "beta");
    // All three files carry the bundle name 'texts', so each is released before the next is
    // loaded.
    b->Unload(true);
  }
}

TEST_F(BundleTest, ReleaseWithOrWithoutItsObjects) {
  auto b = Bundle::LoadFromFile(MakeText());
  auto a = b->LoadAsset<TextAsset>("Texts/A");
  // With false the bundle goes and its loaded assets stay; with true, as further down, they go
  // too. A Ref reads as empty once its object is gone, which is how the test sees the difference.
  b->Unload(false);
  EXPECT_FALSE(b);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(), "alpha");
  // Loaded again, the bundle makes a new object.
  auto again = Bundle::LoadFromFile(MakeText());
  auto a2 = again->LoadAsset<TextAsset>("Texts/A");
  EXPECT_NE(a2.get(), a.get());
  again->Unload(true);
  EXPECT_FALSE(a2);
  // This text came from the first load, so unloading the second bundle with its objects does not
  // touch it.
  EXPECT_TRUE(a);
  // With its bundle gone the text counts as unused. The Ref held here does not keep it alive: it
  // is emptied.
  AssetStore::UnloadUnusedAssets();
  EXPECT_FALSE(a);
}

TEST_F(BundleTest, AsynchronousLoadsFinishOnTheMainThread) {
  auto r = Bundle::LoadFromFileAsync(MakeText());
  ASSERT_TRUE(app.RunUntil([&] { return r->isDone(); }, 1000000));
  auto b = r->bundle();
  ASSERT_TRUE(b);
  // Found by the name stored in the bundle, not by its path.
  EXPECT_EQ(Bundle::FindLoaded("texts"), b.get());
  auto ar = b->LoadAssetAsync("Texts/B", AssetKind::TextAsset);
  ASSERT_TRUE(app.RunUntil([&] { return ar->isDone(); }, 1000000));
  ASSERT_TRUE(ar->asset());
  EXPECT_EQ(b->LoadAsset<TextAsset>("Texts/B").get(), ar->asset().get());
  // Answered at once: loaded already, or not there.
  EXPECT_TRUE(b->LoadAssetAsync("Texts/B")->isDone());
  // The bundle can tell without loading that "Texts/B" is not a Font, so the answer is immediate
  // and empty.
  auto none = b->LoadAssetAsync("Texts/B", AssetKind::Font);
  EXPECT_TRUE(none->isDone());
  EXPECT_FALSE(none->asset());
}

TEST_F(BundleTest, BundlesOfAnEndedAppAreReleased) {
  // The file lies below the fixture app's root, so it outlives the inner app that first loads it.
  const std::string path = MakeText("old");
  Ref<Bundle> old;
  {
    TestApp other;
    old = Bundle::LoadFromFile(path);
    ASSERT_TRUE(old);
  }
  TestApp next;
  // Would be refused as already loaded if the ended app's bundle were still registered.
  EXPECT_TRUE(Bundle::LoadFromFile(path));
  EXPECT_FALSE(old);
}

TEST(BundleManifestTest, AllDependenciesInLoadOrder) {
  BundleManifest m({{"game", {"ui", "audio"}},
                    {"ui", {"common", "fonts"}},
                    {"fonts", {"common"}},
                    {"audio", {"common"}},
                    {"loop", {"loop2"}},
                    {"loop2", {"loop"}}});
  // Each bundle comes after what it needs and appears once: "ui" leads to "common", then "fonts"
  // (whose "common" is already listed), then "ui" itself, and "audio" follows. The bundle asked
  // about is left out.
  EXPECT_EQ(m.GetAllDependencies("game"), (std::vector<std::string>{"common", "fonts", "ui", "audio"}));
  EXPECT_EQ(m.GetAllDependencies("common"), std::vector<std::string>{});
  EXPECT_EQ(m.GetAllDependencies(""), std::vector<std::string>{});
  EXPECT_EQ(m.GetAllDependencies("unknown"), std::vector<std::string>{});
  // "loop2" leads back to the start, which is not listed among its own dependencies.
  EXPECT_EQ(m.GetAllDependencies("loop"), std::vector<std::string>{"loop2"});
  auto back = BundleManifest::FromJson(m.ToJson());
  EXPECT_EQ(back->GetAllDependencies("game"), m.GetAllDependencies("game"));
}

// Bundle "b<i>" needs "b<i+1>", the last one "b0" when `cycle`.
std::map<std::string, std::vector<std::string>> Chain(size_t length, bool cycle = false) {
  // Chain(3) gives b0 needs b1, b1 needs b2, and b2 an empty list; with `cycle` b2 needs b0.
  std::map<std::string, std::vector<std::string>> direct;
  for (size_t i = 0; i < length; ++i) {
    auto& deps = direct["b" + std::to_string(i)];
    if (i + 1 < length)
      deps = {"b" + std::to_string(i + 1)};
    else if (cycle)
      deps = {"b0"};
  }
  return direct;
}

TEST(BundleManifestTest, LongChainsAndCyclesNeitherOverflowNorLoop) {
  // Far deeper than the call stack: every bundle of the chain comes back, the deepest first.
  BundleManifest deep(Chain(200000));
  auto all = deep.GetAllDependencies("b0");
  ASSERT_EQ(all.size(), 199999u);
  EXPECT_EQ(all.front(), "b199999");
  EXPECT_EQ(all.back(), "b1");
  // From b1 the walk goes to b2, then b0, and stops at b1 again. Deepest first, that gives b0, b2.
  EXPECT_EQ(BundleManifest(Chain(3, true)).GetAllDependencies("b1"), (std::vector<std::string>{"b0", "b2"}));

  // Read from a manifest file, chains up to the bound load, longer ones are refused by name.
  const size_t bound = BundleManifest::kMaxDependencyChain;
  EXPECT_EQ(BundleManifest::FromJson(BundleManifest(Chain(bound)).ToJson())->GetAllDependencies("b0").size(),
            bound - 1);
  // A cycle of exactly the bound passes: coming back to b0 does not count as one more bundle in
  // the chain.
  EXPECT_TRUE(BundleManifest::FromJson(BundleManifest(Chain(bound, true)).ToJson()));
  try {
    BundleManifest::FromJson(BundleManifest(Chain(bound + 1)).ToJson());
    FAIL() << "a chain over the bound was read";
  } catch (const AssetError& e) {
    EXPECT_EQ(std::string(e.what()),
              "the bundles that 'b0' needs form a chain of more than " + std::to_string(bound) + " bundles");
  }
}

}  // namespace
