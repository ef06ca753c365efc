#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/App.h"
#include "engine/Files.h"
#include "engine/TestApp.h"
#include "engine/tween/Random.h"
#include "resources/BrixBGRandom.h"
#include "resources/BrixResMgr.h"
#include "resources/CSLoading.h"
#include "support/BundleFixture.h"

using namespace engine;
using brix::CSLoading;
using brixtest::LogCapture;

namespace {

// Call this before the first CSLoading::Inst() of a test: that call builds the overlay from the
// file.
void WriteOverlayTemplate(const TestApp& app, const std::string& json) {
  WriteFileAtomic(app.packagePath() + "/Resources/LoadingCanvas.template.json", json);
}

// The root's scale of 2 is there to be seen changing: the first test expects 1 after the overlay
// is attached.
const char* kOverlay = R"({"name": "LoadingCanvas", "rect": {"localScale": [2, 2, 2]},
  "components": [{"type": "Canvas", "sortingOrder": 100}],
  "children": [{"name": "Spinner", "rect": {"sizeDelta": [64, 64]}, "components": [{"type": "Image"}]}]})";

}  // namespace

// Hiding before anything was shown must still build the overlay, so a later ShowLoading only has
// to enable its canvas.
TEST(CSLoading, HideAsFirstUseBuildsTheOverlayThenHidesIt) {
  TestApp app;
  WriteOverlayTemplate(app, kOverlay);
  LogCapture log;
  CSLoading::Inst()->HideLoading();
  CSLoading* loading = CSLoading::GetInstance();
  ASSERT_TRUE(loading->loadingObj);
  SceneObject* overlay = loading->loadingObj.get();
  EXPECT_EQ(overlay->parent(), loading->sceneObject());
  EXPECT_EQ(overlay->transform()->localScale(), (Vector3{1, 1, 1}));
  ASSERT_TRUE(loading->loadingCanvas);
  // Hiding switches off the canvas and keeps the objects, which is why Spinner can still be found.
  EXPECT_FALSE(loading->loadingCanvas->enabled());
  EXPECT_TRUE(overlay->Find("Spinner"));
  CSLoading::Inst()->ShowLoading();
  EXPECT_TRUE(loading->loadingCanvas->enabled());
  EXPECT_TRUE(log.Errors().empty());

  // It stays for the whole run, across scene loads.
  App::Current().RegisterScene("Other", [] {});
  // The frames run after the load request, so the checks below see the overlay after the scene
  // change.
  App::Current().LoadScene("Other");
  app.Step(2);
  EXPECT_TRUE(loading->loadingObj);
  EXPECT_EQ(CSLoading::Inst(), loading);
}

// Neither ShowLoading nor HideLoading is called, so the disabled state can come only from the
// template.
TEST(CSLoading, CanvasStartsAsTheTemplateHasIt) {
  TestApp app;
  WriteOverlayTemplate(app,
                       R"({"name": "LoadingCanvas", "components": [{"type": "Canvas", "enabled": false}]})");
  CSLoading* loading = CSLoading::Inst();
  ASSERT_TRUE(loading->loadingCanvas);
  EXPECT_FALSE(loading->loadingCanvas->enabled());
}

