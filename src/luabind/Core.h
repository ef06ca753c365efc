#pragma once
// Internals the binding templates share: the registry each Lua state carries, class
// descriptions, the userdata box that holds a C++ value, and the one trampoline every bound C++
// function goes through. Included by the binding headers only; shell code includes Bind.h.
#include <atomic>
#include <cstdint>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "luabind/LuaError.h"

namespace luab::detail {

// One address per C++ type: the key under which a state knows the type.
template <class T>
struct TypeKey {
  static inline const char id = 0;
};
template <class T>
inline const void* KeyOf() {
  return &TypeKey<std::remove_cv_t<T>>::id;
}

struct StateData;
using NameFn = std::string (*)(const StateData&);

// What the API reference shows of a member: its result and parameter types, named lazily so a
// class registered later still reads by its script name.
struct Signature {
  NameFn result = nullptr;
  std::vector<NameFn> params;
  std::string doc;  // each overload says what it does
};

struct ApiEntry {
  std::string owner;  // "BrixResMgr", "Engine.Vector3", "" for a free function
  std::string kind;   // method, static, property, constructor, function, value, metamethod
  std::string name;
  std::vector<Signature> signatures;  // one per overload
  std::string doc;
  bool readOnly = false;
  std::string text;  // a signature written by hand (raw functions, enumeration values)
};

struct Member;
struct Property;
struct Box;

struct ClassInfo {
  const void* key = nullptr;
  std::string name;     // the last part of the path: what messages call the type
  std::string path;     // the global it lives under, "Engine.Vector3"
  bool object = false;  // an engine::Object kind, held through a Ref
  const ClassInfo* base = nullptr;
  void* (*upcast)(void*) = nullptr;                // this class's pointer to its base's
  void* (*fromObject)(engine::Object*) = nullptr;  // engine kinds: the object as this class
  int metatable = LUA_NOREF;
  int members = LUA_NOREF;  // name -> method closure, or a property (light userdata)
  int setters = LUA_NOREF;  // name -> property (light userdata) that can be written
  int table = LUA_NOREF;    // the class table scripts see
  int staticGetters = LUA_NOREF;
  int staticSetters = LUA_NOREF;
  bool hasProperties = false;
  // The members read last through instances, by the address of their interned name; the index
  // function's upvalues keep each name (and a method's closure) alive. A hit skips the lookup.
  static constexpr int kReadCache = 8;
  const void* readKeys[kReadCache] = {};
  Property* readProps[kReadCache] = {};  // nullptr: a method, its closure in the upvalue
  int readNext = 0;
  // What this class registered itself, by "m:name" (methods), "s:name" (statics), "@name"
  // (metamethods): a second registration under a name becomes an overload.
  std::unordered_map<std::string, Member*> own;
};

// A registered function, method or property: what its closure's first upvalue points to.
struct Member {
  virtual ~Member() = default;
  const ClassInfo* owner = nullptr;
  std::string name;
  std::string Qualified() const { return owner ? owner->name + (isStatic ? "." : ":") + name : name; }
  bool isStatic = true;
};

struct Property : Member {
  int (*get)(lua_State*, Property*) = nullptr;
  int (*set)(lua_State*, Property*) = nullptr;  // value at index 3 (or 2 for statics)
  // An instance property read from the box at index 1 that the index function already holds.
  int (*getFrom)(lua_State*, Property*, Box*) = nullptr;
};

struct EnumInfo {
  std::string name;  // the last part of the path: what messages call it
  std::string path;  // the global it lives under, "IconAnimator.ShakeAxis": what references name
  std::vector<std::pair<lua_Integer, std::string>> values;
};

// Kept alive by every callback made from the state; cleared when the state closes.
struct Life {
  std::atomic<bool> alive{true};
  lua_State* L = nullptr;  // the main thread
  // References whose last holder let go on another thread; released on the main thread.
  std::mutex mutex;
  std::vector<int> pendingUnrefs;
  std::atomic<bool> pending{false};
  void ReleasePending();
};

struct StateData {
  lua_State* L = nullptr;
  uint64_t serial = 0;
  std::shared_ptr<Life> life = std::make_shared<Life>();
  std::unordered_map<const void*, ClassInfo*> byKey;
  std::unordered_map<std::type_index, ClassInfo*> byType;  // engine::Object kinds by dynamic type
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::vector<std::unique_ptr<Member>> members;
  std::unordered_map<const void*, EnumInfo> enums;
  std::vector<ApiEntry> api;
  bool recordsApi = true;  // false: registrations leave `api` empty (State::KeepApiReference)
  std::unordered_map<std::string, Member*> functions;  // free functions by path, for overloads
  std::string traceback;      // what the message handler took from the last Lua error
  int valueMeta = LUA_NOREF;  // metatable of boxes that only need their destructor run
  int identity = LUA_NOREF;   // weak table: Object* -> its userdata, so one object is one value
  std::function<std::optional<std::string>(std::string& name)> moduleLoader;
  std::function<bool(std::string_view type, std::string_view member)> leaveOut;  // see ExportClass

