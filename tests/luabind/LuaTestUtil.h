#pragma once
// Runs Lua test code in a state: a failing assert() (or any Lua error) fails the C++ test with
// the Lua message and traceback.
#include <gtest/gtest.h>

#include <string>

#include "luabind/Bind.h"

namespace luabtest {

inline ::testing::AssertionResult RunLua(luab::State& lua, const std::string& code) {
  try {
    lua.Run(code, "test");
    return ::testing::AssertionSuccess();
  } catch (const luab::LuaError& e) {
    return ::testing::AssertionFailure() << e.what();
  }
}

// The message of the error `code` raises, caught by pcall inside Lua.
inline std::string LuaErrorOf(luab::State& lua, const std::string& code) {
  lua.Run(
      "local ok, e = pcall(function() " + code + " end)\n__err = (not ok) and tostring(e) or '<no error>'",
      "probe");
  return lua.Get<std::string>("__err").value_or("");
}

}  // namespace luabtest
