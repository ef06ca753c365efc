/*
 * Drives components through their whole life as data: JSON is parsed and checked, built into
 * objects, copied, written back, and edited field by field on a live object. Registration ties
 * each JSON key to a member or a getter and setter, and the later steps depend on it. Parse finds
 * wrong names, types and ranges before anything is built; Build then creates the objects, fills in
 * references and asks a resolver for assets. Probe has a field for each supported kind, and most
 * tests start from the same template around it. Errors in the data arrive as TemplateError, while
 * an asset missing at build time is just logged.
 */
#include <gtest/gtest.h>

#include "engine/ComponentRegistry.h"
#include "engine/TestApp.h"
#include "engine/assets/TextAsset.h"
#include "support/BundleFixture.h"

using namespace engine;

namespace {

enum class Mode { Slow = 0, Fast = 1 };
// The numbers have to match the enumerators of Mode, since fields are read and written by these
// names. A refused value is answered with the names in this order, "Slow, Fast".
constexpr EnumName kModes[] = {{0, "Slow"}, {1, "Fast"}};

class Label : public Behaviour {
 public:
  std::string text;
};

class Probe : public Behaviour {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string title;
  Vector2 size_{};
  Vector3 offset{};
  Color tint{};
  Rect area{};
  Mode mode = Mode::Slow;
  Ref<SceneObject> target;
  Ref<Label> label;
  Ref<TextAsset> text;
  std::vector<int> numbers;
  std::vector<Ref<SceneObject>> targets;
  // What the fields held when the creation step ran.
  std::string titleAtCreate;
  bool labelAtCreate = false;

  // Reached through a getter and setter, unlike the plain members, so that both ways of
  // registering a field are covered.
  Vector2 size() const { return size_; }
  void SetSize(Vector2 v) { size_ = v; }

 protected:
  // Takes a snapshot, because a look at the fields after Build could not tell whether they were
  // set before or after this step.
  void OnCreate() override {
    titleAtCreate = title;
    labelAtCreate = static_cast<bool>(label);
  }
};

// The strings are the keys used in the JSON and in error messages; renaming one breaks the
// templates below, not the compilation.
void RegisterTestKinds() {
  ComponentRegistry::Register<Label>("Label").Field("text", &Label::text);
  ComponentRegistry::Register<Probe>("Probe")
      .Field("flag", &Probe::flag)
      .Field("count", &Probe::count)
      .Field("speed", &Probe::speed)
      .Field("title", &Probe::title)
      .Field("size", &Probe::size, &Probe::SetSize)
      .Field("offset", &Probe::offset)
      .Field("tint", &Probe::tint)
      .Field("area", &Probe::area)
      .Enum("mode", &Probe::mode, kModes)
      .Field("target", &Probe::target)
      .Field("label", &Probe::label)
      .Field("text", &Probe::text)
      .Field("numbers", &Probe::numbers)
      .Field("targets", &Probe::targets);
}

// Reference paths start at the root without naming it: "" is Root itself, "A" its child, "A/B" the
// grandchild. `size` is given as an array and `offset` as an object, and `tint` leaves out its
// alpha, so these spellings are covered as well.
const char* kTemplate = R"({
  "name": "Root",
  "components": [{"type": "Probe", "flag": true, "count": 3, "speed": 1.5, "title": "hi", "size": [2, 3],
                  "offset": {"x": 1, "y": 2, "z": 3}, "tint": [1, 0, 0], "area": [1, 2, 3, 4], "mode": "Fast",
                  "target": {"ref": "A/B"}, "label": {"ref": "A", "component": "Label"},
                  "text": {"asset": "Texts/Hello"}, "numbers": [1, 2, 3], "targets": [{"ref": ""}, {"ref": "A"}]}],
  "children": [{"name": "A", "components": [{"type": "Label", "text": "a"}],
                "children": [{"name": "B", "active": false}]}]
})";

class ComponentRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ComponentRegistry::AddRegistrar(&RegisterTestKinds); }
  TestApp app;
};

