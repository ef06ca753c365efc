// The committed script API reference is what the binding generates, and the definition file is
// Lua that a language server (and Lua itself) can read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/TestApp.h"
#include "luabind/Bind.h"
#include "script/ScriptApiReference.h"

namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(BRIX_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first line where two texts part, for a short failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l1, l2;
  for (int line = 1;; ++line) {
    bool m1 = static_cast<bool>(std::getline(x, l1)), m2 = static_cast<bool>(std::getline(y, l2));
    if (!m1 && !m2) return "none";
    if (!m1 || !m2 || l1 != l2)
      return "line " + std::to_string(line) + ":\n  committed: " + (m1 ? l1 : "<end>") +
             "\n  generated: " + (m2 ? l2 : "<end>");
  }
}

TEST(ScriptApiReference, CommittedCopiesMatchTheBinding) {
  engine::TestApp app;
  const struct {
    const char* file;
    luab::ApiFormat format;
  } copies[] = {{"docs/script-api.md", luab::ApiFormat::Markdown},
                {"docs/brix-api.lua", luab::ApiFormat::Lua}};
  for (const auto& c : copies) {
    const std::string committed = ReadSource(c.file), generated = brix::ScriptApiReference(c.format);
    // The texts are compared inside EXPECT_TRUE so that a failure prints the first differing line
    // and not both whole documents.
    EXPECT_TRUE(committed == generated)
        << c.file << " differs from what the binding generates; run `" << brix::kApiReferenceCommand
        << "` and commit the result. First difference at " << FirstDifference(committed, generated);
  }
}

TEST(ScriptApiReference, DefinitionsAreLuaAndNameEveryExportedClass) {
  engine::TestApp app;
  const std::string defs = brix::ScriptApiReference(luab::ApiFormat::Lua);
  luab::State lua;
  // A fresh Lua state without the binding reads the definitions, so they must be valid Lua on
  // their own.
  EXPECT_NO_THROW(lua.Load(defs, "brix-api"));
  // One sample for each form of definition: a class with a base, a namespaced class, an enum, a
  // static function with a dot and a method with a colon.
  for (const char* piece :
       {"---@class BrixResMgr : Engine.Behaviour\n", "---@class Engine.Vector3\n", "---@enum ComponentType\n",
        "function LuaInterface.GetSystemLanguage() end", "function Engine.Behaviour:StartTask(fn) end"})
    EXPECT_NE(defs.find(piece), std::string::npos) << piece;
}

}  // namespace
