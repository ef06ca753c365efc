// What crosses the boundary: numbers, strings, booleans, byte arrays, lists, optionals, several
// results and the engine's value types, with the errors a wrong kind gets.
#include <gtest/gtest.h>

#include "LuaTestUtil.h"
#include "engine/Math.h"

using luabtest::LuaErrorOf;
using luabtest::RunLua;

namespace {

struct Record {
  std::string id;
  int score = 0;
};

class ConversionTest : public ::testing::Test {
 protected:
  // Several of these functions capture this, which holds because the state is a member of the same
  // fixture and they are called only while a test runs.
  void SetUp() override {
    luab::Function(
        lua, "T.Int", [](int v) { return v; }, "echo");
    luab::Function(
        lua, "T.Int64", [](int64_t v) { return v; }, "echo");
    luab::Function(
        lua, "T.Num", [](double v) { return v; }, "echo");
    luab::Function(
        lua, "T.Bool", [](bool v) { return v; }, "echo");
    luab::Function(
        lua, "T.Str", [](const std::string& v) { return v; }, "echo");
    luab::Function(
        lua, "T.View", [](std::string_view v) { return std::string(v) + "!"; }, "echo");
    // The bytes are also kept on the C++ side. An echo alone could hide two conversion mistakes
    // that cancel each other out.
    luab::Function(
        lua, "T.Bytes",
        [this](const luab::Bytes& b) {
          lastBytes = b;
          return b;
        },
        "echo");
    luab::Function(
        lua, "T.Sum",
        [](const std::vector<int>& v) {
          int s = 0;
          for (int x : v) s += x;
          return s;
        },
        "sum");
    luab::Function(
        lua, "T.Names",
        [] {
          return std::vector<std::string>{"a", "b"};
        },
        "list");
    // An empty optional stands for nil in both directions, and a value is doubled, so 5 gives 10.
    luab::Function(
        lua, "T.Opt", [](std::optional<int> v) { return v ? std::optional<int>(*v * 2) : std::nullopt; },
        "opt");
    luab::Function(
        lua, "T.Pair", [] { return std::tuple<int, std::string>(7, "seven"); }, "two results");
    luab::Function(
        lua, "T.V3", [](const engine::Vector3& v) { return v * 2.f; }, "vector");
    // The parameter is a non-const reference, so the function changes the script's own vector.
    // T.V3 above leaves its argument alone and returns a new one.
    luab::Function(
        lua, "T.Grow", [](engine::Vector2& v) { v.x += 1; }, "changes in place");
    luab::Class<Record>(lua, "Record", "A plain record.")
        .Constructor<>("An empty record.")
        .Property("id", &Record::id, "Its id.")
        .Property("score", &Record::score, "Its score.");
    // This hands out the shared pointer itself, so the script and the fixture work on one Record.
    // T.Copy returns the Record by value, so the script gets its own.
    luab::Function(
        lua, "T.Shared", [this] { return shared; }, "the shared record");
    luab::Function(
        lua, "T.Copy", [this] { return *shared; }, "a copy of the shared record");
    luab::Function(
        lua, "T.Col", [](engine::Color c) { return c; }, "colour");
  }
  luab::State lua;
  luab::Bytes lastBytes;
  std::shared_ptr<Record> shared = std::make_shared<Record>(Record{"a", 1});
};

TEST_F(ConversionTest, ScalarsStringsAndContainers) {
  // 2^53 is a float in Lua but has an exact integer value, so it passes. Booleans follow Lua's
  // rule that only nil and false are false, which makes 0 true. Strings keep their length, so the
  // zero byte inside "a\0b" doesn't cut them short.
  EXPECT_TRUE(RunLua(lua, R"lua(
    assert(T.Int(3) == 3 and math.type(T.Int(3)) == "integer")
    assert(T.Int(2.9) == 2 and T.Int(-2.9) == -2)       -- floats truncate toward zero
    assert(T.Int64(2^53) == 2^53)
    assert(T.Num(1.5) == 1.5 and T.Num("2.5") == 2.5)
    assert(T.Bool(nil) == false and T.Bool(0) == true and T.Bool(false) == false)
    assert(T.Str("a\0b") == "a\0b" and T.Str(12) == "12")
    assert(T.View("hi") == "hi!")
    assert(T.Bytes("\1\0\255") == "\1\0\255")
    assert(T.Sum({1, 2, 3}) == 6 and T.Sum({}) == 0)
    local n = T.Names(); assert(#n == 2 and n[1] == "a" and n[2] == "b")
    assert(T.Opt(nil) == nil and T.Opt(5) == 10)
    local a, b = T.Pair(); assert(a == 7 and b == "seven")
  )lua"));
  // The zero in the middle and the 255 at the end show that C++ received all three bytes, unsigned
  // and not cut at the zero.
  EXPECT_EQ(lastBytes, (luab::Bytes{1, 0, 255}));
}

TEST_F(ConversionTest, WrongKindsNameFunctionArgumentAndTypes) {
  // 2^40 is 1099511627776, too large for a 32-bit int, and is refused rather than wrapped. List
  // elements are counted from 1 as in Lua, so the 'x' in {1, 'x'} is element 2. A nil is not taken
  // as an empty string.
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"T.Int('x')", "bad argument #1 to 'T.Int' (number expected, got string)"},
      {"T.Int(2^40)", "bad argument #1 to 'T.Int' (number out of range)"},
      {"T.Str(nil)", "bad argument #1 to 'T.Str' (string expected, got nil)"},
      {"T.Sum({1, 'x'})", "bad argument #1 to 'T.Sum' (element 2: number expected, got string)"},
      {"T.V3(Engine.Color.new(1, 1, 1))",
       "bad argument #1 to 'T.V3' (Engine.Vector3 expected, got Engine.Color)"},
  };
  for (const auto& c : cases)
    EXPECT_NE(LuaErrorOf(lua, c.code).find(c.message), std::string::npos)
        << c.code << ": " << LuaErrorOf(lua, c.code);
}

TEST_F(ConversionTest, RecordsByValueAndByShared) {
  EXPECT_TRUE(RunLua(lua, R"lua(
    local s = T.Shared(); s.score = 5            -- shared: the C++ record changes
    local c = T.Copy(); c.score = 9              -- a copy: it does not
    local r = Record.new(); r.id = "new"; assert(r.id == "new" and r.score == 0)
  )lua"));
  // The score began at 1. The script wrote 5 through the shared record and 9 to the copy, so 5
  // shows that only the first write came through.
  EXPECT_EQ(shared->score, 5);
  // A global that doesn't exist gives an empty optional and no error.
  EXPECT_EQ(lua.Get<Record>("nothing"), std::nullopt);
}

TEST_F(ConversionTest, EngineValueTypes) {
  // Comparing values of different kinds gives false and raises no error. A colour made from three
  // numbers gets an alpha of 1. A quarter turn about z takes the x axis to the y axis, so r.y is
  // close to 1, and two such turns make 180 degrees. Those checks allow a small difference because
  // of float rounding.
  EXPECT_TRUE(RunLua(lua, R"lua(
    local V3 = Engine.Vector3
    local v = V3.new(1, 2, 3)
    assert(v.x == 1 and v.y == 2 and v.z == 3)
    assert(T.V3(v) == V3(2, 4, 6))                        -- a copy comes back
    assert(v + v == v * 2 and 2 * v == v * 2 and -v == V3(-1, -2, -3))
    assert(V3.new(1, 2).z == 0 and V3.new() == V3.zero)
    v.x = 10; assert(v.x == 10)
    assert(V3(1, 1, 1) ~= Engine.Color.new(1, 1, 1) and V3(1, 1, 1) ~= 1)   -- other kinds: not equal
    assert(tostring(V3(1, 2, 3)) == "(1.00, 2.00, 3.00)")
    local p = Engine.Vector2.new(1, 1); T.Grow(p); assert(p.x == 2)   -- a reference parameter
    local c = T.Col(Engine.Color.new(1, 0, 0)); assert(c.r == 1 and c.a == 1)
    assert(Engine.Color.new(0, 0, 0, 0) == Engine.Color.clear)
    local q = Engine.Quaternion.Euler(0, 0, 90)
    local r = q:Rotate(V3(1, 0, 0)); assert(math.abs(r.y - 1) < 1e-5)
    assert(math.abs((q * q):ZDegrees() - 180) < 1e-3)
    local rect = Engine.Rect.new(0, 0, 4, 2); assert(rect:Contains(Engine.Vector2(1, 1)) and rect.center.x == 2)
  )lua"));
  // The built-in value types follow the same rule as registered classes: writing an unknown field
  // is an error.
  EXPECT_NE(LuaErrorOf(lua, "Engine.Vector3.new().w = 1").find("Vector3 has no property 'w'"),
            std::string::npos);
}

}  // namespace