TEST_F(ComponentRegistryTest, BuildsEveryFieldKindBeforeTheCreationStep) {
  auto hello = std::make_shared<TextAsset>("hello");
  hello->SetName("Texts/Hello");
  auto parsed = ComponentRegistry::Parse(kTemplate, "T");
  // The parsed template lists the assets it needs before anything is built. The kind is not in the
  // JSON; it follows from the type of the field, here Ref<TextAsset>.
  ASSERT_EQ(ComponentRegistry::AssetReferences(*parsed).size(), 1u);
  EXPECT_EQ(ComponentRegistry::AssetReferences(*parsed)[0].path, "Texts/Hello");
  EXPECT_EQ(ComponentRegistry::AssetReferences(*parsed)[0].kind, AssetKind::TextAsset);

  // Build asks this function for each asset by path and kind. Matching both shows that the kind is
  // passed on rightly; a null answer means not found.
  SceneObject* root = ComponentRegistry::Build(*parsed, [&](const std::string& p, AssetKind k) -> Ref<Asset> {
    return p == "Texts/Hello" && k == AssetKind::TextAsset ? Ref<Asset>(hello) : nullptr;
  });
  auto* p = root->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(root->activeInHierarchy());
  EXPECT_EQ(p->titleAtCreate, "hi");
  // The label sits on child A, so A and its components must exist before the root's creation step
  // runs.
  EXPECT_TRUE(p->labelAtCreate);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, 3);
  EXPECT_FLOAT_EQ(p->speed, 1.5f);
  EXPECT_EQ(p->size(), Vector2(2, 3));
  EXPECT_EQ(p->offset, Vector3(1, 2, 3));
  // Three numbers were given; the alpha becomes 1.
  EXPECT_EQ(p->tint, (Color{1, 0, 0, 1}));
  EXPECT_EQ(p->area, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(p->mode, Mode::Fast);
  EXPECT_EQ(p->target.get(), root->Find("A/B"));
  EXPECT_FALSE(root->Find("A/B")->activeSelf());
  EXPECT_EQ(p->label.get(), root->Find("A")->GetComponent<Label>());
  EXPECT_EQ(p->text.get(), hello.get());
  EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(p->targets.size(), 2u);
  EXPECT_EQ(p->targets[0].get(), root);
  EXPECT_EQ(p->targets[1].get(), root->Find("A"));
}

