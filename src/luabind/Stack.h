#pragma once
// Conversions between C++ values and Lua values. Stack<T> for a decayed type T has
//   Push(L, value)   pushes one Lua value
//   Get(L, idx)      the C++ value, or throws ArgError naming what was expected
//   Is(L, idx)       whether the value fits, without converting (overloads by argument kind)
//   Name(d)          how the API reference names the type
// Anything without a specialisation below is a class registered with luab::Class.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/Object.h"
#include "luabind/Core.h"

namespace luab {

// Byte arrays travel as Lua strings.
using Bytes = std::vector<std::uint8_t>;

template <class T, class Enable = void>
struct Stack;

namespace detail {

template <class T>
std::string NameOf(const StateData& d) {
  return Stack<T>::Name(d);
}
std::string ClassName(const StateData& d, const void* key, const std::type_info& t);

// Engine objects: the box holds a Ref, and the identity table maps the object to its userdata.
void PushObject(lua_State* L, engine::Object* o, const ClassInfo& cls);
// The class to push an engine object as: its dynamic type when registered, else `fallback`.
const ClassInfo* DynamicClass(lua_State* L, engine::Object* o, const ClassInfo* fallback);

template <class T>
void PushObjectOf(lua_State* L, T* p) {
  if (!p || static_cast<const engine::Object*>(p)->IsDestroyed()) return lua_pushnil(L);
  engine::Object* o = p;
  const ClassInfo* cls = FindClass<T>(L);
  if (typeid(*p) != typeid(T) || !cls) cls = DynamicClass(L, o, cls);
  if (!cls)
    throw BindError("the engine type " + engine::DemangledName(typeid(*p)) +
                    " is not registered with this Lua state");
  PushObject(L, o, *cls);
}

// An engine object argument: the live object, nullptr for nil or a destroyed object.
template <class T>
T* GetObjectOf(lua_State* L, int idx, bool* wrong) {
  *wrong = false;
  if (lua_isnoneornil(L, idx)) return nullptr;
  Box* b = ToBox(L, idx);
  if (!b || b->hold != Hold::Ref) return *wrong = true, nullptr;
  engine::Object* o = RefTarget(b);
  if (!o) return nullptr;
  if (void* p = CastTo(b, KeyOf<T>())) return static_cast<T*>(p);
  if (T* t = dynamic_cast<T*>(o)) return t;
  return *wrong = true, nullptr;
}
template <class T>
bool IsObjectOf(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return true;
  Box* b = ToBox(L, idx);
  if (!b || b->hold != Hold::Ref) return false;
  engine::Object* o = RefTarget(b);
  return !o || CastTo(b, KeyOf<T>()) || dynamic_cast<T*>(o);
}

template <class T>
void DestroyValue(Box* b) {
  static_cast<BoxOf<T>*>(b)->storage.~T();
}

template <class T, class... A>
T* NewValueBox(lua_State* L, const ClassInfo& cls, A&&... args) {
  void* mem = lua_newuserdatauv(L, sizeof(BoxOf<T>), 0);
  auto* b = new (mem)
      BoxOf<T>{Box{kBoxMagic, Hold::Value, &cls, nullptr, &DestroyValue<T>}, T(std::forward<A>(args)...)};
  b->ptr = &b->storage;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_setmetatable(L, -2);
  return &b->storage;
}

template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> p) {
  if (!p) return lua_pushnil(L);
  const ClassInfo& cls = NeedClass<T>(L);
  void* mem = lua_newuserdatauv(L, sizeof(BoxOf<std::shared_ptr<T>>), 0);
  T* raw = p.get();
  // Stored untyped so any base class's view can alias it again.
  new (mem) SharedBox{Box{kBoxMagic, Hold::Shared, &cls, raw, &DestroyValue<std::shared_ptr<void>>},
                      std::shared_ptr<void>(std::move(p))};
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_setmetatable(L, -2);
}

// A value of a registered plain class (by value or shared): a pointer into the box.
template <class T>
T* GetBoxed(lua_State* L, int idx) {
  Box* b = ToBox(L, idx);
  if (!b) return nullptr;
  if (b->hold == Hold::Ref) {
    if (!RefTarget(b)) return nullptr;
  }
  return static_cast<T*>(CastTo(b, KeyOf<T>()));
}

template <class T>
std::string ExpectedName(lua_State* L) {
  return Stack<T>::Name(detail::Data(L));
}

}  // namespace detail

