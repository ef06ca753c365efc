#pragma once
// Reflection of component kinds. Each kind registers once its type name, a factory and its
// fields; from that one description the engine reads object templates and scene files, writes
// them back, copies live objects (Instantiate of a live object) and lets the content tool
// validate templates before they go into a bundle.
//
// Registration, once per kind, from a registration function of the folder that owns the kinds:
//
//   void RegisterUiComponents() {
//     ComponentRegistry::Register<Image>("Image")
//         .KindId(11)                                           // the id scripts name it by
//         .Field("sprite", &Image::sprite, &Image::SetSprite)   // getter + setter
//         .Field("color", &Image::color_)                       // or a data member
//         .Enum("type", &Image::type, &Image::SetType, kImageTypeNames)
//         .Doc("Draws a sprite.", {{"type", "How the sprite fills the rectangle."}});
//     ComponentRegistry::Register<LayoutRect>("LayoutRect").ObjectKey("rect")
//         .Field("anchorMin", &LayoutRect::anchorMin, &LayoutRect::SetAnchorMin);
//   }
//
// Field types and what a template writes for them:
//   bool, integers, float/double, std::string     true, 3, 1.5, "text"
//   Vector2 / Vector3 / Color / Rect              [x, y] / [x, y, z] / [r, g, b, a] / [x, y, w, h]
//                                                  (objects {"x":..} / {"r":..} are read as well)
//   enum (registered with Enum and a name table)  "Name" (or its integer)
//   Ref<A>, A an asset kind (Sprite, Font, ...)   {"asset": "Images/Splash/0"}
//   Ref<SceneObject>                               {"ref": "Child/Path"}  ("" is the template root)
//   Ref<C>, C a component kind                    {"ref": "Child/Path", "component": "Text"}
//   std::vector<any of the above>                 [ ... ]
//   null                                           leaves the reference empty
//
// Object JSON: {"name": "...", "active": true, "rect": {...}, "components": [{"type": "Image",
// ...fields}], "children": [...]}. A kind registered with ObjectKey("rect") replaces the plain
// Transform and is read from that key of the object instead of from "components".
// An unknown component kind, an unknown field or a value of the wrong shape is a TemplateError
// naming the template, the object path and the field.
//
// Kinds of the engine's own folders are registered through the same registrar list when the
// registry is first used (EngineComponentRegistrars, kinds/EngineComponents.cpp); shell kinds call their
// registration function once (ComponentRegistry::AddRegistrar) before templates that use them
// are read.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/Asset.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"

namespace engine {

struct TemplateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vector2,
  Vector3,
  Color,
  Rect,
  Enum,
  Asset,
  Object,
  Component
};

// One {value, "name"} row of an enumeration's table.
struct EnumName {
  int value;
  const char* name;
};

struct FieldValue;
using FieldList = std::vector<FieldValue>;
// A field's value while it travels between JSON, a component and another component. Asset,
// object and component references all travel as Ref<Object>.
struct FieldValue : std::variant<std::monostate, bool, int64_t, double, std::string, Vector2, Vector3, Color,
                                 Rect, Ref<Object>, FieldList> {
  using variant::variant;
};

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  bool list = false;                     // a std::vector of `kind`
  AssetKind assetKind = AssetKind::Any;  // FieldKind::Asset
  std::string componentType;             // FieldKind::Component: the kind the field holds, for messages
  std::function<bool(Object*)> accepts;  // references: whether an object fits the field's type
  std::vector<EnumName> enumNames;       // FieldKind::Enum
  // FieldKind::Int: the range of the field's integer type; FieldKind::Float: whether it holds a
  // float (a double otherwise). A template number outside the field's range is refused.
  int64_t intMin = INT64_MIN, intMax = INT64_MAX;
  bool singleFloat = false;
  std::function<FieldValue(const Component&)> get;
  std::function<void(Component&, const FieldValue&)> set;
  std::string doc;  // what the field does, for the components reference (Doc())
};