TEST_F(ComponentRegistryTest, RefusesBadTemplatesNamingTemplateObjectAndField) {
  struct Case {
    const char* json;
    // All of these must appear in the one message. They name the place of the fault as template,
    // object path and field, as far as it is known.
    std::vector<const char*> mentions;
  } cases[] = {
      {R"({"name": "R", "children": [{"name": "C", "components": [{"type": "Nope"}]}]})",
       {"'T'", "'R/C'", "'Nope'"}},
      {R"({"name": "R", "components": [{"type": "Probe", "speeed": 1}]})",
       {"'T'", "'R'", "'speeed'", "did you mean 'speed'?"}},
      // Typos get the closest names; a name far from all gets the list of fields.
      {R"({"name": "R", "components": [{"type": "Probe", "Count": 1}]})", {"did you mean 'count'?"}},
      {R"({"name": "R", "components": [{"type": "Probe", "zzzzzz": 1}]})",
       {"its fields: ", "speed", "count"}},
      {R"({"name": "R", "components": [{"type": "Prob"}]})",
       {"'Prob'", "did you mean 'Probe'", "--components-reference"}},
      {R"({"name": "R", "component": []})", {"'component'", "did you mean 'components'?"}},
      {R"({"name": "R", "components": [{"type": "Probe", "count": "3"}]})",
       {"'R'", "Probe.count", "integer"}},
      {R"({"name": "R", "components": [{"type": "Probe", "mode": "Medium"}]})", {"Probe.mode", "Slow, Fast"}},
      {R"({"name": "R", "components": [{"type": "Probe", "size": [1]}]})", {"Probe.size"}},
      {R"({"name": "R", "components": [{"type": "Probe", "target": {"ref": "Missing"}}]})",
       {"Probe.target", "'Missing'"}},
      {R"({"name": "R", "components": [{"type": "Probe", "label": {"ref": ""}}]})",
       {"Probe.label", "no component 'Label'"}},
      {R"({"name": "R", "components": [{"type": "Probe", "text": "Texts/Hello"}]})", {"Probe.text", "asset"}},
      {R"({"name": "R", "colour": 1})", {"'R'", "'colour'"}},
      // Numbers beyond the field's type would not come back as they were read.
      {R"({"name": "R", "components": [{"type": "Probe", "speed": 1e39}]})",
       {"Probe.speed", "1e+39", "float"}},
      {R"({"name": "R", "components": [{"type": "Probe", "size": [1, -1e39]}]})", {"Probe.size", "float"}},
      {R"({"name": "R", "components": [{"type": "Probe", "count": 3000000000}]})",
       {"Probe.count", "3000000000", "-2147483648 to 2147483647"}},
      {R"({"name": "R", "components": [{"type": "Probe", "numbers": [1, -18446744073709551615]}]})",
       {"Probe.numbers"}},
      {R"({"name": "R", )", {"'T'", "JSON"}},
  };
  for (const auto& c : cases) {
    try {
      // Parse alone must refuse these, the missing reference target included, so no objects have
      // to be cleaned up afterwards.
      ComponentRegistry::Parse(c.json, "T");
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const TemplateError& e) {
      for (const char* m : c.mentions)
        EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << e.what();
    }
  }
}

// {"name": "L1", "children": [{"name": "L2", "children": [...]}]}, `depth` objects deep.
std::string Nested(size_t depth) {
  std::string open, close;
  for (size_t i = 1; i <= depth; ++i) {
    open += R"({"name": "L)" + std::to_string(i) + "\"" + (i < depth ? R"(, "children": [)" : "");
    // The new closing part goes in front, since the innermost object closes first. Depth 2 gives
    // {"name": "L1", "children": [{"name": "L2"}]}.
    close = (i < depth ? "]}" : "}") + close;
  }
  return open + close;
}

TEST_F(ComponentRegistryTest, NestingIsBoundedWithAnErrorNamingTheTemplate) {
  const size_t bound = ComponentRegistry::kMaxObjectDepth;
  // Exactly the bound is still accepted. What comes back is L1, the root of the chain.
  SceneObject* deepest = ComponentRegistry::Build(*ComponentRegistry::Parse(Nested(bound), "T"), nullptr);
  // Paths begin below the root, so this one starts at L2 and runs "L2/L3/..." down to the last
  // level.
  std::string path = "L2";
  for (size_t i = 3; i <= bound; ++i) path += "/L" + std::to_string(i);
  ASSERT_TRUE(deepest->Find(path));
  // What Write makes of the deepest allowed tree must be readable again.
  EXPECT_TRUE(ComponentRegistry::Parse(ComponentRegistry::Write(*deepest), "T"));
  // 30 000 levels overflowed the stack.
  for (size_t depth : {bound + 1, size_t{30000}}) {
    // The message names the outermost object of the chain, L1, and is the same for both depths and
    // for scenes.
    const std::string want =
        "template 'T': objects nest deeper than " + std::to_string(bound) + " levels below 'L1'";
    try {
      ComponentRegistry::Parse(Nested(depth), "T");
      ADD_FAILURE() << depth << " levels were read";
    } catch (const TemplateError& e) {
      EXPECT_EQ(e.what(), want);
    }
    try {
      // The flat object in front shows that the message names the top object that nests too
      // deeply, not simply the first in the scene.
      ComponentRegistry::ParseScene(R"({"objects": [{"name": "Flat"}, )" + Nested(depth) + "]}", "T");
      ADD_FAILURE() << depth << " levels were read from a scene";
    } catch (const TemplateError& e) {
      EXPECT_EQ(e.what(), want);
    }
  }
}

