// Class registration: constructors, methods, overloads by argument kind, statics, properties,
// inheritance, enumerations and the API reference made from the doc strings.
#include <gtest/gtest.h>

#include "LuaTestUtil.h"

using luabtest::LuaErrorOf;
using luabtest::RunLua;

namespace {

enum class Kind { Text = 7, Button = 10, Image = 11 };
// Pairs each number with its script name; keep it in step with Kind by hand, since nothing here
// ties the two. Error messages list the valid names in this order.
constexpr luab::EnumEntry kKinds[] = {{7, "Text"}, {10, "Button"}, {11, "Image"}};

struct Animal {
  Animal() = default;
  explicit Animal(std::string n) : name(std::move(n)) {}
  virtual ~Animal() = default;
  std::string name = "animal";
  // Being const is what makes the bound property read-only; without it the assignment in
  // PropertyErrors would not be refused.
  const int legs = 4;
  int age_ = 0;
  int age() const { return age_; }
  void SetAge(int a) { age_ = a; }
  // Must stay virtual: only Animal's pointer is registered, and the 'shout' lambda calls it
  // through an Animal reference, so a dog answers "woof!" only by dynamic dispatch.
  virtual std::string Speak() const { return "..."; }
  std::string Describe(int n) const { return "int " + std::to_string(n); }
  std::string Describe(const std::string& s) const { return "string " + s; }
  std::string Describe(int a, int b) const { return "two " + std::to_string(a + b); }
  // One variable for the whole process, shared by every Lua state, so a value written by a script
  // in one test is still there in the next.
  static int created;
  static int Twice(int v) { return v * 2; }
};
int Animal::created = 0;

// Overrides Speak and adds Fetch. The inherited constructors supply the one from a string that
// RegisterZoo binds for Dog.
struct Dog : Animal {
  using Animal::Animal;
  std::string Speak() const override { return "woof"; }
  std::string Fetch(const std::string& what) { return name + " fetched " + what; }
};

std::string KindName(Kind k) { return k == Kind::Image ? "image" : "other"; }

// The classes, enumeration and function every test of this file registers.
void RegisterZoo(luab::State& lua) {
  // The casts in this chain pick one Describe each, since the bare name is ambiguous. Lambdas
  // taking the object first serve as a property without a setter and as a method the C++ class
  // lacks.
  luab::Class<Animal>(lua, "Zoo.Animal", "An animal.")
      .Constructor<>("A nameless animal.")
      .Constructor<std::string>("An animal with a name.")
      .Property("name", &Animal::name, "Its name.")
      .Property("legs", &Animal::legs, "Number of legs.")
      .Property("age", &Animal::age, &Animal::SetAge, "Its age.")
      .Property(
          "shout", [](const Animal& a) { return a.Speak() + "!"; }, "What it shouts.")
      .Method("Speak", &Animal::Speak, "What it says.")
      .Method(
          "Describe",
          luab::Overload(static_cast<std::string (Animal::*)(int) const>(&Animal::Describe),
                         static_cast<std::string (Animal::*)(const std::string&) const>(&Animal::Describe),
                         static_cast<std::string (Animal::*)(int, int) const>(&Animal::Describe)),
          "Describes a number, a text or two numbers.")
      .Method(
          "Rename", [](Animal& a, std::string n) { a.name = std::move(n); }, "An extension method.")
      .Static("Twice", &Animal::Twice, "Twice the number.")
      .StaticProperty("created", &Animal::created, "A static variable.");
  // Speak is not listed here: a dog finds it through its base, and the virtual call still reaches
  // Dog's override.
  luab::Class<Dog>(lua, "Zoo.Dog", "A dog.")
      .Base<Animal>()
      .Constructor<std::string>("A dog with a name.")
      .Method("Fetch", &Dog::Fetch, "Fetches something.");
  luab::Enum<Kind>(lua, "ComponentType", kKinds, "Component kinds.");
  luab::Function(lua, "KindName", &KindName, "The kind's name.");
}

// GoogleTest makes a new fixture for each test, so each starts with a fresh Lua state, while
// Animal::created carries over.
class ClassTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterZoo(lua); }
  luab::State lua;
};

