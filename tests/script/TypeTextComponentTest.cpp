// The typewriter: characters over time, tags whole, skipping, the completion callback once.
#include <gtest/gtest.h>

#include "engine/TestApp.h"
#include "engine/ui/TextLabel.h"
#include "script/TypeTextComponent.h"
#include "script/TypeTextComponentUtility.h"

using brix::TypeTextComponent;
using brix::TypeTextComponentUtility;

namespace {

// With 0.1 s frames and 10 characters a second, each frame adds one visible character, so a, b, é
// and c take four frames; the tags take no time of their own.
TEST(TypeTextComponentTest, TypesAtItsSpeedKeepsTagsWholeAndCompletesOnce) {
  engine::TestApp app(0.1f);
  auto* label = engine::SceneObject::Create("Label")->AddComponent<engine::TextLabel>();
  int done = 0;
  TypeTextComponent* typer =
      TypeTextComponentUtility::TypeText(label, "a<color=red>bé</color>c", 10, [&] { ++done; });
  EXPECT_EQ(label->text, "");
  EXPECT_TRUE(TypeTextComponentUtility::IsTyping(label));
  app.Step(1);
  EXPECT_EQ(label->text, "a");
  app.Step(1);
  // The closing tag already shows while the coloured span is half typed, so the markup stays
  // balanced on every frame.
  EXPECT_EQ(label->text, "a<color=red>b</color>");
  app.Step(1);
  // é is two bytes in UTF-8 but takes one frame like the others, so text has to be cut by
  // character, not by byte.
  EXPECT_EQ(label->text, "a<color=red>bé</color>");
  EXPECT_EQ(done, 0);
  app.Step(1);
  EXPECT_EQ(label->text, "a<color=red>bé</color>c");
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(typer->CanSkip());
  app.Step(3);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(TypeTextComponentUtility::SkipTypeText(label));
}

TEST(TypeTextComponentTest, SkipShowsAllAndANewTextDropsTheOldCallback) {
  engine::TestApp app(0.1f);
  auto* label = engine::SceneObject::Create("Label")->AddComponent<engine::TextLabel>();
  std::vector<std::string> completed;
  // Speed 5 gives half a character per 0.1 s frame, so "first" is still being typed when SetText
  // replaces it, and its callback must never run.
  auto* typer = TypeTextComponentUtility::TypeText(label, "first", 5, [&] { completed.push_back("first"); });
  app.Step(1);
  typer->SetText("second text", 5, [&] { completed.push_back("second"); });
  EXPECT_TRUE(typer->CanSkip());
  EXPECT_TRUE(TypeTextComponentUtility::SkipTypeText(label));
  EXPECT_EQ(label->text, "second text");
  EXPECT_EQ(completed, std::vector<std::string>{"second"});
  typer->Skip();                                                  // nothing left to type
  typer->SetText("now", 0, [&] { completed.push_back("now"); });  // no speed: at once
  EXPECT_EQ(label->text, "now");
  EXPECT_EQ(completed.back(), "now");
  // A null label is refused with an exception before there is anything to type on.
  EXPECT_THROW(TypeTextComponentUtility::TypeText(nullptr, "x", 1, nullptr), std::runtime_error);
}

}  // namespace