// ---- booleans, numbers, strings ----

template <>
struct Stack<bool> {
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  // Lua's truth: nil and false are false, every other value true.
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i); }
  static bool Is(lua_State* L, int i) { return lua_isboolean(L, i) || lua_isnoneornil(L, i); }
  static std::string Name(const detail::StateData&) { return "boolean"; }
};

// Integers. A float argument is truncated toward zero, as scripts that compute positions in
// floats expect; one outside the type's range is an error rather than a wrapped value.
template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
  static T Get(lua_State* L, int i) {
    int ok = 0;
    lua_Integer n = lua_tointegerx(L, i, &ok);
    if (ok) [[likely]] {
      if constexpr (sizeof(T) < sizeof(lua_Integer) || std::is_unsigned_v<T>) {
        if (n < static_cast<lua_Integer>(std::numeric_limits<T>::min()) ||
            (std::numeric_limits<T>::max() <= std::numeric_limits<lua_Integer>::max() &&
             n > static_cast<lua_Integer>(std::numeric_limits<T>::max())))
          throw detail::ArgError(i, "number out of range");
      }
      return static_cast<T>(n);
    }
    lua_Number d = lua_tonumberx(L, i, &ok);
    if (!ok) detail::ThrowExpected(L, i, "number");
    d = std::trunc(d);
    if (!(d >= static_cast<lua_Number>(std::numeric_limits<T>::min()) &&
          d < static_cast<lua_Number>(std::numeric_limits<T>::max()) + 1.0))
      throw detail::ArgError(i, "number out of range");
    return static_cast<T>(d);
  }
  static bool Is(lua_State* L, int i) {
    if (lua_isinteger(L, i)) return true;
    if (lua_type(L, i) != LUA_TNUMBER) return false;
    lua_Number d = lua_tonumber(L, i);
    return d == std::trunc(d);
  }
  static std::string Name(const detail::StateData&) { return "integer"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static T Get(lua_State* L, int i) {
    int ok = 0;
    lua_Number d = lua_tonumberx(L, i, &ok);
    if (!ok) [[unlikely]]
      detail::ThrowExpected(L, i, "number");
    return static_cast<T>(d);
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static std::string Name(const detail::StateData&) { return "number"; }
};

// Strings: a number argument reads as its text, as in Lua's own library.
template <>
struct Stack<std::string> {
  static void Push(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
  static std::string Get(lua_State* L, int i) {
    size_t n = 0;
    const char* s =
        lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER ? lua_tolstring(L, i, &n) : nullptr;
    if (!s) detail::ThrowExpected(L, i, "string");
    return std::string(s, n);
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Name(const detail::StateData&) { return "string"; }
};
template <>
struct Stack<std::string_view> {
  static void Push(lua_State* L, std::string_view s) { lua_pushlstring(L, s.data(), s.size()); }
  // Points into the Lua string, which stays on the stack for the whole call.
  static std::string_view Get(lua_State* L, int i) {
    size_t n = 0;
    const char* s =
        lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER ? lua_tolstring(L, i, &n) : nullptr;
    if (!s) detail::ThrowExpected(L, i, "string");
    return {s, n};
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Name(const detail::StateData&) { return "string"; }
};
template <>
struct Stack<const char*> {
  static void Push(lua_State* L, const char* s) { s ? (void)lua_pushstring(L, s) : lua_pushnil(L); }
  static const char* Get(lua_State* L, int i) { return Stack<std::string_view>::Get(L, i).data(); }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Name(const detail::StateData&) { return "string"; }
};
template <>
struct Stack<char*> : Stack<const char*> {};

template <>
struct Stack<Bytes> {
  static void Push(lua_State* L, const Bytes& b) {
    lua_pushlstring(L, reinterpret_cast<const char*>(b.data()), b.size());
  }
  static Bytes Get(lua_State* L, int i) {
    auto s = Stack<std::string_view>::Get(L, i);
    return Bytes(s.begin(), s.end());
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Name(const detail::StateData&) { return "bytes"; }
};

// ---- enumerations: integers on the Lua side; a name is accepted too ----

namespace detail {
lua_Integer EnumFromName(lua_State* L, int idx, const void* key);
std::string EnumName(const StateData& d, const void* key, const std::type_info& t);
}  // namespace detail

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
  static T Get(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) return static_cast<T>(detail::EnumFromName(L, i, detail::KeyOf<T>()));
    return static_cast<T>(Stack<lua_Integer>::Get(L, i));
  }
  static bool Is(lua_State* L, int i) {
    return Stack<lua_Integer>::Is(L, i) || lua_type(L, i) == LUA_TSTRING;
  }
  static std::string Name(const detail::StateData& d) {
    return detail::EnumName(d, detail::KeyOf<T>(), typeid(T));
  }
};

// ---- containers ----

template <class T>
struct Stack<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& v) { v ? Stack<T>::Push(L, *v) : lua_pushnil(L); }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return Stack<T>::Get(L, i);
  }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || Stack<T>::Is(L, i); }
  static std::string Name(const detail::StateData& d) { return Stack<T>::Name(d) + "?"; }
};

