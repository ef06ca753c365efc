#pragma once
// Registration of classes, enumerations and free functions. The usage guide is in Bind.h.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "luabind/Callback.h"

namespace luab::detail {

enum class Where { Method, Static, Meta };

ClassInfo& NewClass(lua_State* L, const void* key, const std::string& path, bool object,
                    const std::type_info& type, void* (*fromObject)(engine::Object*), const std::string& doc);
void SetBase(lua_State* L, ClassInfo& cls, const ClassInfo& base, void* (*upcast)(void*));
// Puts a bound callable under `name`; a second one under the same name makes them overloads.
void AddCallable(lua_State* L, ClassInfo& cls, Where where, const std::string& name,
                 std::unique_ptr<Callable> c, lua_CFunction entry, const std::string& doc);
void AddFunction(lua_State* L, const std::string& path, std::unique_ptr<Callable> c, lua_CFunction entry,
                 const std::string& doc);
void AddProperty(lua_State* L, ClassInfo& cls, std::unique_ptr<Property> p, bool isStatic, Signature sig,
                 const std::string& doc);
void AddEnum(lua_State* L, const void* key, const std::string& path,
             std::vector<std::pair<lua_Integer, std::string>> values, const std::string& doc);

// ---- properties ----

template <class G>
struct MemberValue;
template <class C, class V>
struct MemberValue<V C::*> {
  using type = V;
  using Class = C;
};

template <class T, class G>
decltype(auto) ReadProperty(G& g, T* self) {
  if constexpr (std::is_member_object_pointer_v<G>) {
    using C = typename MemberValue<G>::Class;
    return (static_cast<C*>(self)->*g);
  } else if constexpr (std::is_member_function_pointer_v<G>) {
    using C = typename FnTraits<G>::Class;
    return (static_cast<C*>(self)->*g)();
  } else {
    using P = std::tuple_element_t<0, typename FnTraits<G>::Args>;
    if constexpr (std::is_pointer_v<std::remove_reference_t<P>>)
      return g(self);
    else
      return g(*self);
  }
}

// The type a setter takes its value as.
template <class S>
struct SetterValue {
  using Tr = FnTraits<S>;
  using type = std::tuple_element_t<Tr::member ? 0 : 1, typename Tr::Args>;
};

struct NoSetter {};

template <class T, class G, class S>
struct PropertyOf final : Property {
  G getter;
  S setter;
  PropertyOf(G g, S s) : getter(std::move(g)), setter(std::move(s)) {
    get = &Get;
    getFrom = &GetFrom;
    if constexpr (!std::is_same_v<S, NoSetter>)
      set = &Set;
    else if constexpr (std::is_member_object_pointer_v<G>) {
      if constexpr (!std::is_const_v<typename MemberValue<G>::type>) set = &SetField;
    }
  }
  static int Get(lua_State* L, Property* p) {
    auto* self = static_cast<PropertyOf*>(p);
    T* obj = SelfOf<T>(L, p);
    return PushResult<decltype(ReadProperty<T>(self->getter, obj))>(L, ReadProperty<T>(self->getter, obj));
  }
  static int GetFrom(lua_State* L, Property* p, Box* b) {
    if (b->hold == Hold::Ref && !RefTarget(b)) [[unlikely]]
      ThrowDestroyed(b, p->name);
    T* obj = static_cast<T*>(CastTo(b, KeyOf<T>()));
    if (!obj) [[unlikely]]
      return Get(L, p);  // the slow way: a base reached only through the dynamic type
    auto* self = static_cast<PropertyOf*>(p);
    return PushResult<decltype(ReadProperty<T>(self->getter, obj))>(L, ReadProperty<T>(self->getter, obj));
  }
  static int SetField(lua_State* L, Property* p) {
    auto* self = static_cast<PropertyOf*>(p);
    T* obj = SelfOf<T>(L, p);
    using V = typename MemberValue<G>::type;
    using C = typename MemberValue<G>::Class;
    auto v = Read<V>(L, p);
    static_cast<C*>(obj)->*(self->getter) = Arg<V>::Pass(v);
    return 0;
  }
  static int Set(lua_State* L, Property* p) {
    if constexpr (!std::is_same_v<S, NoSetter>) {
      auto* self = static_cast<PropertyOf*>(p);
      T* obj = SelfOf<T>(L, p);
      using V = typename SetterValue<S>::type;
      auto v = Read<V>(L, p);
      if constexpr (FnTraits<S>::member) {
        using C = typename FnTraits<S>::Class;
        (static_cast<C*>(obj)->*(self->setter))(Arg<V>::Pass(v));
      } else {
        using P = std::tuple_element_t<0, typename FnTraits<S>::Args>;
        if constexpr (std::is_pointer_v<std::remove_reference_t<P>>)
          self->setter(obj, Arg<V>::Pass(v));
        else
          self->setter(*obj, Arg<V>::Pass(v));
      }
    }
    return 0;
  }
  template <class V>
  static typename Arg<V>::Held Read(lua_State* L, Property* p) {
    try {
      return Arg<V>::Get(L, 3);
    } catch (const ArgError& e) {
      throw std::runtime_error("bad value for property '" + p->owner->name + "." + p->name + "' (" +
                               e.what() + ")");
    }
  }
};

// Static properties: a getter function (or a pointer to a variable) and an optional setter.
template <class G, class S>
struct StaticPropertyOf final : Property {
  G getter;
  S setter;
  StaticPropertyOf(G g, S s) : getter(std::move(g)), setter(std::move(s)) {
    get = &Get;
    if constexpr (!std::is_same_v<S, NoSetter>)
      set = &Set;
    else if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
      if constexpr (!std::is_const_v<std::remove_pointer_t<G>>) set = &SetVariable;
    }
  }
  static decltype(auto) Read(G& g) {
    if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>)
      return (*g);
    else
      return g();
  }
  static int Get(lua_State* L, Property* p) {
    auto* self = static_cast<StaticPropertyOf*>(p);
    return PushResult<decltype(Read(self->getter))>(L, Read(self->getter));
  }
  template <class V>
  static typename Arg<V>::Held Value(lua_State* L, Property* p) {
    try {
      return Arg<V>::Get(L, 3);
    } catch (const ArgError& e) {
      throw std::runtime_error("bad value for property '" + p->owner->name + "." + p->name + "' (" +
                               e.what() + ")");
    }
  }
  static int SetVariable(lua_State* L, Property* p) {
    auto* self = static_cast<StaticPropertyOf*>(p);
    using V = std::remove_pointer_t<G>;
    auto v = Value<V>(L, p);
    *self->getter = Arg<V>::Pass(v);
    return 0;
  }
  static int Set(lua_State* L, Property* p) {
    if constexpr (!std::is_same_v<S, NoSetter>) {
      auto* self = static_cast<StaticPropertyOf*>(p);
      using V = std::tuple_element_t<0, typename FnTraits<S>::Args>;
      auto v = Value<V>(L, p);
      self->setter(Arg<V>::Pass(v));
    }
    return 0;
  }
};

