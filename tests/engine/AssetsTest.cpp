/*
 * Exercises the path from asset files on disk to live objects: file names become asset paths and
 * kinds, bytes are decoded into assets, and scenes and templates are built with references to
 * them. The fixture writes files into the app's package or into bundles, loads them through the
 * engine, and checks what came out. Holder is the probe in the scene and template tests: it copies
 * its text during creation, so its `seen` value shows that the reference was filled in before the
 * creation step ran. Bad input is expected to give an empty reference, a logged error or an
 * AssetError, depending on the entry point.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/App.h"
#include "engine/Files.h"
#include "engine/TestApp.h"
#include "engine/assets/AssetFiles.h"
#include "engine/assets/Material.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFiles.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/bundle/Bundle.h"
#include "support/BundleFixture.h"

using namespace engine;

namespace {

class Holder : public Behaviour {
 public:
  Ref<TextAsset> text;
  std::string seen;

 protected:
  // An empty reference gives "none", so a test can tell a text that did not resolve from one that
  // was still unset.
  void OnCreate() override { seen = text ? std::string(text->text()) : "none"; }
};
void RegisterHolder() { ComponentRegistry::Register<Holder>("Holder").Field("text", &Holder::text); }

class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override { ComponentRegistry::AddRegistrar(&RegisterHolder); }
  // The name may hold folders and keeps its file ending, while Resources::Load takes the same name
  // without the ending.
  void Resource(const std::string& name, const std::string& bytes) {
    WriteFileAtomic(app.packagePath() + "/Resources/" + name, bytes);
  }
  TestApp app;
};

TEST(AssetFilesTest, KindAndPathFollowTheFileEnding) {
  struct Case {
    const char* file;
    const char* path;
    AssetKind kind;
  } cases[] = {
      {"LuaScripts/game.rules.lua", "LuaScripts/game.rules", AssetKind::TextAsset},
      {"UI/Login.template.json", "UI/Login", AssetKind::ObjectTemplate},
      {"Fx/Glow.mat.json", "Fx/Glow", AssetKind::Material},
      {"Config/a.json", "Config/a", AssetKind::TextAsset},
      {"Images/Splash/0.png", "Images/Splash/0", AssetKind::Sprite},
      {"Fonts/A.otf", "Fonts/A", AssetKind::Font},
      {"Sfx/click.ogg", "Sfx/click", AssetKind::SoundClip},
  };
  // The longest known ending decides: "UI/Login.template.json" loses both parts, while a plain
  // ".json" is a text. In "game.rules.lua" just ".lua" goes, so ".rules" stays in the asset path.
  for (const auto& c : cases) {
    auto a = AssetFileFromPath(c.file);
    ASSERT_TRUE(a) << c.file;
    EXPECT_EQ(a->assetPath, c.path);
    EXPECT_EQ(a->kind, c.kind) << c.file;
  }
  // Ends in ".json" as well, but ".sprite.json" gives no asset of its own, not even a TextAsset.
  EXPECT_FALSE(AssetFileFromPath("Images/Splash/0.sprite.json"));
  EXPECT_FALSE(AssetFileFromPath("notes.md"));
}

TEST_F(AssetsTest, BuiltInResourcesByNameWithoutEnding) {
  Resource("AndroidAppConfig.json", R"({"a": 1})");
  Resource("Fx/Glow.mat.json", R"({"shader": "UI/Glow", "floats": {"_Power": 2.5}})");
  // The length 44 is given because the header holds zero bytes, and a string made from the bare
  // literal would end at the first one.
  Resource("Sfx/beep.wav",
           std::string(
               "RIFF\xa4\x3e\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x40\x1f\0\0\x80\x3e\0\0\2\0\x10\0data\x80\x3e\0\0",
               44) +
               std::string(16000, '\0'));
  auto cfg = Resources::Load<TextAsset>("AndroidAppConfig");
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->text(), R"({"a": 1})");
  // The second load must return the very same object, so the pointers are compared and not the
  // texts.
  EXPECT_EQ(Resources::Load<TextAsset>("AndroidAppConfig").get(), cfg.get());
  auto mat = Resources::Load<Material>("Fx/Glow");
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->shader(), "UI/Glow");
  EXPECT_FLOAT_EQ(mat->GetFloat("_Power"), 2.5f);
  auto clip = Resources::Load<SoundClip>("Sfx/beep");
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->length(), 1.f);
  EXPECT_FALSE(Resources::Load<TextAsset>("Missing"));
  EXPECT_FALSE(Resources::Load<TextAsset>("../AndroidAppConfig"));
}

TEST_F(AssetsTest, SceneFilesBuildTheirObjects) {
  Resource("Hello.txt", "hello");
  Resource("scenes/Game.scene.json",
           R"({"objects": [{"name": "A", "components": [{"type": "Holder", "text": {"asset": "Hello"}}]},
                           {"name": "B", "active": false}]})");
  Resource("scenes/Broken.scene.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
  // The scene loader has to be installed before LoadScene is asked for a scene by name. Each load
  // is followed by a Step before the active scene is looked at.
  SceneFiles::Install(app);
  ASSERT_TRUE(app.LoadScene("Game"));
  app.Step();
  ASSERT_EQ(app.activeScene().roots().size(), 2u);
  EXPECT_EQ(app.activeScene().roots()[0]->GetComponent<Holder>()->seen, "hello");
  EXPECT_FALSE(app.activeScene().roots()[1]->activeSelf());

  // Capturing starts after the good load, so the counts below cover just the two failing ones.
  brixtest::LogCapture log;
  app.LoadScene("Broken");
  app.Step();
  app.LoadScene("Missing");
  app.Step();
  EXPECT_EQ(log.Count("'Nope'"), 1u);
  EXPECT_EQ(log.Count("Missing.scene.json"), 1u);
  // Neither could be loaded: the scene on the screen stays, objects and all.
  EXPECT_EQ(app.activeScene().name(), "Game");
  ASSERT_EQ(app.activeScene().roots().size(), 2u);
  EXPECT_EQ(app.activeScene().roots()[0]->GetComponent<Holder>()->seen, "hello");
  EXPECT_EQ(log.Count("the scene 'Game' stays"), 2u);
}

TEST_F(AssetsTest, TemplatesResolveAssetsInTheirBundleThenDependenciesThenBuiltIns) {
  // Each text exists in one place alone: "Own" in the template's bundle, "Shared" in the bundle it
  // depends on, "Builtin" in the package. Each child therefore proves one of the three lookups,
  // though not which would win if a name existed twice.
  Resource("Builtin.txt", "builtin");
  const std::string dir = app.root() + "/b/";
  brixtest::WriteTestBundle(dir + "base", "base", {{"Texts/Shared", "TextAsset", "shared"}});
  const char* tmpl = R"({"name": "T", "children": [
      {"name": "Own", "components": [{"type": "Holder", "text": {"asset": "Texts/Own"}}]},
      {"name": "Dep", "components": [{"type": "Holder", "text": {"asset": "Texts/Shared"}}]},
      {"name": "Builtin", "components": [{"type": "Holder", "text": {"asset": "Builtin"}}]}]})";
  brixtest::WriteTestBundle(dir + "top", "top",
                            {{"T", "ObjectTemplate", tmpl}, {"Texts/Own", "TextAsset", "own"}}, {"base"});
  auto base = Bundle::LoadFromFile(dir + "base");
  auto top = Bundle::LoadFromFile(dir + "top");
  auto t = top->LoadAsset<ObjectTemplate>("T");
  ASSERT_TRUE(t);
  SceneObject* a = t->Instantiate();
  SceneObject* b = t->Instantiate();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Find("Own")->GetComponent<Holder>()->seen, "own");
  EXPECT_EQ(a->Find("Dep")->GetComponent<Holder>()->seen, "shared");
  EXPECT_EQ(a->Find("Builtin")->GetComponent<Holder>()->seen, "builtin");
  // A copy of a live object keeps its asset references.
  SceneObject* c = Instantiate(*a);
  // Pointers are compared because equal text would also pass if the copy had loaded a second
  // asset.
  EXPECT_EQ(c->Find("Dep")->GetComponent<Holder>()->text.get(),
            a->Find("Dep")->GetComponent<Holder>()->text.get());
}

TEST(AssetFilesTest, MetadataNumbersBeyondTheFloatRangeAreRefusedByName) {
  // An 8 x 4 PNG as far as its header goes.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x08\0\0\0\x04", 24);
  struct Case {
    AssetKind kind;
    // The sprite cases carry the bad number in the metadata, the material case in the asset's own
    // bytes with empty metadata. A float ends near 3.4e38, so 1e39 does not fit.
    std::string bytes, meta, mention;
  } cases[] = {
      {AssetKind::Sprite, png, R"({"pixelsPerUnit": 1e39})",
       "'pixelsPerUnit' is 1e+39, outside the range of a float"},
      {AssetKind::Sprite, png, R"({"rect": [0, 0, -1e39, 4]})", "'rect' is -1e+39"},
      {AssetKind::Material, R"({"floats": {"_Glow": 1e39}})", "", "'floats._Glow' is 1e+39"},
  };
  for (const auto& c : cases) {
    try {
      DecodeAsset(c.kind, "A/B", c.bytes, c.meta);
      // ADD_FAILURE records the miss and goes on, so the remaining cases still run.
      ADD_FAILURE() << "read " << c.meta << c.bytes;
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find("'A/B': " + c.mention), std::string::npos) << e.what();
    }
  }
}

}  // namespace