struct ComponentInfo {
  std::string typeName;
  std::type_index type = typeid(void);
  std::function<Component*(SceneObject&)> create;
  std::vector<FieldInfo> fields;
  // Non-empty for a Transform replacement read from this key of the object ("rect").
  std::string objectKey;
  std::string doc;  // what the kind does, for the components reference (Doc())
  // The integer scripts name the kind by (their ComponentType), -1 for none, and the name that
  // enumeration gives it when that is not typeName (KindId).
  int kindId = -1;
  std::string kindIdName;
  // Whether a component is of the kind; derived kinds count.
  bool (*is)(const Component*) = nullptr;
  // The global under which scripts see the kind's class when the script host installs it for the
  // declaration's sake (ExportToScripts); empty otherwise.
  std::string scriptClass;

  const FieldInfo* FindField(std::string_view name) const;
};

// Where a template's asset references lead: resolves an asset path of a kind, or null.
using AssetResolver = std::function<Ref<Asset>(const std::string& path, AssetKind kind)>;

// One {"asset": ...} reference found in a template, for the content tool.
struct AssetReference {
  std::string path;
  AssetKind kind;
  std::string objectPath;  // where it was found, "Root/Child"
  std::string field;
};

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using type = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using type = T;
};

// The description of one scalar (non-list) field type.
template <class T>
void Describe(FieldInfo& f);

template <class T>
FieldValue ToValue(const T& v);
template <class T>
T FromValue(const FieldValue& v);
}  // namespace detail

class ParsedTemplate;

template <class C>
class ComponentBuilder;

class ComponentRegistry {
 public:
  // Registers a kind (replacing an earlier registration of the same name by the same type; a
  // name another type holds is a std::logic_error) and returns a builder for its fields.
  template <class C>
  static ComponentBuilder<C> Register(std::string typeName) {
    static_assert(std::is_base_of_v<Component, C>);
    ComponentInfo info;
    info.typeName = std::move(typeName);
    info.type = typeid(C);
    info.create = [](SceneObject& o) -> Component* { return o.AddComponent<C>(); };
    info.is = &IsA<C>;
    return ComponentBuilder<C>(Add(std::move(info)));
  }

  // Declares an abstract base kind that scripts look components up by (a Graphic is any image or
  // label) but that templates cannot name: it has a kind id and no fields, and no lookup by name
  // or by type finds it.
  template <class C>
  static void DeclareBase(std::string typeName, int kindId) {
    static_assert(std::is_base_of_v<Component, C>);
    ComponentInfo info;
    info.typeName = std::move(typeName);
    info.type = typeid(C);
    info.kindId = kindId;
    info.is = &IsA<C>;
    AddBase(std::move(info));
  }

  // Every kind with a kind id, registered or base, by id (two of one id side by side: the
  // script host refuses them).
  static std::vector<const ComponentInfo*> KindsWithIds();

  // Runs `fn` once now (and remembers it, so a registry cleared by tests registers it again).
  static void AddRegistrar(void (*fn)());

  // Says what a registered kind does and what its fields do, for the components reference
  // (docs/components.md); an empty `doc` keeps the kind's. A kind or field name that is not
  // registered is a std::logic_error, so the reference cannot drift from the registrations.
  static void Document(std::string_view typeName, std::string_view doc,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> fieldDocs = {});
  static void DocumentFields(ComponentInfo& info,
                             std::initializer_list<std::pair<std::string_view, std::string_view>> fieldDocs);

  static const ComponentInfo* Find(std::string_view typeName);
  static const ComponentInfo* Find(std::type_index type);
  static std::vector<const ComponentInfo*> All();

  // Objects nest at most this deep in a template or a scene file (a root alone is 1 deep); a
  // game's screens nest a few dozen levels.
  static constexpr size_t kMaxObjectDepth = 256;