template <class T, class... A>
T Construct(A... args) {
  return T(std::forward<A>(args)...);
}

}  // namespace luab::detail

namespace luab {

// Builder for one class's script surface; see Bind.h.
template <class T>
class Class {
 public:
  // `path` is the global the class table lives under: "BrixResMgr", "Engine.Vector3". Building
  // the same class again adds to it.
  Class(State& state, const std::string& path, const std::string& doc) : L_(state.L()) {
    cls_ = detail::FindClass<T>(L_);
    if (!cls_) {
      void* (*from)(engine::Object*) = nullptr;
      if constexpr (detail::kObject<T>) from = [](engine::Object* o) -> void* { return static_cast<T*>(o); };
      cls_ = &detail::NewClass(L_, detail::KeyOf<T>(), path, detail::kObject<T>, typeid(T), from, doc);
    }
  }

  // Inherits every member the base has registered so far: register a base completely first.
  template <class B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T>);
    detail::ClassInfo* b = detail::FindClass<B>(L_);
    if (!b)
      throw BindError("register " + engine::DemangledName(typeid(B)) + " before its derived class " +
                      cls_->name);
    detail::SetBase(L_, *cls_, *b, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
    return *this;
  }

  // T.new(args...) (and T(args...)): a new value owned by Lua. Several make overloads.
  template <class... A>
  Class& Constructor(const std::string& doc) {
    static_assert(!detail::kObject<T>, "engine objects are made by static factories, not by Lua");
    return Static("new", &detail::Construct<T, A...>, doc);
  }

  // obj:name(args). `fn` is a member function pointer, or a callable whose first parameter is
  // T& / const T& / T* (an extension method). luab::Overload(f1, f2) binds overloads.
  template <class F>
  Class& Method(const std::string& name, F fn, const std::string& doc) {
    constexpr auto mode = detail::MethodMode<T, F>();
    static_assert(mode != detail::Mode::Free,
                  "a method needs a member function or a first parameter of the class type");
    using B = detail::Bound<T, F, mode>;
    Add<B>(detail::Where::Method, name, std::move(fn), doc);
    return *this;
  }
  template <class... F>
  Class& Method(const std::string& name, detail::OverloadList<F...> fns, const std::string& doc) {
    std::apply([&](auto&... f) { (Method(name, f, doc), ...); }, fns.fns);
    return *this;
  }

  // T.name(args): a function of the class table.
  template <class F>
  Class& Static(const std::string& name, F fn, const std::string& doc) {
    using B = detail::Bound<T, F, detail::Mode::Free>;
    Add<B>(detail::Where::Static, name, std::move(fn), doc);
    return *this;
  }
  template <class... F>
  Class& Static(const std::string& name, detail::OverloadList<F...> fns, const std::string& doc) {
    std::apply([&](auto&... f) { (Static(name, f, doc), ...); }, fns.fns);
    return *this;
  }

