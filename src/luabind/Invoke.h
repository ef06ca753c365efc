/*
 * Turns C++ callables into functions Lua can call. The traits take a callable's signature apart,
 * and Bound uses it: Entry fetches the Bound from the closure, Invoke guards the call, and Run
 * finds self, reads the arguments into a tuple, calls, and pushes the result. Match runs the same
 * parameter list as a test only, which lets overloads be chosen before anything is converted.
 * Kinds of parameters are told apart at compile time, so a type without a usable Stack fails to
 * build.
 */
#pragma once
// Calling C++ from Lua: what a callable takes and returns, reading its arguments off the stack,
// pushing its result, and choosing among overloads by the kinds of the arguments.
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "luabind/Stack.h"

namespace luab::detail {

// ---- what a callable looks like ----

template <class R, class... A>
struct SigOf {
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr size_t N = sizeof...(A);
};

// Declared without a body, so a call operator with a signature not listed below fails to compile.
template <class F>
struct LambdaTraits;
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...)> : SigOf<R, A...> {};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) const> : SigOf<R, A...> {};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) noexcept> : SigOf<R, A...> {};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) const noexcept> : SigOf<R, A...> {};

// The primary has no body either. A closure with a generic or overloaded call operator ends up
// here and does not compile, because the address of its operator() is ambiguous.
template <class F, class = void>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> : SigOf<R, A...> {
  static constexpr bool member = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : SigOf<R, A...> {
  static constexpr bool member = false;
};
// const, noexcept and reference qualifiers are part of a member pointer's type, so each
// combination needs its own specialization.
#define LUAB_MEMBER_TRAITS(Q)                          \
  template <class R, class C, class... A>              \
  struct FnTraits<R (C::*)(A...) Q> : SigOf<R, A...> { \
    static constexpr bool member = true;               \
    using Class = C;                                   \
  };
LUAB_MEMBER_TRAITS()
LUAB_MEMBER_TRAITS(const)
LUAB_MEMBER_TRAITS(noexcept)
LUAB_MEMBER_TRAITS(const noexcept)
LUAB_MEMBER_TRAITS(&)
LUAB_MEMBER_TRAITS(const&)
#undef LUAB_MEMBER_TRAITS
template <class F>
struct FnTraits<F, std::void_t<decltype(&F::operator())>> : LambdaTraits<decltype(&F::operator())> {
  // The call operator is a member of the closure, but the closure carries its own object, so it
  // binds like a free function.
  static constexpr bool member = false;
};

// ---- arguments ----

template <class T>
inline constexpr bool kObject = std::is_class_v<T>&& std::is_base_of_v<engine::Object, T>;

// The Stack a C++ parameter or result type converts through: engine objects by pointer.
template <class P>
struct Normal {
  using D = std::remove_cvref_t<P>;
  using type = std::conditional_t<kObject<D>, D*, D>;
};
template <class P>
using StackOf = Stack<typename Normal<P>::type>;

template <class T>
concept BoundClass = requires(lua_State* L) {
  // Only checked for whether it compiles; nothing is called. It holds for types whose Stack can
  // give a pointer to the stored value.
  Stack<T>::Ptr(L, 1);
};

// Reads, keeps and passes one parameter. Held is what lives in Run's tuple during the call: a D*
// for a reference to a bound class or engine object, otherwise a converted value. So const int&
// keeps an int and the callee's reference points at that copy, while a reference to a bound class
// reaches the value Lua holds.
template <class P>
struct Arg {
  using D = std::remove_cvref_t<P>;
  static constexpr bool byRef = std::is_reference_v<P> && (BoundClass<D> || kObject<D>);
  using Held = std::conditional_t<byRef, D*, typename Normal<P>::type>;

  static Held Get(lua_State* L, int i) {
    if constexpr (byRef && kObject<D>) {
      D* p = Stack<D*>::Get(L, i);
      // A reference needs a target, so null is an error here. If the value is still a box, its
      // object has been destroyed and the message says so; otherwise the argument is of the wrong
      // kind.
      if (!p) [[unlikely]] {
        if (Box* b = ToBox(L, i)) ThrowDestroyedArg(i, b);
        ThrowExpected(L, i, Stack<D*>::Name(Data(L)).c_str());
      }
      return p;
    } else if constexpr (byRef) {
      return Stack<D>::Ptr(L, i);
    } else {
      return StackOf<P>::Get(L, i);
    }
  }
  // Each held value is passed once, so by-value and rvalue parameters may move out of it. Lvalue
  // references point into the held tuple or at the bound object, and must not be kept by the
  // callee as if they owned it.
  static decltype(auto) Pass(Held& h) {
    if constexpr (byRef)
      return static_cast<P>(*h);
    else if constexpr (std::is_lvalue_reference_v<P>)
      return static_cast<P>(h);
    else
      return static_cast<std::remove_cv_t<std::remove_reference_t<P>>&&>(h);
  }
  // nil is refused for an object reference, so an overload taking T& does not match a nil
  // argument.
  static bool Is(lua_State* L, int i) {
    if constexpr (byRef && kObject<D>)
      return !lua_isnoneornil(L, i) && Stack<D*>::Is(L, i);
    else
      return StackOf<P>::Is(L, i);
  }
};

template <class Tuple>
struct Args;
template <class... P>
struct Args<std::tuple<P...>> {
  static constexpr int N = static_cast<int>(sizeof...(P));
  template <size_t... I>
  static auto Read([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
    // Braces: arguments convert left to right, so the first bad one is the one reported.
    return std::tuple<typename Arg<P>::Held...>{Arg<P>::Get(L, first + static_cast<int>(I))...};
  }
  template <size_t... I>
  static bool Match(lua_State* L, int first, std::index_sequence<I...>) {
    // Too many arguments fail at once: a method has first = 2, so with N = 1 and a stack top of 3,
    // 3 - 2 + 1 = 2 is over the limit. Too few are left to each Is, which sees an absent value and
    // decides whether that fits.
    return lua_gettop(L) - first + 1 <= N && (Arg<P>::Is(L, first + static_cast<int>(I)) && ...);
  }
  // Function pointers rather than strings, because a type's name is looked up in the StateData
  // when it is needed.
  static std::vector<NameFn> Names() { return {&NameOf<typename Normal<P>::type>...}; }
};

// The tail of a tuple type (an extension method's parameters after self).
template <class Tuple>
struct Tail;
template <class H, class... T>
struct Tail<std::tuple<H, T...>> {
  using type = std::tuple<T...>;
};
template <>
struct Tail<std::tuple<>> {
  using type = std::tuple<>;
};

// ---- results ----

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

template <class R>
int PushResult(lua_State* L, R&& r) {
  using D = std::remove_cvref_t<R>;
  if constexpr (IsTuple<D>::value) {
    // A tuple becomes several Lua results, pushed left to right: std::tuple<int, bool> leaves two
    // values and returns 2.
    std::apply([L](auto&&... v) { (PushResult(L, std::forward<decltype(v)>(v)), ...); }, std::forward<R>(r));
    return static_cast<int>(std::tuple_size_v<D>);
  } else if constexpr (kObject<D>) {
    // Objects go to Lua by pointer, not by copy. Stack<D*> works with non-const pointers, so const
    // is dropped here.
    Stack<D*>::Push(L, const_cast<D*>(&r));
    return 1;
  } else {
    Stack<D>::Push(L, std::forward<R>(r));
    return 1;
  }
}

template <class Tuple>
struct TupleNames;
template <class... T>
struct TupleNames<std::tuple<T...>> {
  static std::string Name(const StateData& d) {
    std::string s;
    ((s += (s.empty() ? "" : ", ") + NameOf<typename Normal<T>::type>(d)), ...);
    return s;
  }
};

template <class R>
NameFn ResultName() {
  using D = std::remove_cvref_t<R>;
  // A null name function marks a callable that returns nothing.
  if constexpr (std::is_void_v<D>)
    return nullptr;
  else if constexpr (IsTuple<D>::value)
    return &TupleNames<D>::Name;
  else
    return &NameOf<typename Normal<R>::type>;
}

// ---- bound functions ----

// A registered callable with everything its closure needs. Overloads are tried in order.
struct Callable : Member {
  Signature sig;
  // Runs the call and returns how many results it left on the stack. Plain function pointers,
  // filled in by Bound's constructor.
  int (*invoke)(lua_State*, Callable*) = nullptr;
  bool (*match)(lua_State*, const Callable*) = nullptr;
  int firstArg = 1;  // 2 for methods: self comes first
};

std::string ArgMessage(const Callable* m, const ArgError& e);
[[noreturn]] void ThrowBadSelf(lua_State* L, const Member* m, const char* expected);

// Returns self at stack index 1 and never null; each failure throws.
template <class T>
T* SelfOf(lua_State* L, const Member* m) {
  Box* b = ToBox(L, 1);
  if (b) [[likely]] {
    // Tested before the cast, so a destroyed object is reported as destroyed and not as a wrong
    // type.
    if (b->hold == Hold::Ref && !RefTarget(b)) [[unlikely]]
      ThrowDestroyed(b, m->name);
    if (void* p = CastTo(b, KeyOf<T>())) [[likely]]
      return static_cast<T*>(p);
    // CastTo works from the box's registered type. When that gives nothing, the live object's real
    // C++ type can still show that it is a T.
    if constexpr (kObject<T>) {
      if (b->hold == Hold::Ref)
        if (T* t = dynamic_cast<T*>(RefTarget(b))) return t;
    }
  }
  ThrowBadSelf(L, m, StackOf<T>::Name(Data(L)).c_str());
}

// Free has no self. Method calls through a member pointer. Extension passes self as the callable's
// first parameter.
enum class Mode { Free, Method, Extension };

// T is the class self must be. For an extension, Params leaves out the self parameter, so A counts
// and names only what the script passes after self.
template <class T, class F, Mode M>
struct Bound final : Callable {
  using Tr = FnTraits<F>;
  using Params =
      std::conditional_t<M == Mode::Extension, typename Tail<typename Tr::Args>::type, typename Tr::Args>;
  using A = Args<Params>;
  using Seq = std::make_index_sequence<A::N>;
  F fn;

  explicit Bound(F f) : fn(std::move(f)) {
    firstArg = M == Mode::Free ? 1 : 2;
    isStatic = M == Mode::Free;
    invoke = &Invoke;
    match = &Match;
    sig.result = ResultName<typename Tr::Ret>();
    sig.params = A::Names();
  }

  static int Invoke(lua_State* L, Callable* c) {
    auto* self = static_cast<Bound*>(c);
    try {
      return self->Run(L, Seq{});
    } catch (const ArgError& e) {
      // The conversion that failed does not know which member was called; the name and signature
      // are added here. Other exceptions pass through unchanged.
      throw std::runtime_error(ArgMessage(c, e));
    }
  }
  static bool Match(lua_State* L, const Callable* c) {
    if constexpr (M != Mode::Free) {
      Box* b = ToBox(L, 1);
      if (!b || !CastTo(b, KeyOf<T>())) return false;
    }
    return A::Match(L, c->firstArg, Seq{});
  }
  static int Entry(lua_State* L) { return Invoke(L, Upvalue<Bound>(L)); }

  template <size_t... I>
  int Run(lua_State* L, std::index_sequence<I...>) {
    using R = typename Tr::Ret;
    F& f = fn;
    if constexpr (M == Mode::Free) {
      // Held stays alive until Finish has pushed the result, so a result that refers to an
      // argument is still valid at that point.
      auto held = A::Read(L, 1, Seq{});
      return Finish<R>(L, [&]() -> decltype(auto) {
        return f(Arg<std::tuple_element_t<I, Params>>::Pass(std::get<I>(held))...);
      });
    } else {
      // Self is resolved before the arguments, so a bad self is the error reported when both are
      // wrong.
      T* self = SelfOf<T>(L, this);
      auto held = A::Read(L, 2, Seq{});
      if constexpr (M == Mode::Method) {
        using C = typename Tr::Class;
        return Finish<R>(L, [&]() -> decltype(auto) {
          // The member may be declared in a base C of the registered class T, hence the cast
          // before the call.
          return (static_cast<C*>(self)->*f)(
              Arg<std::tuple_element_t<I, Params>>::Pass(std::get<I>(held))...);
        });
      } else {
        using S = std::tuple_element_t<0, typename Tr::Args>;
        return Finish<R>(L, [&]() -> decltype(auto) {
          if constexpr (std::is_pointer_v<std::remove_reference_t<S>>)
            return f(self, Arg<std::tuple_element_t<I, Params>>::Pass(std::get<I>(held))...);
          else
            return f(*self, Arg<std::tuple_element_t<I, Params>>::Pass(std::get<I>(held))...);
        });
      }
    }
  }

  template <class R, class Call>
  static int Finish(lua_State* L, Call&& call) {
    if constexpr (std::is_void_v<R>) {
      call();
      return 0;
    } else {
      // The call lambdas return decltype(auto), so a reference result arrives as a reference and
      // an engine object is pushed by its own address.
      return PushResult<R>(L, call());
    }
  }
};

// The mode a callable binds in on class T: member pointers are methods, a free callable whose
// first parameter is T&, const T& or T* is an extension method, anything else a plain function.
template <class T, class F>
constexpr Mode MethodMode() {
  using Tr = FnTraits<F>;
  if constexpr (Tr::member) {
    return Mode::Method;
  } else if constexpr (Tr::N > 0) {
    using S = std::remove_cvref_t<
        std::remove_pointer_t<std::remove_cvref_t<std::tuple_element_t<0, typename Tr::Args>>>>;
    using P = std::tuple_element_t<0, typename Tr::Args>;
    // A first parameter of T itself or a base of T counts as self if it is a reference or pointer.
    // With T derived from B, f(B&) and f(const T*) are extensions, while f(T) by value is Free.
    constexpr bool selfLike = (std::is_reference_v<P> || std::is_pointer_v<std::remove_reference_t<P>>)&&(
        std::is_same_v<S, T> || std::is_base_of_v<S, T>);
    return selfLike ? Mode::Extension : Mode::Free;
  } else {
    return Mode::Free;
  }
}

// Several callables under one name; see luab::Overload.
template <class... F>
struct OverloadList {
  std::tuple<F...> fns;
};

// One closure over several callables. Order matters: when two alternatives fit the same arguments,
// the earlier one runs.
struct OverloadSet final : Callable {
  std::vector<Callable*> alternatives;
  static int Entry(lua_State* L);
  // For __eq: operands no overload takes are simply not equal.
  static int EqEntry(lua_State* L);
};

}  // namespace luab::detail

namespace luab {
// Method("Find", luab::Overload(&A::FindByName, &A::FindByIndex), "..."): the first overload
// whose parameters fit the argument kinds runs.
template <class... F>
detail::OverloadList<F...> Overload(F... fns) {
  return {std::tuple<F...>(std::move(fns)...)};
}
}  // namespace luab