  // Parses and validates template (or scene object) JSON; `name` goes into every message.
  // Throws TemplateError.
  static std::shared_ptr<const ParsedTemplate> Parse(std::string_view json, std::string_view name);
  // Parses a scene file {"objects": [ <object as in a template>, ... ]}: one template per root.
  static std::vector<std::shared_ptr<const ParsedTemplate>> ParseScene(std::string_view json,
                                                                       std::string_view name);
  // Every asset reference of a parsed template, in document order.
  static std::vector<AssetReference> AssetReferences(const ParsedTemplate& t);
  // A plain field of the template root's transform ("rect" or "transform") as the template
  // stores it; nullptr when the template does not set it.
  static const FieldValue* StoredRootField(const ParsedTemplate& t, std::string_view field);
  // Builds the object tree under `parent` (nullptr: a root of the active scene). Fields are set
  // before any behaviour's creation step runs. An asset reference the resolver cannot answer is
  // logged as an error naming the template, the object and the field, and stays empty.
  static SceneObject* Build(const ParsedTemplate& t, const AssetResolver& resolver,
                            SceneObject* parent = nullptr);

  // A copy of a live object and its children; references into the copied tree point to the
  // copies, other references stay as they are. Throws TemplateError for a component kind that
  // was never registered.
  static SceneObject* Copy(const SceneObject& source, SceneObject* parent = nullptr);
  // The object as template JSON (compact); inverse of Parse + Build for registered kinds.
  static std::string Write(const SceneObject& object);
  // One live component's fields as compact JSON, {"field": value, ...}, written as a template
  // writes them (references relative to the component's object). Throws TemplateError for a kind
  // that was never registered.
  static std::string WriteFields(const Component& c);
  // Sets one field of a live component from JSON as a template writes it: plain values, lists of
  // them and asset references (resolved by `resolver`). A value of the wrong shape, an unknown
  // field or an object reference (which only a whole template can resolve) is a TemplateError.
  static void SetField(Component& c, std::string_view field, std::string_view json,
                       const AssetResolver& resolver);

 private:
  template <class C>
  static bool IsA(const Component* c) {
    return dynamic_cast<const C*>(c) != nullptr;
  }
  static ComponentInfo& Add(ComponentInfo info);
  static void AddBase(ComponentInfo info);
};

// The registration functions of the engine's own folders, in order (kinds/EngineComponents.cpp). The
// registry runs them before its first lookup, so it needs to know none of those folders.
std::span<void (*const)()> EngineComponentRegistrars();

template <class C>
class ComponentBuilder {
 public:
  explicit ComponentBuilder(ComponentInfo& info) : info_(&info) {}

  // A data member (of the kind or of one of its bases).
  template <class T, class B>
  requires(std::is_base_of_v<B, C> && !std::is_function_v<T>) ComponentBuilder& Field(std::string name,
                                                                                      T B::*member) {
    return Add<T>(
        std::move(name), [member](const C& c) -> T { return c.*member; },
        [member](C& c, T v) { c.*member = std::move(v); });
  }
  // A getter and a setter method (of the kind or of its bases).
  template <class R, class B, class S, class B2, class V>
  requires(std::is_base_of_v<B, C>&& std::is_base_of_v<B2, C>) ComponentBuilder& Field(std::string name,
                                                                                       R (B::*getter)() const,
                                                                                       S (B2::*setter)(V)) {
    using T = std::remove_cvref_t<R>;
    return Add<T>(
        std::move(name), [getter](const C& c) -> T { return (c.*getter)(); },
        [setter](C& c, T v) { (c.*setter)(std::move(v)); });
  }
  // Any pair of functions.
  template <class T>
  ComponentBuilder& Field(std::string name, std::function<T(const C&)> get, std::function<void(C&, T)> set) {
    return Add<T>(std::move(name), std::move(get), std::move(set));
  }