TEST_F(ComponentRegistryTest, ObjectsWithoutANameGetTheTemplatesOrObject) {
  // The template's path is "UI/Shop", and its last part becomes the name of a root that has none.
  // Unnamed objects below the root are called "Object", at whatever level.
  SceneObject* root = ComponentRegistry::Build(
      *ComponentRegistry::Parse(R"({"children": [{}, {"name": "B", "children": [{}]}]})", "UI/Shop"),
      nullptr);
  EXPECT_EQ(root->name(), "Shop");
  ASSERT_EQ(root->childCount(), 2u);
  EXPECT_EQ(root->GetChild(0)->name(), "Object");
  EXPECT_EQ(root->GetChild(1)->GetChild(0)->name(), "Object");
}

TEST_F(ComponentRegistryTest, MissingAssetIsLoggedAndLeftEmpty) {
  brixtest::LogCapture log;
  auto parsed = ComponentRegistry::Parse(kTemplate, "T");
  // Without a resolver no asset can be found. The object is still built, and the single error
  // names both the field and the asset path.
  SceneObject* root = ComponentRegistry::Build(*parsed, nullptr);
  EXPECT_FALSE(root->GetComponent<Probe>()->text);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("Probe.text"), std::string::npos);
  EXPECT_NE(log.Errors()[0].find("Texts/Hello"), std::string::npos);
}

TEST_F(ComponentRegistryTest, CopyRemapsInnerReferencesAndKeepsOuterOnes) {
  auto parsed = ComponentRegistry::Parse(kTemplate, "T");
  SceneObject* outside = SceneObject::Create("Outside");
  SceneObject* root = ComponentRegistry::Build(*parsed, nullptr);
  // Becomes the third target, after the root and A from the template. It points outside the tree
  // being copied.
  root->GetComponent<Probe>()->targets.push_back(Ref<SceneObject>(outside));

  SceneObject* copy = ComponentRegistry::Copy(*root);
  ASSERT_NE(copy, root);
  auto* p = copy->GetComponent<Probe>();
  EXPECT_EQ(p->title, "hi");
  // References into the copied tree must lead to the matching object of the copy, not back to the
  // original. The target that lies outside has no counterpart and is kept as it is.
  EXPECT_EQ(p->target.get(), copy->Find("A/B"));
  EXPECT_EQ(p->label.get(), copy->Find("A")->GetComponent<Label>());
  EXPECT_EQ(p->targets[0].get(), copy);
  EXPECT_EQ(p->targets[2].get(), outside);
  EXPECT_EQ(copy->Find("A")->GetComponent<Label>()->text, "a");
  EXPECT_FALSE(copy->Find("A/B")->activeSelf());
}

TEST_F(ComponentRegistryTest, CopyOfAnUnregisteredKindFailsAndLeavesNothing) {
  class Unknown : public Behaviour {};
  SceneObject* src = SceneObject::Create("Src");
  // The unregistered kind sits on a child, so the failure comes from below the root that is being
  // copied.
  SceneObject::Create("Child", src)->AddComponent<Unknown>();
  const size_t roots = app.activeScene().roots().size();
  EXPECT_THROW(ComponentRegistry::Copy(*src), TemplateError);
  // The same count as before means no half-made copy is left among the scene's roots.
  EXPECT_EQ(app.activeScene().roots().size(), roots);
}

TEST_F(ComponentRegistryTest, WrittenObjectsReadBackTheSame) {
  auto parsed = ComponentRegistry::Parse(kTemplate, "T");
  SceneObject* root = ComponentRegistry::Build(*parsed, nullptr);
  // The template sets no position, so this value can reach the second object just through the
  // written text.
  root->transform()->SetLocalPosition({4, 5, 6});
  const std::string written = ComponentRegistry::Write(*root);
  SceneObject* again = ComponentRegistry::Build(*ComponentRegistry::Parse(written, "W"), nullptr);
  // Comparing the two written texts covers the whole tree at once; a field lost or changed on
  // reading would make them differ.
  EXPECT_EQ(ComponentRegistry::Write(*again), written);
  EXPECT_EQ(again->transform()->localPosition(), Vector3(4, 5, 6));
  // The reference was written as a path and must be resolved inside the new tree.
  EXPECT_EQ(again->GetComponent<Probe>()->label.get(), again->Find("A")->GetComponent<Label>());
}

}  // namespace