// Both rows leave loadingCanvas unset, one for lack of a template, the other for lack of a Canvas
// on its root. Show and Hide must then log an error and carry on.
TEST(CSLoading, WithoutTemplateOrCanvasShowAndHideOnlyLog) {
  struct Row {
    const char* name;
    const char* templateJson;  // nullptr: no template file
    const char* firstError;
  } rows[] = {
      {"no template", nullptr,
       "The loading overlay's object template \"LoadingCanvas\" is missing from the built-in resources"},
      {"no canvas on the root", R"({"name": "LoadingCanvas", "components": [{"type": "Image"}]})", nullptr},
  };
  for (const Row& r : rows) {
    // A new app for each row, since the error about the missing template is logged while the
    // overlay is built.
    TestApp app;
    if (r.templateJson) WriteOverlayTemplate(app, r.templateJson);
    LogCapture log;
    CSLoading::Inst()->ShowLoading();
    CSLoading::Inst()->HideLoading();
    std::vector<std::string> expected;
    if (r.firstError) expected.push_back(r.firstError);
    // One line for Show and one for Hide. The missing template is reported only once, before them,
    // so the second call does not report it again.
    expected.push_back("Loading canvas is not initialized!");
    expected.push_back("Loading canvas is not initialized!");
    EXPECT_EQ(log.Errors(), expected) << r.name;
    EXPECT_FALSE(CSLoading::GetInstance()->loadingCanvas) << r.name;
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

std::string SplashPng() {
  return ReadFileText(std::string(BRIX_SOURCE_DIR) + "/content/fixtures/Images/Splash/0.png");
}

// Bundles in the package data folder holding the splash pictures with the given numbers.
void WriteSplashBundles(const TestApp& app, const std::vector<int>& present) {
  // The same picture serves for all numbers; the tests tell the sprites apart by name.
  const std::string png = SplashPng();
  std::vector<brixtest::TestAsset> sprites;
  std::string index;
  for (int i : present) {
    // For number 3 this gives the sprite Images/Splash/3 and the index line
    // "Images/Splash/3:common".
    std::string path = "Images/Splash/" + std::to_string(i);
    sprites.push_back({path, "Sprite", png, path + ".png"});
    index += path + ":common\n";
  }
  const std::string root = app.packagePath() + "/data/Bundles/";
  brixtest::WriteTestBundle(root + "common", "common", sprites);
  // With no pictures the index is written all the same, just without lines, so Init still finds
  // its bundle.
  brixtest::WriteTestBundle(root + "bundleindex", "bundleindex", {{"bundleindex", "TextAsset", index}});
  brixtest::WriteTestBundle(
      root + "Android", "Android",
      {{"BundleManifest", "BundleManifest", R"({"bundles": {"common": [], "bundleindex": []}})"}});
  // Must come last, when all three bundle files are in place.
  brix::BrixResMgr::Inst()->Init(true);
}

// The image gets its sprite before BrixBGRandom is added, so the component finds it complete. A
// caller that passes a sprite keeps its own shared_ptr to it.
Image* MakeBackground(Sprite* original = nullptr) {
  auto* o = SceneObject::Create("Background");
  auto* image = o->AddComponent<Image>();
  image->sprite = Ref<Sprite>(original);
  o->AddComponent<brix::BrixBGRandom>();
  return image;
}

}  // namespace

// Pictures 0 and 3 are present and 1 and 2 are not, so a gap in the numbers must not end the
// search.
TEST(BrixBGRandom, PicksEachPresentPictureWithEqualChance) {
  TestApp app;
  WriteSplashBundles(app, {0, 3});
  // A fixed seed makes the counts the same on every run. With 400 draws between two pictures, 200
  // each is expected with a standard deviation of 10, so the limit of 160 lies four deviations
  // below.
  Random::InitState(20261223);
  std::vector<Image*> images;
  for (int i = 0; i < 400; ++i) images.push_back(MakeBackground());
  app.Step();
  std::map<std::string, int> shown;
  for (Image* im : images) {
    ASSERT_TRUE(im->sprite);
    ++shown[im->sprite->name()];
  }
  // Checked before the lookups below, because operator[] on a map adds a missing name and would
  // change the size.
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_GT(shown["Images/Splash/0"], 160);
  EXPECT_GT(shown["Images/Splash/3"], 160);
  auto* bg = images.front()->GetComponent<brix::BrixBGRandom>();
  ASSERT_EQ(bg->spriteList.size(), 2u);
  EXPECT_EQ(bg->spriteList[0]->name(), "Images/Splash/0");  // in the order of the numbers
  EXPECT_EQ(bg->mImage.get(), images.front());
}

TEST(BrixBGRandom, NoPictureLeavesTheImageAsItWas) {
  TestApp app;
  WriteSplashBundles(app, {});
  auto own = std::make_shared<Sprite>(std::make_shared<Texture>(SplashPng()));
  Image* image = MakeBackground(own.get());
  app.Step();
  // Compares pointers: the image must keep the very sprite it had, not get an equal one.
  EXPECT_EQ(image->sprite.get(), own.get());
  EXPECT_TRUE(image->GetComponent<brix::BrixBGRandom>()->spriteList.empty());
}
