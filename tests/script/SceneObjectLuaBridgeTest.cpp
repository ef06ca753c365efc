// Widgets by name on a screen: the first link of a name wins, kinds by id, deletion, and the
// links read from a template.
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/ComponentRegistry.h"
#include "engine/TestApp.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "script/SceneObjectLuaBridge.h"
#include "script/ScriptComponents.h"

using brix::SceneObjectLuaBridge;
using engine::SceneObject;

namespace {

// Creating scene objects goes with a running app, so the tests declare their TestApp before a
// Screen. The members are initialised in the order they are declared, and root must stay first
// because the others use it as their parent.
struct Screen {
  SceneObject* root = SceneObject::Create("Screen");
  SceneObject* title = SceneObject::Create("Title", root);
  SceneObject* other = SceneObject::Create("OtherTitle", root);
  SceneObject* plain = SceneObject::Create("Plain", root);
  SceneObjectLuaBridge* bridge = nullptr;
  Screen() {
    title->AddComponent<engine::TextLabel>();
    other->AddComponent<engine::Image>();
    root->SetActive(false);  // links are scene data, set before the creation step
    bridge = root->AddComponent<SceneObjectLuaBridge>();
    // The list covers the cases the lookups must tell apart: a name given twice, a plain object
    // without a widget, an object that a test destroys later, and a link that was never set.
    bridge->Links = {{"Title", engine::Ref<SceneObject>(title)},
                     {"Title", engine::Ref<SceneObject>(other)},
                     {"Plain", engine::Ref<SceneObject>(plain)},
                     {"Gone", engine::Ref<SceneObject>(SceneObject::Create("Gone", root))},
                     {"Unset", {}}};
    // Activating the root lets the bridge's creation step run with Links already filled, which is
    // what makes the names resolvable.
    root->SetActive(true);
  }
};

// An unknown name, or a known one without the wanted component, gives null. A known name whose
// object is gone or was never set is treated differently, as the checks after the destruction
// show.
TEST(SceneObjectLuaBridgeTest, LooksUpWidgetsAndTheirComponentsByName) {
  engine::TestApp app;
  Screen s;
  EXPECT_EQ(s.bridge->GetSceneObjectFromChildObj("Title").get(), s.title);  // the first link wins
  EXPECT_EQ(s.bridge->GetComponentFromChildObj(7, "Title"), s.title->GetComponent<engine::TextLabel>());
  EXPECT_EQ(s.bridge->GetComponentFromChildObj(11, "Title"), nullptr);  // no image on it
  EXPECT_EQ(s.bridge->GetComponentFromChildObj(28, "Title"), nullptr);  // no kind for 28
  EXPECT_EQ(s.bridge->GetComponentFromChildObj(7, "Nobody"), nullptr);
  EXPECT_FALSE(s.bridge->GetSceneObjectFromChildObj("Nobody"));
  EXPECT_EQ(s.bridge->GetComponentFromSelf(22), s.bridge);
  EXPECT_EQ(s.bridge->GetComponentFromSelf(1), nullptr);  // a plain transform, no layout rectangle
  EXPECT_EQ(s.bridge->GetComponentFromSelf(11), nullptr);

  app.DestroyImmediate(s.root->Find("Gone"));
  EXPECT_FALSE(s.bridge->GetSceneObjectFromChildObj("Gone"));
  // For a dead or unset link the component lookup throws, although the object lookup for Gone just
  // gave an empty reference. "Nobody" above gave null, so the exception marks a broken link and
  // not an unknown name.
  for (const char* name : {"Gone", "Unset"})
    EXPECT_THROW(s.bridge->GetComponentFromChildObj(7, name), std::runtime_error) << name;

  // A second InitWidgets only adds names not seen before.
  s.bridge->Links.insert(s.bridge->Links.begin(), {"Plain", engine::Ref<SceneObject>(s.title)});
  s.bridge->Links.push_back({"Late", engine::Ref<SceneObject>(s.other)});
  s.bridge->InitWidgets();
  // "Plain" now stands first in Links with the title object, but the name was already known and
  // keeps its first object. Only "Late" is new and gets added.
  EXPECT_EQ(s.bridge->GetSceneObjectFromChildObj("Plain").get(), s.plain);
  EXPECT_EQ(s.bridge->GetSceneObjectFromChildObj("Late").get(), s.other);
}

TEST(SceneObjectLuaBridgeTest, DeleteAndDeleteDelay) {
  // The frames are 0.1 seconds long, fine enough to check the screen shortly before and shortly
  // after its two second delay.
  engine::TestApp app(0.1f);
  Screen now, later;
  // The references are taken before the deletion because they test false once the object is
  // destroyed; the raw pointers in Screen would dangle.
  engine::Ref<SceneObject> nowRoot(now.root), laterRoot(later.root);
  now.bridge->Delete();
  later.bridge->DeleteDelay(2);
  app.Step(1);
  EXPECT_FALSE(nowRoot);
  // One frame and 1.8 seconds make 1.9, still below the delay of 2, so the screen must be alive
  // and its lookups must work. The 0.3 seconds that follow bring it to 2.2, past the delay.
  app.StepSeconds(1.8);
  ASSERT_TRUE(laterRoot);
  EXPECT_EQ(later.bridge->GetSceneObjectFromChildObj("Plain").get(), later.plain);
  app.StepSeconds(0.3);
  EXPECT_FALSE(laterRoot);
}

TEST(SceneObjectLuaBridgeTest, LinksComeFromTheTemplate) {
  engine::TestApp app;
  // The template names the bridge by its type string, so the script components have to be
  // registered before the template is parsed and built.
  brix::RegisterScriptComponents();
  // linkNames and linkWidgets are parallel lists paired by position: "Title" goes with the first
  // ref, "Icon" with the second. The refs name children that appear further down in the same
  // template.
  auto parsed = engine::ComponentRegistry::Parse(R"json({
    "name": "Screen",
    "components": [{"type": "SceneObjectLuaBridge", "linkNames": ["Title", "Icon"],
                    "linkWidgets": [{"ref": "Title"}, {"ref": "Icon"}]}],
    "children": [{"name": "Title", "components": [{"type": "TextLabel", "text": "Hi"}]}, {"name": "Icon"}]
  })json",
                                                 "screen");
  SceneObject* root = engine::ComponentRegistry::Build(*parsed, nullptr);
  auto* bridge = root->GetComponent<SceneObjectLuaBridge>();
  ASSERT_NE(bridge, nullptr);
  ASSERT_EQ(bridge->Links.size(), 2u);
  EXPECT_EQ(bridge->GetSceneObjectFromChildObj("Icon").get(), root->Find("Icon"));
  // The lookup returns a general component pointer, so the cast also proves that kind 7 found a
  // TextLabel and not merely something on that object.
  auto* label = dynamic_cast<engine::TextLabel*>(bridge->GetComponentFromChildObj(7, "Title"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "Hi");
  // Writing the built tree must give the names back in the template's own form and order.
  const std::string written = engine::ComponentRegistry::Write(*root);
  EXPECT_NE(written.find("\"linkNames\":[\"Title\",\"Icon\"]"), std::string::npos) << written;
}

}  // namespace