  // An enumeration, written by name.
  template <class E, class B>
  requires(std::is_base_of_v<B, C>&& std::is_enum_v<E>)
      ComponentBuilder& Enum(std::string name, E B::*member, std::span<const EnumName> names) {
    return AddEnum<E>(
        std::move(name), [member](const C& c) { return c.*member; }, [member](C& c, E v) { c.*member = v; },
        names);
  }
  template <class R, class B, class S, class B2, class V>
  requires(std::is_base_of_v<B, C>&& std::is_base_of_v<B2, C>) ComponentBuilder& Enum(
      std::string name, R (B::*getter)() const, S (B2::*setter)(V), std::span<const EnumName> names) {
    using E = std::remove_cvref_t<R>;
    return AddEnum<E>(
        std::move(name), [getter](const C& c) { return (c.*getter)(); },
        [setter](C& c, E v) { (c.*setter)(v); }, names);
  }

  // What the kind does and what some of its fields do, by name, for the components reference
  // (docs/components.md). Given after the fields: a field name not declared is a std::logic_error.
  // A field left out here that the script binding documents under the same name (Image.sprite,
  // TextLabel.text, ...) takes the binding's text.
  ComponentBuilder& Doc(std::string_view doc,
                        std::initializer_list<std::pair<std::string_view, std::string_view>> fieldDocs = {}) {
    if (!doc.empty()) info_->doc = doc;
    ComponentRegistry::DocumentFields(*info_, fieldDocs);
    return *this;
  }

  // What some of the fields do, by name, for the components reference (see Doc).
  ComponentBuilder& FieldDocs(std::initializer_list<std::pair<std::string_view, std::string_view>> docs) {
    ComponentRegistry::DocumentFields(*info_, docs);
    return *this;
  }

  // The kind id scripts name the kind by (ComponentType), and the enumeration's name for it
  // when that is not the kind's name. An id is never reused or changed: scripts hold them.
  ComponentBuilder& KindId(int id, std::string enumName = {}) {
    info_->kindId = id;
    info_->kindIdName = std::move(enumName);
    return *this;
  }

  // Marks the kind's script class for export: the script host installs the class registered
  // under `global` (the kind's name when empty) without an entry of its own in the export list.
  ComponentBuilder& ExportToScripts(std::string global = {}) {
    info_->scriptClass = global.empty() ? info_->typeName : std::move(global);
    return *this;
  }

  // Marks the kind as a Transform replacement read from `key` of the object JSON.
  ComponentBuilder& ObjectKey(std::string key) {
    info_->objectKey = std::move(key);
    return *this;
  }

 private:
  template <class T>
  ComponentBuilder& Add(std::string name, std::function<T(const C&)> get, std::function<void(C&, T)> set) {
    static_assert(!std::is_enum_v<T>, "register enumerations with Enum() and a name table");
    FieldInfo f;
    f.name = std::move(name);
    if constexpr (detail::IsVector<T>::value && !std::is_same_v<T, std::string>) {
      f.list = true;
      detail::Describe<typename detail::IsVector<T>::type>(f);
    } else {
      detail::Describe<T>(f);
    }
    f.get = [get](const Component& c) { return detail::ToValue<T>(get(static_cast<const C&>(c))); };
    f.set = [set](Component& c, const FieldValue& v) { set(static_cast<C&>(c), detail::FromValue<T>(v)); };
    info_->fields.push_back(std::move(f));
    return *this;
  }
  template <class E>
  ComponentBuilder& AddEnum(std::string name, std::function<E(const C&)> get, std::function<void(C&, E)> set,
                            std::span<const EnumName> names) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldKind::Enum;
    f.enumNames.assign(names.begin(), names.end());
    f.get = [get](const Component& c) {
      return FieldValue(static_cast<int64_t>(get(static_cast<const C&>(c))));
    };
    f.set = [set](Component& c, const FieldValue& v) {
      set(static_cast<C&>(c), static_cast<E>(std::get<int64_t>(v)));
    };
    info_->fields.push_back(std::move(f));
    return *this;
  }

  ComponentInfo* info_;
};