// A live component's fields read and set one at a time, as a tool that shows a running game does.
TEST_F(ComponentRegistryTest, LiveFieldsAreWrittenAndSetOneAtATime) {
  auto hello = std::make_shared<TextAsset>("hello");
  // The written form of an asset reference is its name, so without this the expected "Texts/Hello"
  // would not appear below.
  hello->SetName("Texts/Hello");
  const AssetResolver resolve = [&](const std::string& p, AssetKind k) -> Ref<Asset> {
    return p == "Texts/Hello" && k == AssetKind::TextAsset ? Ref<Asset>(hello) : nullptr;
  };
  SceneObject* root = ComponentRegistry::Build(*ComponentRegistry::Parse(kTemplate, "T"), resolve);
  auto* p = root->GetComponent<Probe>();
  // The pieces are looked for one by one, so neither the order of the fields nor the others in the
  // text matter. There are no spaces, and the float parts of `size` come out as 2.0 and 3.0.
  const std::string fields = ComponentRegistry::WriteFields(*p);
  for (const char* written : {R"("mode":"Fast")", R"("size":[2.0,3.0])", R"("target":{"ref":"A/B"})",
                              R"("text":{"asset":"Texts/Hello"})", R"("numbers":[1,2,3])"})
    EXPECT_NE(fields.find(written), std::string::npos) << written << " in " << fields;

  struct Set {
    const char* field;
    const char* json;
  };
  // Each value is a piece of JSON, so a string needs its own quotes and `null` empties a
  // reference.
  for (const Set& s : {Set{"size", "[5, 6]"}, Set{"mode", R"("Slow")"}, Set{"numbers", "[7]"},
                       Set{"title", R"("new")"}, Set{"text", "null"}})
    ComponentRegistry::SetField(*p, s.field, s.json, resolve);
  EXPECT_EQ(p->size(), Vector2(5, 6));
  EXPECT_EQ(p->mode, Mode::Slow);
  EXPECT_EQ(p->numbers, (std::vector<int>{7}));
  EXPECT_EQ(p->title, "new");
  EXPECT_FALSE(p->text);
  ComponentRegistry::SetField(*p, "text", R"({"asset": "Texts/Hello"})", resolve);
  EXPECT_EQ(p->text.get(), hello.get());

  // Refused with the field's name, and the field keeps its value.
  for (const Set& s : {Set{"count", R"("three")"}, Set{"mode", R"("Medium")"}, Set{"nothing", "1"},
                       Set{"target", R"({"ref": "A"})"}, Set{"text", R"({"asset": "Texts/Missing"})"},
                       Set{"count", "not json"}}) {
    try {
      // Stricter than Build in one point: an asset that cannot be found is refused here instead of
      // logged and left empty. An object reference is refused too, although "A" is a child of this
      // root and the same form is valid in a template.
      ComponentRegistry::SetField(*p, s.field, s.json, resolve);
      ADD_FAILURE() << s.field << " = " << s.json << " was accepted";
    } catch (const TemplateError& e) {
      // The field's name is required in each message, also when the value is not JSON at all or
      // the field does not exist.
      EXPECT_NE(std::string(e.what()).find(s.field), std::string::npos) << e.what();
    }
  }
  // Still the template's value after two refused attempts, one with a string and one with
  // unreadable text.
  EXPECT_EQ(p->count, 3);
  EXPECT_EQ(p->target.get(), root->Find("A/B"));
  EXPECT_EQ(p->text.get(), hello.get());
}