TEST_F(ClassTest, ConstructorsMethodsPropertiesStatics) {
  // The static may hold a value from an earlier test, so it is reset for the final check to prove
  // this script's write.
  Animal::created = 0;
  EXPECT_TRUE(RunLua(lua, R"lua(
    local a = Zoo.Animal.new("cat")
    assert(a.name == "cat" and Zoo.Animal().name == "animal")
    a.name = "tom"; assert(a.name == "tom")
    a.age = 3; assert(a.age == 3 and a.legs == 4 and a.shout == "...!")
    assert(a:Speak() == "...")
    a:Rename("felix"); assert(a.name == "felix")
    assert(Zoo.Animal.Twice(21) == 42)
    Zoo.Animal.created = 5; assert(Zoo.Animal.created == 5)
  )lua"));
  // The script has already read 5 back through Lua; this shows that the write reached the C++
  // variable and not a field of the class table.
  EXPECT_EQ(Animal::created, 5);
}

TEST_F(ClassTest, OverloadsChooseByArgumentKind) {
  EXPECT_TRUE(RunLua(lua, R"lua(
    local a = Zoo.Animal()
    assert(a:Describe(3) == "int 3")
    assert(a:Describe("x") == "string x")
    assert(a:Describe(1, 2) == "two 3")
  )lua"));
  EXPECT_NE(LuaErrorOf(lua, "Zoo.Animal():Describe(true)")
                .find("no overload of 'Animal:Describe' takes (boolean); it takes (integer) or (string) or "
                      "(integer, integer)"),
            std::string::npos);
}

TEST_F(ClassTest, InheritanceAndVirtualDispatch) {
  EXPECT_TRUE(RunLua(lua, R"lua(
    local d = Zoo.Dog.new("rex")
    assert(d:Speak() == "woof")                         -- the base's method, the dog's override
    assert(d.name == "rex" and d:Fetch("ball") == "rex fetched ball")
    d.age = 2; assert(d.age == 2 and d:Describe(1) == "int 1")
    assert(Zoo.Animal.Describe(d, "y") == "string y")  -- a dog is an animal
  )lua"));
  // Conversion goes one way: a dog serves as an animal, but an animal is refused as the object of
  // a method registered for Dog.
  EXPECT_NE(LuaErrorOf(lua, "Zoo.Dog.Fetch(Zoo.Animal(), 'x')")
                .find("calling 'Dog:Fetch' on bad self (Zoo.Dog expected, got Zoo.Animal)"),
            std::string::npos);
  // A dot in place of the colon makes 'x' the self argument, so the string is rejected as the
  // object.
  EXPECT_NE(LuaErrorOf(lua, "local d = Zoo.Dog.new('a'); d.Fetch('x')").find("on bad self"),
            std::string::npos);
}

TEST_F(ClassTest, PairsOnAClassTableListsItsFunctionsAndMethods) {
  // The helper names fails on a key visited twice, which matters for a dog, whose listing joins
  // its own, its base's and the script's entries. Bark was added to Dog alone, so Animal must not
  // show it.
  EXPECT_TRUE(RunLua(lua, R"lua(
    function Zoo.Dog.Bark() end  -- a script's own addition to the class table
    local function names(class)
      local seen = {}
      for k, v in pairs(class) do assert(not seen[k], k) seen[k] = type(v) end
      return seen
    end
    local dog, animal = names(Zoo.Dog), names(Zoo.Animal)
    for _, k in ipairs({"new", "Bark", "Fetch", "Speak", "Describe", "Rename"}) do assert(dog[k] == "function", k) end
    for _, k in ipairs({"new", "Twice", "Speak", "Describe"}) do assert(animal[k] == "function", k) end
    assert(animal.Fetch == nil and animal.Bark == nil)
    assert(dog.name == nil and animal.created == nil)  -- properties are not functions
  )lua"));
}

// A member that does not exist fails where it is read, with the closest names; on instances with
// and without properties, and on class tables.
TEST_F(ClassTest, AMisspelledMemberNamesTheClosestOnes) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"return Zoo.Animal('a').nmae", "Animal has no member 'nmae' (did you mean name?)"},
      {"return Zoo.Dog('d'):Fetc('x')", "Dog has no member 'Fetc' (did you mean Fetch?)"},
      {"return Zoo.Animal.Twicee(1)", "Animal has no member 'Twicee' (did you mean Twice?)"},
      {"return Zoo.Animal('a').zzzzzzzz", "Animal has no member 'zzzzzzzz'"},
  };
  for (const auto& c : cases) {
    // pcall keeps the failure inside the script and leaves its text in the global __err, which the
    // next line reads. If a snippet does not fail, e is its result instead, and the message search
    // below fails.
    lua.Run(std::string("local ok, e = pcall(function() ") + c.code + " end) __err = tostring(e)", "probe");
    const std::string e = lua.Get<std::string>("__err").value_or("");
    EXPECT_NE(e.find(c.message), std::string::npos) << e;
    // A substring match alone would accept an unwanted suggestion after the expected text, so a
    // case that expects none also checks its absence.
    if (std::string(c.message).find("did you") == std::string::npos) {
      EXPECT_EQ(e.find("did you"), std::string::npos) << e;
    }
  }
  // Keys that are not names stay nil, as for any table; scripts' own functions on a class table are found.
  EXPECT_TRUE(RunLua(lua,
                     "assert(Zoo.Animal('a')[1] == nil) Zoo.Animal.Mine = function() return 5 end "
                     "assert(Zoo.Animal.Mine() == 5)"));
}

// Names are read in three rounds, so a wrong entry remembered in the first shows up later. The two
// objects share property names but differ in values, such as age 0 and 2, which exposes a mix-up.
TEST_F(ClassTest, RepeatedPropertyReadsStayRight) {
  // More names than the index remembers, on a base and a derived class, mixed with methods.
  EXPECT_TRUE(RunLua(lua, R"lua(
    local a, d = Zoo.Animal("a"), Zoo.Dog("d")
    d.age = 2
    for i = 1, 3 do
      assert(a.name == "a" and a.legs == 4 and a.age == 0 and a.shout == "...!" and a:Speak() == "...")
      assert(d.name == "d" and d.shout == "woof!" and d.legs == 4 and d.age == 2 and d:Fetch("x") == "d fetched x")
      assert(not pcall(function() return a.wings end) and a[1] == nil and a:Describe(1) == "int 1")
    end
    a.name = "b" assert(a.name == "b")
  )lua"));
  // Scripts cannot take the metatable and call its index function on a value of another kind.
  EXPECT_TRUE(RunLua(lua, R"lua(
    assert(getmetatable(Zoo.Dog("d")) == Zoo.Dog and getmetatable(Zoo.Animal()) == Zoo.Animal)
    assert(debug.getmetatable == nil and debug.getregistry == nil and debug.getupvalue == nil)
    assert(debug.traceback and debug.getinfo)
  )lua"));
  // More properties than the index remembers, read in turn.
  struct Many {
    int v[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  };
  luab::Class<Many> many(lua, "Many", "Twelve numbers.");
  many.Constructor<>("Twelve numbers.");
  // The getter must capture i by copy, as it runs after the loop has ended.
  for (int i = 0; i < 12; ++i)
    many.Property(
        "p" + std::to_string(i), [i](const Many& m) { return m.v[i]; }, "A number.");
  // Reading d.name between the numbered properties makes two classes take turns, and rounds two
  // and three repeat names after all the others have been read.
  EXPECT_TRUE(RunLua(lua, R"lua(
    local m, d = Many(), Zoo.Dog("d")
    for r = 1, 3 do
      for i = 0, 11 do assert(m["p" .. i] == i, i) assert(d.name == "d") end
    end
  )lua"));
}

TEST_F(ClassTest, PropertyErrors) {
  // legs is refused because it exists without a way to set it, wings because no such property
  // exists: assigning to an instance does not create a field.
  EXPECT_NE(LuaErrorOf(lua, "Zoo.Animal().legs = 3").find("property 'Animal.legs' is read-only"),
            std::string::npos);
  EXPECT_NE(LuaErrorOf(lua, "Zoo.Animal().wings = 3").find("Animal has no property 'wings'"),
            std::string::npos);
  EXPECT_NE(LuaErrorOf(lua, "Zoo.Animal().age = 'old'")
                .find("bad value for property 'Animal.age' (number expected, got string)"),
            std::string::npos);
}

TEST_F(ClassTest, EnumerationsAreIntegerTables) {
  // Lookup works both ways, but pairs yields just the three names: n would exceed 3 if number keys
  // were listed too. An unknown number gives nil, unlike an unknown name.
  EXPECT_TRUE(RunLua(lua, R"lua(
    assert(ComponentType.Image == 11 and ComponentType.Text == 7)
    assert(ComponentType[10] == "Button" and ComponentType[28] == nil)
    local n = 0 for k, v in pairs(ComponentType) do n = n + 1 assert(ComponentType[k] == v) end assert(n == 3)
    assert(KindName(ComponentType.Image) == "image" and KindName("Image") == "image")
  )lua"));
  EXPECT_NE(LuaErrorOf(lua, "local x = ComponentType.Imag")
                .find("ComponentType has no value 'Imag' (valid: Text, Button, Image)"),
            std::string::npos);
  // A string passed for an enumeration parameter is looked up by name, so a misspelled one fails
  // in the conversion with the list of valid names.
  EXPECT_NE(
      LuaErrorOf(lua, "KindName('Imag')").find("'Imag' is not a ComponentType (valid: Text, Button, Image)"),
      std::string::npos);
  EXPECT_NE(LuaErrorOf(lua, "ComponentType.Image = 3").find("ComponentType is read-only"), std::string::npos);
}

TEST_F(ClassTest, ApiReferenceListsEveryMemberWithItsDoc) {
  const std::string api = lua.ApiReference();
  // Each piece is searched for on its own, so the order of entries is not checked. Engine.IsNull
  // comes with the state itself, not from RegisterZoo.
  for (const char* line : {
           "class Zoo.Animal  -- An animal.",
           "  constructor Zoo.Animal.new(string): Zoo.Animal  -- An animal with a name.",
           "  property Zoo.Animal.legs: integer (read-only)  -- Number of legs.",
           "  method Zoo.Animal:Describe(integer, integer): string",
           "  static Zoo.Animal.Twice(integer): integer  -- Twice the number.",
           "  static property Zoo.Animal.created: integer  -- A static variable.",
           "class Zoo.Dog (derives from Zoo.Animal)  -- A dog.",
           "enum ComponentType  -- Component kinds.",
           "  ComponentType.Image = 11",
           "function KindName(ComponentType): string  -- The kind's name.",
           "function Engine.IsNull(any): boolean",
       })
    EXPECT_NE(api.find(line), std::string::npos) << line << "\n" << api;
}

// A plain TEST, because the fixture would register the classes before KeepApiReference could be
// called.
TEST(ClassApi, AStateThatKeepsNoReferenceBindsTheSameButListsNothing) {
  luab::State lua;
  lua.KeepApiReference(false);
  RegisterZoo(lua);
  EXPECT_TRUE(RunLua(lua, R"lua(
    local d = Zoo.Dog("rex")
    assert(d:Speak() == "woof" and d:Fetch("ball") == "rex fetched ball" and d.legs == 4)
    assert(Zoo.Animal():Describe(1, 2) == "two 3" and Zoo.Animal():Describe("x") == "string x")
    Zoo.Animal.created = 2; assert(Zoo.Animal.created == 2 and Zoo.Animal.Twice(4) == 8)
    assert(KindName(ComponentType.Image) == "image" and ComponentType[10] == "Button")
  )lua"));
  EXPECT_EQ(lua.ApiReference().find("Zoo.Animal"), std::string::npos) << lua.ApiReference();
}

TEST_F(ClassTest, ApiReferenceAsMarkdownAndLuaDefinitions) {
  // The second argument is a preamble: Markdown carries it unchanged, while the Lua form turns it
  // into a comment below the ---@meta line.
  const std::string md = lua.ApiReference(luab::ApiFormat::Markdown, "# Title\n");
  const std::string defs = lua.ApiReference(luab::ApiFormat::Lua, "Generated.\n");
  struct Case {
    const std::string* text;
    const char* piece;
  } cases[] = {
      {&md, "# Title\n"},
      {&md, "## `Zoo.Animal`\n\nAn animal.\n"},
      {&md, "| `Describe` | method | `Zoo.Animal:Describe(integer, integer): string` | Describes a number"},
      {&md, "| `legs` | property (read-only) | `obj.legs: integer` | Number of legs. |"},
      {&md, "Derives from `Zoo.Animal`"},
      {&md, "| `Image` | 11 |"},
      {&md, "## Global functions"},
      {&defs, "---@meta\n-- Generated.\n"},
      {&defs, "\nZoo = {}\n"},
      {&defs, "---@class Zoo.Dog : Zoo.Animal\n"},
      {&defs, "---@field legs integer (read-only) Number of legs.\n"},
      {&defs, "---@field created integer (on the class) A static variable.\n"},
      {&defs, "---@overload fun(arg1: string): Zoo.Animal\n"},
      {&defs, "---@param arg1 integer\n---@return integer\nfunction Zoo.Animal.Twice(arg1) end\n"},
      {&defs,
       "---@overload fun(self: Zoo.Animal, arg1: integer, arg2: integer): string\nfunction "
       "Zoo.Animal:Describe(arg1) end"},
      {&defs, "---@enum ComponentType\nComponentType = {\n  Text = 7,\n"},
      {&defs, "---@param arg1 ComponentType\n---@return string\nfunction KindName(arg1) end\n"},
      {&defs, "---@param value any\n---@return boolean\nfunction Engine.IsNull(value) end\n"},
  };
  // In the Lua form one signature of an overload set becomes the function itself and the others
  // ---@overload lines: Describe(arg1) is declared, and the two integers appear as an overload.
  // Unnamed parameters become arg1, arg2.
  for (const Case& c : cases)
    EXPECT_NE(c.text->find(c.piece), std::string::npos) << c.piece << "\n" << *c.text;
}

TEST_F(ClassTest, ParameterNamesComeFromTheDocString) {
  // The unary plus turns the lambda into a plain function pointer; its parameters have no names in
  // C++, so the doc string is their source.
  luab::Function(
      lua, "Spell", +[](int, const std::string&) {}, "Casts: Spell(power, [target]).");
  const std::string defs = lua.ApiReference(luab::ApiFormat::Lua);
  // The brackets around target are dropped from the name and leave its type a plain string.
  // Without a call form in the doc string the names would be arg1 and arg2, as for KindName above.
  EXPECT_NE(defs.find("---@param power integer\n---@param target string\nfunction Spell(power, target) end"),
            std::string::npos)
      << defs;
}

}  // namespace
