// The committed script API reference is what the binding generates, and the definition file is
// Lua that a language server (and Lua itself) can read.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "engine/TestApp.h"
#include "luabind/Bind.h"
#include "script/ScriptApiReference.h"
#include "support/SourceText.h"

namespace {

using testsupport::ReadSource;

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

// The definition file as a language server reads it: every type it uses is one it defines (or
// one of the language's own), and every parameter has a name of its own, not argN.
// The type at the start of `s` ("Engine.Image?", "fun(a: integer): string", "string[]"): up to
// the first space outside parentheses, a function type's ": result" included.
std::string LeadingType(const std::string& s) {
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '(') ++depth;
    if (s[i] == ')') --depth;
    if (s[i] == ' ' && depth == 0 && !(i > 0 && s[i - 1] == ':') && !(i > 0 && s[i - 1] == ',')) {
      if (s.compare(i - 1, 1, ")") == 0 && s.compare(i, 2, " :") == 0) continue;
      return s.substr(0, i);
    }
  }
  return s;
}

TEST(ScriptApiReference, DefinitionsDefineEveryTypeTheyUseAndNameEveryParameter) {
  const std::string defs = ReadSource("docs/brix-api.lua");
  std::set<std::string> defined = {"nil",      "any",   "boolean", "string",   "number",        "integer",
                                   "function", "table", "thread",  "userdata", "lightuserdata", "self"};
  const std::regex unnamed("\\barg[0-9]+\\b"), paramName("\\b[A-Za-z_][A-Za-z0-9_]*\\??: "),
      typeName("[A-Za-z_][A-Za-z0-9_.]*");
  std::vector<std::pair<std::string, std::string>> uses;  // type, line
  std::istringstream in(defs);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string tag, name;
    words >> tag >> name;
    if (tag == "---@class" || tag == "---@enum" || tag == "---@alias") defined.insert(name);
    std::string type;
    if (tag == "---@param" || tag == "---@field") {
      EXPECT_FALSE(std::regex_match(name, unnamed)) << "an unnamed parameter: " << line;
      type = LeadingType(line.substr(tag.size() + name.size() + 2));
    } else if (tag == "---@return" || tag == "---@overload") {
      type = line.substr(tag.size() + 1);
    } else {
      continue;
    }
    EXPECT_FALSE(std::regex_search(type, unnamed)) << "an unnamed parameter: " << line;
    const std::string bare = std::regex_replace(type, paramName, "");
    for (std::sregex_iterator it(bare.begin(), bare.end(), typeName), end; it != end; ++it)
      if (it->str() != "fun") uses.emplace_back(it->str(), line);
  }
  for (const auto& [type, line] : uses)
    EXPECT_TRUE(defined.count(type)) << type << " is not defined; used in " << line;
  EXPECT_GT(uses.size(), 500u);
}

}  // namespace