namespace detail {

template <class T>
void Describe(FieldInfo& f) {
  if constexpr (std::is_same_v<T, bool>) {
    f.kind = FieldKind::Bool;
  } else if constexpr (std::is_integral_v<T>) {
    f.kind = FieldKind::Int;
    // Values travel as int64_t: a wider unsigned type holds no more than that.
    f.intMin = static_cast<int64_t>(std::numeric_limits<T>::min());
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t))
      f.intMax = INT64_MAX;
    else
      f.intMax = static_cast<int64_t>(std::numeric_limits<T>::max());
  } else if constexpr (std::is_floating_point_v<T>) {
    f.kind = FieldKind::Float;
    f.singleFloat = std::is_same_v<T, float>;
  } else if constexpr (std::is_same_v<T, std::string>) {
    f.kind = FieldKind::String;
  } else if constexpr (std::is_same_v<T, Vector2>) {
    f.kind = FieldKind::Vector2;
  } else if constexpr (std::is_same_v<T, Vector3>) {
    f.kind = FieldKind::Vector3;
  } else if constexpr (std::is_same_v<T, Color>) {
    f.kind = FieldKind::Color;
  } else if constexpr (std::is_same_v<T, Rect>) {
    f.kind = FieldKind::Rect;
  } else if constexpr (IsRef<T>::value) {
    using U = typename IsRef<T>::type;
    f.accepts = [](Object* o) { return o == nullptr || dynamic_cast<U*>(o) != nullptr; };
    if constexpr (std::is_same_v<U, SceneObject>) {
      f.kind = FieldKind::Object;
    } else if constexpr (std::is_base_of_v<Component, U>) {
      f.kind = FieldKind::Component;
      f.componentType = DemangledName(typeid(U));
    } else if constexpr (std::is_base_of_v<Asset, U>) {
      f.kind = FieldKind::Asset;
      if constexpr (requires { U::kKind; }) f.assetKind = U::kKind;
    } else {
      static_assert(sizeof(U) == 0, "a Ref field must hold a scene object, a component or an asset");
    }
  } else {
    static_assert(sizeof(T) == 0, "this field type cannot be registered");
  }
}

template <class T>
FieldValue ToValue(const T& v) {
  if constexpr (IsVector<T>::value && !std::is_same_v<T, std::string>) {
    FieldList out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(ToValue<typename IsVector<T>::type>(e));
    return FieldValue(std::move(out));
  } else if constexpr (std::is_same_v<T, bool>) {
    return FieldValue(v);
  } else if constexpr (std::is_integral_v<T>) {
    return FieldValue(static_cast<int64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return FieldValue(static_cast<double>(v));
  } else if constexpr (IsRef<T>::value) {
    return FieldValue(Ref<Object>(v));
  } else {
    return FieldValue(v);
  }
}

template <class T>
T FromValue(const FieldValue& v) {
  if constexpr (IsVector<T>::value && !std::is_same_v<T, std::string>) {
    T out;
    if (auto* l = std::get_if<FieldList>(&v))
      for (const auto& e : *l) out.push_back(FromValue<typename IsVector<T>::type>(e));
    return out;
  } else if constexpr (std::is_same_v<T, bool>) {
    auto* b = std::get_if<bool>(&v);
    return b ? *b : false;
  } else if constexpr (std::is_integral_v<T>) {
    auto* i = std::get_if<int64_t>(&v);
    return i ? static_cast<T>(*i) : T{};
  } else if constexpr (std::is_floating_point_v<T>) {
    if (auto* d = std::get_if<double>(&v)) return static_cast<T>(*d);
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<T>(*i);
    return T{};
  } else if constexpr (IsRef<T>::value) {
    using U = typename IsRef<T>::type;
    auto* r = std::get_if<Ref<Object>>(&v);
    return r ? T(dynamic_cast<U*>(r->get())) : T();
  } else {
    auto* p = std::get_if<T>(&v);
    return p ? *p : T{};
  }
}

}  // namespace detail

}  // namespace engine
