// The local save store as scripts see it, each as a global of its own name.
#include "save/LuaExports.h"

#include <cmath>
#include <lua.hpp>
#include <stdexcept>

#include "luabind/ExportClass.h"
#include "save/BrixLocalSave.h"
#include "save/SaveSettings.h"

namespace brix {
namespace {

// A value Lua itself holds as an integer (math.type "integer"). Save picks its overload by this,
// so 1.0 is stored as a double that LoadDouble reads back, and 1 as an int.
struct LuaInteger {
  // The wrapper exists so that the stricter check in its own Stack specialization applies to Save
  // alone, and int32_t arguments elsewhere keep the matching they have. RegisterLocalSave unwraps
  // it again before calling Save<int32_t>.
  int32_t value;
};

}  // namespace
}  // namespace brix

// The specialization belongs to luab, so brix is closed before it and reopened after. It has to
// stand ahead of RegisterLocalSave, whose Overload uses LuaInteger as a parameter: C++ does not
// allow a specialization declared after its first implicit use. It can test and read a value but
// not push one, so LuaInteger serves as an argument type and not as a result.
template <>
struct luab::Stack<brix::LuaInteger> {
  // Reading is left to the int32_t form, and so is the narrowing of Lua's wider integers, because
  // Is looks at the kind of number and not at its range.
  static brix::LuaInteger Get(lua_State* L, int i) { return {Stack<int32_t>::Get(L, i)}; }
  // lua_isinteger tests the stored subtype and converts nothing: 3 passes, while 3.0 and the
  // string "3" do not. How a script computes a number therefore matters: 6 // 2 gives the integer
  // 3, but 6 / 2 gives the float 3.0.
  static bool Is(lua_State* L, int i) { return lua_isinteger(L, i); }
  static std::string Name(const detail::StateData&) { return "integer"; }
};

namespace brix {
namespace {

using luab::ExportClass;

// Everything is bound as a static, so scripts need no store object and all of them share the one
// set of settings held in BrixLocalSave. The unary plus turns each captureless lambda into a plain
// function pointer with a definite signature.
void RegisterLocalSave(luab::State& s) {
  using S = BrixLocalSave;
  // The password goes in and never comes back out.
  ExportClass<SaveSettings>(s, "SaveSettings", "The settings of save-file calls: AES under a password.")
      .Static(
          "new", +[](const std::string& password) { return std::make_shared<SaveSettings>(password); },
          "Settings with AES under a password: new(password).");
  // The typed loads ask for std::optional, which keeps a missing key apart from a saved 0, false
  // or empty string.
  ExportClass<BrixLocalSave>(s, "BrixLocalSave", "The encrypted local save store.")
      .Static("Init", &S::Init, "Sets the password and data file: Init(encrypt, key, dataFile).")
      .StaticProperty("PATH", &S::PATH, "The default save file's path.")
      .StaticProperty(
          "saveSettings", +[] { return S::saveSettings; },
          +[](std::shared_ptr<SaveSettings> settings) { S::saveSettings = std::move(settings); },
          "The settings of every call on the default file (nil before Init).")
      .Static("Save",
              luab::Overload(
                  +[](const std::string& k, bool v) { S::Save<bool>(k, v); },
                  +[](const std::string& k, LuaInteger v) { S::Save<int32_t>(k, v.value); },
                  +[](const std::string& k, double v) {
                    // JSON, the store's text, has no form for them: refused rather than lost.
                    if (!std::isfinite(v))
                      throw std::invalid_argument("BrixLocalSave.Save: '" + k +
                                                  "' is NaN or infinite, which the store cannot hold");
                    // Only finite values get this far. For 0/0 or math.huge the throw comes before
                    // the store is called, so a value already saved under the key stays as it was.
                    S::Save<double>(k, v);
                  },
                  +[](const std::string& k, const std::string& v) { S::Save<std::string>(k, v); }),
              "Saves a bool, integer, number or string under a key: Save(key, value). Lua's integers are "
              "stored as ints (LoadInt), its floats as doubles (LoadDouble), 1.0 too; NaN and infinities are "
              "refused.")
      .Static(
          "LoadString", +[](const std::string& k) { return S::Load<std::optional<std::string>>(k); },
          "The string under a key, or nil: LoadString(key).")
      .Static(
          "LoadInt", +[](const std::string& k) { return S::Load<std::optional<int32_t>>(k); },
          "The integer under a key, or nil: LoadInt(key).")
      .Static(
          "LoadDouble", +[](const std::string& k) { return S::Load<std::optional<double>>(k); },
          "The number under a key, or nil: LoadDouble(key).")
      .Static(
          "LoadBool", +[](const std::string& k) { return S::Load<std::optional<bool>>(k); },
          "The bool under a key, or nil: LoadBool(key).")
      .Static("HasKey", &S::HasKey, "Whether the key is saved: HasKey(key).")
      .Static("Remove", &S::Remove, "Removes a key: Remove(key).")
      .Static("DeleteData", &S::DeleteData, "Deletes the default save file.")
      .Static("LoadRawString", &S::LoadRawString, "The whole file as text.")
      .Static("SaveRawString", &S::SaveRawString, "Replaces the whole file with a text: SaveRawString(str).")
      .Static("LoadRawBytes", &S::LoadRawBytes, "The whole file as bytes.")
      .Static("SaveRawBytes", &S::SaveRawBytes, "Replaces the whole file with bytes: SaveRawBytes(bytes).")
      .Static("SaveRawStringWithKeyAndFile", &S::SaveRawStringWithKeyAndFile,
              "Writes a text as the whole of another save file under its own password: "
              "SaveRawStringWithKeyAndFile(str, dataFile, key).")
      .Static("SaveRawBytesWithkeyAndFile", &S::SaveRawBytesWithkeyAndFile,
              "Writes bytes as the whole of another save file under its own password: "
              "SaveRawBytesWithkeyAndFile(bytes, dataFile, key).")
      .Static("LoadBytesFromPersistentPath", &S::LoadBytesFromPersistentPath,
              "The plain bytes of a file in the data folder, or nil: LoadBytesFromPersistentPath(fileName).")
      .Static("WriteBytesToPersistentPath", &S::WriteBytesToPersistentPath,
              "Writes plain bytes to a file in the data folder: WriteBytesToPersistentPath(fileName, bytes).")
      .Static(
          "SetDamagedSaveHandler",
          +[](std::function<void(std::string, std::string, std::string)> handler) {
            // An empty function is passed on as nullptr and not wrapped: a wrapper would look like
            // a set handler, and calling the empty function inside it would throw
            // std::bad_function_call.
            if (!handler) return S::SetDamagedSaveHandler(nullptr);
            // The handler is captured by copy because it is called long after this function has
            // returned. The wrapper also bridges the signatures, from the store's string
            // references to the strings by value that the script's function takes.
            S::SetDamagedSaveHandler([handler](const std::string& path, const std::string& keptAs,
                                               const std::string& reason) { handler(path, keptAs, reason); });
          },
          "Calls handler(path, keptAs, reason) for each save file that could not be opened (damaged, cut, "
          "another password, too big) and was moved aside, a fresh store starting in its place; also for "
          "files moved aside before the handler was set. nil stops it: SetDamagedSaveHandler(handler).");
}

}  // namespace

// This only records the function pointer; nothing is bound until the registrar is run with a Lua
// state. The single entry binds both classes, so SaveSettings has no name of its own here and
// arrives together with BrixLocalSave.
void AddSaveLuaExports(luab::Registrars& out) { out["BrixLocalSave"] = &RegisterLocalSave; }

}  // namespace brix