// Lists are Lua arrays (1-based tables).
template <class T, class A>
struct Stack<std::vector<T, A>, std::enable_if_t<!std::is_same_v<std::vector<T, A>, Bytes>>> {
  static void Push(lua_State* L, const std::vector<T, A>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    lua_Integer k = 1;
    for (const auto& e : v) {
      Stack<T>::Push(L, e);
      lua_rawseti(L, -2, k++);
    }
  }
  static std::vector<T, A> Get(lua_State* L, int i) {
    if (!lua_istable(L, i)) detail::ThrowExpected(L, i, "table");
    std::vector<T, A> out;
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, i));
    out.reserve(static_cast<size_t>(n));
    for (lua_Integer k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      try {
        out.push_back(Stack<T>::Get(L, -1));
      } catch (const detail::ArgError& e) {
        lua_pop(L, 1);
        throw detail::ArgError(i, "element " + std::to_string(k) + ": " + e.what());
      }
      lua_pop(L, 1);
    }
    return out;
  }
  static bool Is(lua_State* L, int i) { return lua_istable(L, i); }
  static std::string Name(const detail::StateData& d) { return "{" + Stack<T>::Name(d) + "}"; }
};

// ---- engine objects: by Ref, by pointer ----

template <class T>
struct Stack<engine::Ref<T>> {
  static void Push(lua_State* L, const engine::Ref<T>& r) { detail::PushObjectOf<T>(L, r.get()); }
  static engine::Ref<T> Get(lua_State* L, int i) {
    bool wrong = false;
    if (lua_isnoneornil(L, i)) return {};
    T* p = detail::GetObjectOf<T>(L, i, &wrong);
    if (wrong) detail::ThrowExpected(L, i, detail::ExpectedName<T*>(L).c_str());
    return engine::Ref<T>(p);  // empty for a destroyed object: its null test holds
  }
  static bool Is(lua_State* L, int i) { return detail::IsObjectOf<T>(L, i); }
  static std::string Name(const detail::StateData& d) { return Stack<T*>::Name(d); }
};

