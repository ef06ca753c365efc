// The component kinds as scripts name them, made from each kind's own declaration: every id and
// every name once, the ids and names scripts hold unchanged, and every kind documented.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/ComponentRegistry.h"
#include "script/BrixLuaEngine.h"
#include "script/ComponentType.h"

namespace {

using engine::ComponentInfo;
using engine::ComponentRegistry;

// What scripts hold: ComponentType's ids and names, which never change.
const std::vector<std::pair<int, std::string>> kScriptContract = {
    {0, "Canvas"},
    {1, "LayoutRect"},
    {2, "AnimationPlayer"},
    {3, "Graphic"},
    {4, "MaskableGraphic"},
    {5, "CanvasScaler"},
    {6, "PointerHitTester"},
    {7, "Text"},
    {8, "RichTextLabel"},
    {9, "TextInputField"},
    {10, "Button"},
    {11, "Image"},
    {12, "RawImage"},
    {13, "ScrollView"},
    {14, "Scrollbar"},
    {15, "Toggle"},
    {16, "ToggleGroup"},
    {17, "GridLayout"},
    {18, "ContentSizeFitter"},
    {19, "Slider"},
    {20, "CanvasGroup"},
    {21, "SoundSource"},
    {22, "SceneObjectLuaBridge"},
    {23, "DynamicScrollView"},
    {24, "DynamicScrollViewCell"},
    {25, "LayoutElement"},
    {26, "BrixAudioSource"},
    {27, "SpriteRenderer"},
    {28, "UITextGradient"},
    {29, "HorizontalLayout"},
    {30, "VerticalLayout"},
    {31, "TextTyper"},
    {32, "DragClickObj"},
    {33, "Camera"},
    {34, "AspectRatioFitter"},
    {35, "MonsterAnimation2D"},
    {36, "GrayscaleController"},
    {37, "ShatterImage"},
    {38, "IconAnimator"},
};

TEST(ComponentTypeTest, TheDeclarationsGiveEveryIdAndNameScriptsHoldOnceAndEveryKindIsDocumented) {
  std::vector<std::pair<int, std::string>> names;
  for (const auto& row : brix::ComponentTypeNames()) names.emplace_back(row.value, row.name);
  EXPECT_EQ(names, kScriptContract);

  // Every declared id but the reserved ones leads to its kind; the reserved ones to nothing.
  const auto kinds = ComponentRegistry::KindsWithIds();
  EXPECT_EQ(kinds.size() + std::size(brix::kReservedKindIds), kScriptContract.size());
  for (const ComponentInfo* k : kinds) {
    const brix::ComponentKind* found = brix::BrixLuaEngine::FindComponentType(k->kindId);
    ASSERT_NE(found, nullptr) << k->typeName;
    EXPECT_EQ(found->name, k->typeName);
    EXPECT_NE(found->is, nullptr) << k->typeName;
    EXPECT_EQ(static_cast<bool>(found->add), static_cast<bool>(k->create)) << k->typeName;
  }
  for (const auto& reserved : brix::kReservedKindIds)
    EXPECT_EQ(brix::BrixLuaEngine::FindComponentType(reserved.value), nullptr) << reserved.name;
  // A base kind is looked up by id only: templates cannot name it.
  EXPECT_EQ(ComponentRegistry::Find("Graphic"), nullptr);

  // The components reference says what each kind a template can name does.
  for (const ComponentInfo* k : ComponentRegistry::All())
    EXPECT_FALSE(k->doc.empty()) << "component kind '" << k->typeName << "' has no documentation";
}

class Impostor : public engine::Component {};

TEST(ComponentTypeTest, AnIdOrANameDeclaredTwiceIsRefusedNamingBoth) {
  auto kind = [](std::string name, int id, std::string enumName = {}) {
    ComponentInfo k;
    k.typeName = std::move(name);
    k.kindId = id;
    k.kindIdName = std::move(enumName);
    return k;
  };
  const brix::ReservedKindId reserved[] = {{28, "UITextGradient"}};
  struct Case {
    std::vector<ComponentInfo> kinds;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {{kind("A", 40), kind("B", 41)}, ""},
      {{kind("A", 40), kind("B", 40)}, "kind id 40 is declared twice, by kind 'A' and by kind 'B'"},
      {{kind("A", 28)}, "kind id 28 is declared twice, by kind 'A' and by the reserved id 28"},
      {{kind("TextLabel", 7, "Text"), kind("Text", 40)},
       "the kind id name 'Text' is declared twice, by kind 'TextLabel' and by kind 'Text'"},
      {{kind("A", 40, "UITextGradient")},
       "the kind id name 'UITextGradient' is declared twice, by kind 'A' and by the reserved id 28"},
  };
  for (const Case& c : cases) {
    std::vector<const ComponentInfo*> kinds;
    for (const auto& k : c.kinds) kinds.push_back(&k);
    try {
      const auto names = brix::MakeComponentTypeNames(kinds, reserved);
      EXPECT_EQ(c.error, "") << "accepted";
      EXPECT_EQ(names.size(), kinds.size() + 1);
    } catch (const std::logic_error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }

  // A second type under a registered name is refused and the registered kind stays.
  const std::type_index image = ComponentRegistry::Find("Image")->type;
  EXPECT_THROW(ComponentRegistry::Register<Impostor>("Image"), std::logic_error);
  EXPECT_EQ(ComponentRegistry::Find("Image")->type, image);
}

}  // namespace
