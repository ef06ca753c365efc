#pragma once
// The owner of one Lua state and the handle to a Lua function held from C++. This header names
// no Lua header, so a host class can keep a State as a member; the typed calls (Call<R>(args),
// Get<T>, As<Sig>) are defined in luabind/Bind.h, which the .cpp that uses them includes.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "luabind/LuaError.h"

struct lua_State;

namespace luab {

namespace detail {
struct StateData;
struct FunctionRef;
}  // namespace detail

// A Lua function (or anything callable) kept alive from C++. Copies share one reference. Once
// its state has closed, calling it does nothing (a non-void call returns a default value) and
// the first such call logs a warning.
class LuaFunction {
 public:
  LuaFunction() = default;
  explicit LuaFunction(std::shared_ptr<detail::FunctionRef> ref) : ref_(std::move(ref)) {}

  // Set, and its state still open.
  bool valid() const;
  explicit operator bool() const { return valid(); }

  // Calls without arguments, dropping the results. A Lua error throws LuaError.
  void operator()() const;
  template <class R = void, class... A>
  R Call(A&&... args) const;
  // The function as a C++ callback, e.g. As<void(int, engine::SceneObject*)>().
  template <class Sig>
  std::function<Sig> As() const;

  const std::shared_ptr<detail::FunctionRef>& ref() const { return ref_; }

 private:
  std::shared_ptr<detail::FunctionRef> ref_;
};

enum class ApiFormat { Text, Markdown, Lua };

class State {
 public:
  // A fresh state with Lua's standard libraries and the engine types under `Engine`.
  State();
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Closes the state: every callback made from it goes quiet. Closing twice does nothing.
  void Close();
  bool open() const { return L_ != nullptr; }
  lua_State* L() const { return L_; }

  // Compiles a chunk under `name` (errors read "name:3: ..."). Text only: a precompiled binary
  // chunk is refused with a LuaError, as is a syntax error.
  LuaFunction Load(std::string_view chunk, const std::string& name);
  // Compiles and runs a chunk in the global table. A failure throws LuaError.
  void Run(std::string_view chunk, const std::string& name);

  // require("a.b.c") asks `loader` first (after package.preload). The loader gets the module
  // name, may rewrite it (the rewritten name names the chunk), and returns the chunk text, or
  // nullopt to let the other searchers try. Loaded chunks are text only as well.
  using ModuleLoader = std::function<std::optional<std::string>(std::string& name)>;
  void SetModuleLoader(ModuleLoader loader);

  // Members that ExportClass builders leave out in this state: `filter(type, member)` true.
  using MemberFilter = std::function<bool(std::string_view type, std::string_view member)>;
  void SetMemberFilter(MemberFilter filter);
  bool LeavesOut(std::string_view type, std::string_view member) const;

  // The value at a dotted path of the global table, "A.B.f", as a function; empty when absent
  // or not callable.
  LuaFunction GetFunction(std::string_view path) const;
  // Calls the function at `path` without arguments when there is one; false when there is not.
  bool CallIfPresent(std::string_view path);
  // The value at a dotted path converted to T; nullopt when it is nil or a table on the way is
  // missing. A value of the wrong kind throws.
  template <class T>
  std::optional<T> Get(std::string_view path) const;
  // Sets the global at a dotted path, creating the tables on the way.
  template <class T>
  void Set(std::string_view path, T&& value);
  // Calls the function at a dotted path; a missing function throws LuaError.
  template <class R = void, class... A>
  R Call(std::string_view path, A&&... args);

  // A full garbage collection.
  void FullGC();
  // Memory in use by the state, in bytes.
  size_t MemoryBytes() const;

  // The script API registered in this state, with every member's kind, signature and doc
  // string: as text (one member a line), as Markdown, or as a Lua definition file of
  // annotations for language servers. `preamble` goes first (in the definition file as comments
  // after the ---@meta line).
  std::string ApiReference() const;
  std::string ApiReference(ApiFormat format, std::string_view preamble = {}) const;
  // Whether registrations from here on keep what ApiReference writes (the default). A state that
  // never writes its reference turns it off before registering, and is spared building a few
  // thousand entries of documentation.
  void KeepApiReference(bool keep);

  detail::StateData& data() const { return *data_; }

 private:
  lua_State* L_ = nullptr;
  detail::StateData* data_ = nullptr;
};

}  // namespace luab