template <class T>
struct Stack<T*, std::enable_if_t<std::is_base_of_v<engine::Object, T>>> {
  using U = std::remove_const_t<T>;
  static void Push(lua_State* L, T* p) { detail::PushObjectOf<U>(L, const_cast<U*>(p)); }
  // nil and a destroyed object both read as nullptr: the engine's null test.
  static T* Get(lua_State* L, int i) {
    bool wrong = false;
    T* p = detail::GetObjectOf<U>(L, i, &wrong);
    if (wrong) [[unlikely]]
      detail::ThrowExpected(L, i, Name(detail::Data(L)).c_str());
    return p;
  }
  static bool Is(lua_State* L, int i) { return detail::IsObjectOf<U>(L, i); }
  static std::string Name(const detail::StateData& d) {
    return detail::ClassName(d, detail::KeyOf<U>(), typeid(U));
  }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  static void Push(lua_State* L, const std::shared_ptr<T>& p) {
    if constexpr (std::is_base_of_v<engine::Object, T>)
      detail::PushObjectOf<T>(L, p.get());
    else
      detail::PushShared<T>(L, p);
  }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return nullptr;
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      T* p = Stack<T*>::Get(L, i);
      return p ? std::shared_ptr<T>(p->shared_from_this(), p) : nullptr;
    } else {
      detail::Box* b = detail::ToBox(L, i);
      if (b && b->hold == detail::Hold::Shared) {
        if (T* p = static_cast<T*>(detail::CastTo(b, detail::KeyOf<T>())))
          return std::shared_ptr<T>(static_cast<detail::SharedBox*>(b)->storage, p);
      }
      if (b && detail::CastTo(b, detail::KeyOf<T>())) {
        // A value held by Lua itself: the C++ side gets its own copy.
        if constexpr (std::is_copy_constructible_v<T>)
          return std::make_shared<T>(*static_cast<T*>(detail::CastTo(b, detail::KeyOf<T>())));
      }
      detail::ThrowExpected(L, i, Name(detail::Data(L)).c_str());
    }
  }
  static bool Is(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return true;
    if constexpr (std::is_base_of_v<engine::Object, T>)
      return Stack<T*>::Is(L, i);
    else {
      detail::Box* b = detail::ToBox(L, i);
      return b && detail::CastTo(b, detail::KeyOf<T>());
    }
  }
  static std::string Name(const detail::StateData& d) {
    return detail::ClassName(d, detail::KeyOf<T>(), typeid(T));
  }
};

// ---- registered classes by value ----

template <class T, class Enable>
struct Stack {
  static_assert(std::is_class_v<T>, "no Lua conversion for this type");
  static void Push(lua_State* L, const T& v) { detail::NewValueBox<T>(L, detail::NeedClass<T>(L), v); }
  static void Push(lua_State* L, T&& v) { detail::NewValueBox<T>(L, detail::NeedClass<T>(L), std::move(v)); }
  static T Get(lua_State* L, int i) { return *Ptr(L, i); }
  // The boxed value itself: a method taking T& changes the script's value.
  static T* Ptr(lua_State* L, int i) {
    T* p = detail::GetBoxed<T>(L, i);
    if (!p) [[unlikely]]
      detail::ThrowExpected(L, i, Name(detail::Data(L)).c_str());
    return p;
  }
  static bool Is(lua_State* L, int i) { return detail::GetBoxed<T>(L, i) != nullptr; }
  static std::string Name(const detail::StateData& d) {
    return detail::ClassName(d, detail::KeyOf<T>(), typeid(T));
  }
};

// ---- helpers the templates above and the call layer use ----

template <class T>
void Push(lua_State* L, T&& v) {
  Stack<std::remove_cvref_t<T>>::Push(L, std::forward<T>(v));
}
inline void Push(lua_State* L, const char* s) { Stack<const char*>::Push(L, s); }

template <class T>
T Get(lua_State* L, int idx) {
  return Stack<std::remove_cvref_t<T>>::Get(L, idx);
}

}  // namespace luab
