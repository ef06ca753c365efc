#pragma once
// The binding layer: C++ types, functions and callbacks seen from Lua 5.4. Include this header
// from .cpp files only (it brings in the Lua API); headers hold a luab::State through
// luabind/LuaState.h.
//
// ---- Binding a class ----------------------------------------------------------------------
//
//   void RegisterSaveExports(luab::State& s) {
//     luab::Class<BrixLocalSave>(s, "BrixLocalSave", "The keyed save store.")
//         .Base<engine::Behaviour>()                    // register bases first; members are inherited
//         .StaticProperty("Inst", &BrixLocalSave::Inst, "The one instance.")
//         .Method("Save", &BrixLocalSave::Save, "Saves a value under a key.")
//         .Method("Load", luab::Overload(&BrixLocalSave::LoadInt, &BrixLocalSave::LoadString),
//                 "The value under a key.")              // overloads: first whose arguments fit wins
//         .Property("count", &BrixLocalSave::count, "Number of keys (read-only: a getter only).")
//         .Property("name", &BrixLocalSave::name, &BrixLocalSave::SetName, "Getter and setter.")
//         .Static("Exists", &BrixLocalSave::Exists, "A static function: BrixLocalSave.Exists(k).");
//   }
//
//   Lua:  BrixLocalSave.Inst:Save("k", 3)   BrixLocalSave.Inst.count   BrixLocalSave.Exists("k")
//
// Every member carries a one-line doc string; State::ApiReference() prints them all, which is
// the script API reference.
//
// Methods are member function pointers, or callables whose first parameter is the class
// (T&, const T&, T*) - "extension methods" for what the C++ class lacks:
//   .Method("GetChild", [](const SceneObject& o, int i) { return o.GetChild(i); }, "...")
// Properties: a data member pointer (writable unless const), a const member function or a
// callable taking const T&; setters are member functions or callables (T&, value).
// Static properties: a function without parameters or a pointer to a static variable.
// Operators: .Meta("__add", fn, "...") with "__sub", "__mul", "__eq", "__tostring", ...
// Constructors (plain classes only): .Constructor<float, float>("...") gives T.new(x, y) and T(x, y).
// A dotted path puts the class table inside another table: "Engine.Vector3".
//
// ---- What crosses, and how ----------------------------------------------------------------
//
//   bool, integers, float/double      boolean, integer, number (a float given for an integer
//                                     parameter is truncated toward zero)
//   std::string, string_view, char*   string (string_view and char* parameters point into Lua)
//   luab::Bytes (vector<uint8_t>)     string (byte arrays)
//   enums                             integer; a parameter also takes the value's name
//   std::optional<T>                  nil or T
//   std::vector<T>                    array table
//   std::tuple<A, B>  (results)       several results
//   engine objects (T*, Ref<T>,       userdata holding a Ref: a destroyed object passes
//     shared_ptr<T>, T&)              Engine.IsNull(x), reads as nullptr in a T* parameter, and
//                                     calling into it raises "attempt to use a destroyed T
//                                     (member M)". One object is always the same Lua value.
//   plain registered classes          userdata holding the value (copy) or a shared_ptr; T&
//                                     parameters change the script's value in place
//   std::function<R(A...)>            a Lua function (nil: an empty function), any signature
//   std::function<engine::Task()>     a Lua function run as a frame task (luabind/FrameTask.h)
//   luab::LuaFunction                 a Lua function kept from C++
//
// Engine objects are pushed as their most derived registered class, so a Component* result
// reads as an Image when Image is registered.
//
// ---- Errors ---------------------------------------------------------------------------------
//
// A C++ exception thrown by a bound function becomes a Lua error with its message and the
// script position ("Main:12: the file is missing"). A Lua error reaching C++ (State::Run,
// State::Call, a callback) throws luab::LuaError with message() and traceback(). Bad arguments
// read "bad argument #2 to 'BrixLocalSave:Save' (string expected, got nil)".
//
// ---- Enumerations and functions -----------------------------------------------------------
//
//   constexpr luab::EnumEntry kComponentTypes[] = {{7, "Text"}, {10, "Button"}, {11, "Image"}};
//   luab::Enum<ComponentType>(s, "ComponentType", kComponentTypes, "Component kind ids.");
//   luab::Function(s, "LuaInterface.Trim", &Trim, "White space removed at both ends.");
//
// ---- Calling Lua from C++ -----------------------------------------------------------------
//
//   luab::State lua;
//   lua.SetModuleLoader([](std::string& name) -> std::optional<std::string> { ... });
//   lua.Run(text, "Main");                                     // throws luab::LuaError
//   auto update = lua.Get<std::function<void()>>("OnMonoUpdate").value_or(nullptr);
//   double gc = lua.Get<double>("LuaEngineConfig.lua.gc_time").value_or(0);
//   lua.Call("Game.Start", 3, "x");                            // a dotted path, arguments
//   lua.Close();                                               // callbacks go quiet (logged once)
#include "luabind/Callback.h"
#include "luabind/Class.h"
#include "luabind/FrameTask.h"
#include "luabind/Invoke.h"
#include "luabind/LuaError.h"
#include "luabind/LuaState.h"
#include "luabind/Stack.h"