  // Operators: "__add", "__sub", "__mul", "__div", "__unm", "__eq", "__lt", "__le", "__len",
  // "__concat", "__tostring". Operands in either order: give an overload per order.
  template <class F>
  Class& Meta(const std::string& event, F fn, const std::string& doc) {
    using B = detail::Bound<T, F, detail::Mode::Free>;
    Add<B>(detail::Where::Meta, event, std::move(fn), doc);
    return *this;
  }
  template <class... F>
  Class& Meta(const std::string& event, detail::OverloadList<F...> fns, const std::string& doc) {
    std::apply([&](auto&... f) { (Meta(event, f, doc), ...); }, fns.fns);
    return *this;
  }

  // obj.name. `get` is a data member pointer (writable unless const), a const member function,
  // or a callable taking const T&; `set` a member function or a callable (T&, value).
  template <class G>
  Class& Property(const std::string& name, G get, const std::string& doc) {
    return AddProperty(name, std::move(get), detail::NoSetter{}, doc);
  }
  template <class G, class S>
  Class& Property(const std::string& name, G get, S set, const std::string& doc) {
    return AddProperty(name, std::move(get), std::move(set), doc);
  }

  // T.name: a function without parameters (or a pointer to a variable), and an optional setter.
  template <class G>
  Class& StaticProperty(const std::string& name, G get, const std::string& doc) {
    return AddStatic(name, std::move(get), detail::NoSetter{}, doc);
  }
  template <class G, class S>
  Class& StaticProperty(const std::string& name, G get, S set, const std::string& doc) {
    return AddStatic(name, std::move(get), std::move(set), doc);
  }

 private:
  template <class B, class F>
  void Add(detail::Where where, const std::string& name, F fn, const std::string& doc) {
    auto b = std::make_unique<B>(std::move(fn));
    b->owner = cls_;
    b->name = name;
    if (where != detail::Where::Method) b->isStatic = true;
    detail::AddCallable(L_, *cls_, where, name, std::move(b), &detail::Trampoline<&B::Entry, false>, doc);
  }
  template <class G, class S>
  Class& AddProperty(const std::string& name, G get, S set, const std::string& doc) {
    auto p = std::make_unique<detail::PropertyOf<T, G, S>>(std::move(get), std::move(set));
    p->owner = cls_;
    p->name = name;
    p->isStatic = false;
    detail::Signature sig;
    using V = decltype(detail::ReadProperty<T>(std::declval<G&>(), std::declval<T*>()));
    sig.result = detail::ResultName<V>();
    detail::AddProperty(L_, *cls_, std::move(p), false, std::move(sig), doc);
    return *this;
  }
  template <class G, class S>
  Class& AddStatic(const std::string& name, G get, S set, const std::string& doc) {
    auto p = std::make_unique<detail::StaticPropertyOf<G, S>>(std::move(get), std::move(set));
    p->owner = cls_;
    p->name = name;
    detail::Signature sig;
    using V = decltype(detail::StaticPropertyOf<G, S>::Read(std::declval<G&>()));
    sig.result = detail::ResultName<V>();
    detail::AddProperty(L_, *cls_, std::move(p), true, std::move(sig), doc);
    return *this;
  }

  lua_State* L_;
  detail::ClassInfo* cls_;
};

// A free function at a dotted path: Function(s, "Engine.IsNull", &IsNull, "..."). Registering a
// second one at the same path makes them overloads.
template <class F>
void Function(State& state, const std::string& path, F fn, const std::string& doc) {
  using B = detail::Bound<void, F, detail::Mode::Free>;
  auto b = std::make_unique<B>(std::move(fn));
  b->name = path;
  detail::AddFunction(state.L(), path, std::move(b), &detail::Trampoline<&B::Entry, false>, doc);
}
template <class... F>
void Function(State& state, const std::string& path, detail::OverloadList<F...> fns, const std::string& doc) {
  std::apply([&](auto&... f) { (Function(state, path, f, doc), ...); }, fns.fns);
}

// One row of an enumeration's table; engine::EnumName rows work the same.
struct EnumEntry {
  int value;
  const char* name;
};

// The enumeration as a read-only table of integers at `path` (ComponentType.Image == 11). An
// unknown name, read from the table or passed where the enumeration is expected, is an error
// that lists the valid names.
template <class E, class Table>
void Enum(State& state, const std::string& path, const Table& table, const std::string& doc) {
  static_assert(std::is_enum_v<E>);
  std::vector<std::pair<lua_Integer, std::string>> values;
  for (const auto& row : table) values.emplace_back(static_cast<lua_Integer>(row.value), row.name);
  detail::AddEnum(state.L(), detail::KeyOf<E>(), path, std::move(values), doc);
}

}  // namespace luab
