// The committed components reference is what the registry generates, and it documents every
// field of every kind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/ComponentRegistry.h"
#include "engine/TestApp.h"
#include "shell/ComponentsReference.h"
#include "shell/ShellComponents.h"
#include "support/SourceText.h"

namespace {

using testsupport::ReadSource;

// Compares the whole text, so a changed kind, field or description in the registry fails here
// until the document is generated again.
TEST(ComponentsReference, CommittedCopyMatchesTheRegistry) {
  engine::TestApp app;
  const std::string generated = brix::ComponentsReference(), committed = ReadSource("docs/components.md");
  // A plain comparison inside EXPECT_TRUE keeps both documents out of the failure output, leaving
  // the message that says what to run.
  EXPECT_TRUE(generated == committed)
      << "docs/components.md differs from what the component registry generates; run `bash "
         "scripts/api-reference.sh` and commit the result";
}

TEST(ComponentsReference, EveryKindAndFieldIsDescribedWithAnExample) {
  engine::TestApp app;
  const std::string ref = brix::ComponentsReference();
  for (const auto* info : engine::ComponentRegistry::All()) {
    // The line breaks on both sides make the heading match as a whole line, so a kind whose name
    // begins another kind's name is not found by mistake.
    EXPECT_NE(ref.find("\n## " + info->typeName + "\n"), std::string::npos) << info->typeName;
    EXPECT_FALSE(info->doc.empty()) << info->typeName << " says nothing about what it does";
    const std::string section = ref.substr(ref.find("\n## " + info->typeName + "\n"));
    for (const auto& f : info->fields) {
      const std::string row = "| `" + f.name + "` |";
      const size_t at = section.find(row);
      // Stops the test when the row is absent, since the substr below needs a valid position.
      ASSERT_NE(at, std::string::npos) << info->typeName << "." << f.name;
      const std::string line = section.substr(at, section.find('\n', at) - at);
      EXPECT_NE(line.substr(line.size() - 3), "|  |")
          << info->typeName << "." << f.name << " has no description";
    }
  }
  // Fixed samples of the generated text. The first spans heading, blank line and opening words, so
  // it also pins that the description comes straight after the heading.
  for (const char* piece :
       {"## DynamicScrollView\n\nA virtualised", "Kind id 23.", "## Mask\n", "## ShatterImage\n",
        "## IconAnimator\n", "## CanvasScaler\n", "one of `Horizontal`, `Vertical`, `Both`",
        R"({"name": "Example", "components": [{"type": "ShatterImage", "rows": 6}]})", "`[0.4, 0.8]`"})
    EXPECT_NE(ref.find(piece), std::string::npos) << piece;
}

}  // namespace