  ClassInfo* Find(const void* key) const {
    auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : it->second;
  }
};

inline StateData& Data(lua_State* L) { return **static_cast<StateData**>(lua_getextraspace(L)); }

// The class a type is registered as in this state, or nullptr. A one-entry cache per type keeps
// the common single-state case off the hash map.
template <class T>
ClassInfo* FindClass(lua_State* L) {
  static thread_local uint64_t serial = 0;
  static thread_local ClassInfo* cls = nullptr;
  StateData& d = Data(L);
  if (serial == d.serial && cls) return cls;
  ClassInfo* c = d.Find(KeyOf<T>());
  if (c) serial = d.serial, cls = c;
  return c;
}
template <class T>
ClassInfo& NeedClass(lua_State* L) {
  if (ClassInfo* c = FindClass<T>(L)) return *c;
  throw BindError("the C++ type " + engine::DemangledName(typeid(T)) +
                  " is not registered with this Lua state");
}

// ---- the userdata box ----

inline constexpr uint32_t kBoxMagic = 0x6C756162;  // "luab"
enum class Hold : uint8_t { Value, Shared, Ref };

struct Box {
  uint32_t magic = kBoxMagic;
  Hold hold = Hold::Value;
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;  // the object as a pointer to cls's type
  void (*destroy)(Box*) = nullptr;
};
template <class S>
struct BoxOf : Box {
  S storage;
};
using RefBox = BoxOf<engine::Ref<engine::Object>>;
using SharedBox = BoxOf<std::shared_ptr<void>>;

// The box at `idx`, or nullptr for anything that is not one of ours.
// Only a full userdata has both an address and a length (a light one has length 0).
inline Box* ToBox(lua_State* L, int idx) {
  auto* b = static_cast<Box*>(lua_touserdata(L, idx));
  if (!b || lua_rawlen(L, idx) < sizeof(Box)) return nullptr;
  return b->magic == kBoxMagic ? b : nullptr;
}
// For a box of an engine object: the object, or nullptr once it has been destroyed.
inline engine::Object* RefTarget(const Box* b) { return static_cast<const RefBox*>(b)->storage.get(); }
inline bool Dead(const Box* b) { return b->hold == Hold::Ref && !RefTarget(b); }

// The boxed object as a `key` pointer, or nullptr when its class is not `key` or derived from it.
inline void* CastTo(const Box* b, const void* key) {
  const ClassInfo* c = b->cls;
  void* p = b->ptr;
  while (c->key != key) {
    if (!c->base) return nullptr;
    p = c->upcast(p);
    c = c->base;
  }
  return p;
}

// ---- errors at the boundary ----

// A conversion failure of one argument; the caller adds which function and which argument.
struct ArgError : std::runtime_error {
  ArgError(int index, const std::string& what) : std::runtime_error(what), index(index) {}
  int index;
};

std::string TypeNameAt(lua_State* L, int idx);
[[noreturn]] void ThrowExpected(lua_State* L, int idx, const char* expected);
[[noreturn]] void ThrowDestroyed(const Box* b, const std::string& member);
[[noreturn]] void ThrowDestroyedArg(int idx, const Box* b);
// Raises `message` as a Lua error, with the caller's position in front when `where`.
[[noreturn]] void RaiseLuaError(lua_State* L, std::string&& message, bool where);
std::string StackMessage(int expected, int found);

using Body = int (*)(lua_State*);

// Every bound C++ function runs inside this. A C++ exception is caught, its message kept, the
// catch block left, and only then the Lua error raised: a foreign exception reaching lua_pcall
// would arrive without its message. Lua's own error (a thrown pointer in the C++ build) passes
// through untouched. The stack height is checked on the way out: a binding that leaves extra
// values or eats its arguments is a bug worth stopping at once. Generated bindings (whose result
// count is what they pushed, by construction) and the class lookups skip that check: it is two
// calls into Lua on the hottest paths.
template <Body body, bool checkStack = true>
int Trampoline(lua_State* L) {
  std::string message;
  bool where = true;
  try {
    if constexpr (checkStack) {
      const int top = lua_gettop(L);
      const int n = body(L);
      if (lua_gettop(L) != top + n) [[unlikely]]
        throw std::logic_error(StackMessage(top + n, lua_gettop(L)));
      return n;
    } else {
      return body(L);
    }
  } catch (void*) {
    throw;
  } catch (const LuaError& e) {
    message = e.message();  // a nested Lua error already says where it happened
    where = false;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown C++ exception";
  }
  RaiseLuaError(L, std::move(message), where);
}

// The same shape for functions that take their description from the first upvalue.
template <class M>
M* Upvalue(lua_State* L) {
  return static_cast<M*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// A C function written against the Lua API, put at a dotted path with its API entry.
void AddRawFunction(lua_State* L, const std::string& path, lua_CFunction fn, const std::string& signature,
                    const std::string& doc);

}  // namespace luab::detail
