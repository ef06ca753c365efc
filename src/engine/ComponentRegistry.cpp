#include "engine/ComponentRegistry.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/Log.h"

#if __has_include("engine/ui/UiRegistration.h")
#include "engine/ui/UiRegistration.h"
#define BRIX_HAVE_UI_REGISTRATION 1
#endif

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

struct Registry {
  std::recursive_mutex mutex;
  std::map<std::string, std::unique_ptr<ComponentInfo>, std::less<>> byName;
  std::map<std::type_index, ComponentInfo*> byType;
  std::vector<void (*)()> registrars;
};
Registry& registry() {
  static Registry r;
  return r;
}

void RegisterCoreComponents() {
  ComponentRegistry::Register<Transform>("Transform")
      .ObjectKey("transform")
      .Field("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Field("localScale", &Transform::localScale, &Transform::SetLocalScale);
}

// The engine's own kinds, registered before the first lookup.
void EnsureEngineKinds() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCoreComponents();
#ifdef BRIX_HAVE_UI_REGISTRATION
    RegisterUiComponents();
#endif
  });
}

}  // namespace

const FieldInfo* ComponentInfo::FindField(std::string_view name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

ComponentInfo& ComponentRegistry::Add(ComponentInfo info) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto& slot = r.byName[info.typeName];
  if (slot) {
    r.byType.erase(slot->type);
    *slot = std::move(info);
  } else {
    slot = std::make_unique<ComponentInfo>(std::move(info));
  }
  r.byType[slot->type] = slot.get();
  return *slot;
}

void ComponentRegistry::AddRegistrar(void (*fn)()) {
  EnsureEngineKinds();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto* f : r.registrars)
    if (f == fn) return;
  r.registrars.push_back(fn);
  fn();
}

const ComponentInfo* ComponentRegistry::Find(std::string_view typeName) {
  EnsureEngineKinds();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(typeName);
  return it == r.byName.end() ? nullptr : it->second.get();
}

const ComponentInfo* ComponentRegistry::Find(std::type_index type) {
  EnsureEngineKinds();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentInfo*> ComponentRegistry::All() {
  EnsureEngineKinds();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<const ComponentInfo*> out;
  for (const auto& [name, info] : r.byName) out.push_back(info.get());
  return out;
}

// ---------------------------------------------------------------------------------------------
// Parsed form

struct ParsedValue {
  enum class Type { Plain, Asset, Object, List };
  Type type = Type::Plain;
  FieldValue value;       // Plain
  std::string path;       // Asset: asset path; Object: object path in the template
  std::string component;  // Object: the component kind, "" for the object itself
  std::vector<ParsedValue> list;
};

struct ParsedComponent {
  const ComponentInfo* info = nullptr;
  std::vector<std::pair<const FieldInfo*, ParsedValue>> fields;
};

struct ParsedObject {
  std::string name;
  bool active = true;
  std::string path;  // "Root/Child", for messages
  std::optional<ParsedComponent> transform;
  std::vector<ParsedComponent> components;
  std::vector<ParsedObject> children;
};

class ParsedTemplate {
 public:
  std::string name;
  ParsedObject root;
};

namespace {

std::string Where(const std::string& tmpl, const std::string& objectPath) {
  return "template '" + tmpl + "', object '" + objectPath + "'";
}

class Parser {
 public:
  explicit Parser(std::string name) : name_(std::move(name)) {}

  ParsedObject Object(const Json& j, const std::string& parentPath) {
    if (!j.is_object())
      throw TemplateError("template '" + name_ + "': an object must be a JSON object under '" + parentPath +
                          "'");
    ParsedObject o;
    auto nameIt = j.find("name");
    if (nameIt != j.end()) {
      if (!nameIt->is_string())
        throw TemplateError("template '" + name_ + "': an object name must be a string");
      o.name = nameIt->get<std::string>();
    } else {
      o.name = parentPath.empty() ? LastPart(name_) : "GameObject";
    }
    o.path = parentPath.empty() ? o.name : parentPath + "/" + o.name;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "name") continue;
      if (key == "active") {
        if (!it->is_boolean()) throw TemplateError(Where(name_, o.path) + ": 'active' must be true or false");
        o.active = it->get<bool>();
      } else if (key == "components") {
        if (!it->is_array()) throw TemplateError(Where(name_, o.path) + ": 'components' must be an array");
        for (const auto& c : *it) o.components.push_back(Component(c, o.path));
      } else if (key == "children") {
        if (!it->is_array()) throw TemplateError(Where(name_, o.path) + ": 'children' must be an array");
        for (const auto& c : *it) o.children.push_back(Object(c, o.path));
      } else {
        const ComponentInfo* info = nullptr;
        for (const auto* i : ComponentRegistry::All())
          if (i->objectKey == key) info = i;
        if (!info) throw TemplateError(Where(name_, o.path) + ": unknown key '" + key + "'");
        if (!it->is_object())
          throw TemplateError(Where(name_, o.path) + ": '" + key + "' must be a JSON object");
        o.transform = Fields(*info, *it, o.path, nullptr);
      }
    }
    return o;
  }

 private:
  static std::string LastPart(const std::string& s) {
    auto p = s.rfind('/');
    return p == std::string::npos ? s : s.substr(p + 1);
  }

  ParsedComponent Component(const Json& c, const std::string& path) {
    if (!c.is_object()) throw TemplateError(Where(name_, path) + ": a component must be a JSON object");
    auto t = c.find("type");
    if (t == c.end() || !t->is_string())
      throw TemplateError(Where(name_, path) + ": a component without a \"type\"");
    const std::string type = t->get<std::string>();
    const ComponentInfo* info = ComponentRegistry::Find(type);
    if (!info) throw TemplateError(Where(name_, path) + ": unknown component kind '" + type + "'");
    if (!info->objectKey.empty())
      throw TemplateError(Where(name_, path) + ": component kind '" + type + "' belongs under the key '" +
                          info->objectKey + "'");
    return Fields(*info, c, path, "type");
  }

  ParsedComponent Fields(const ComponentInfo& info, const Json& j, const std::string& path,
                         const char* skip) {
    ParsedComponent pc;
    pc.info = &info;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (skip && it.key() == skip) continue;
      const FieldInfo* f = info.FindField(it.key());
      if (!f)
        throw TemplateError(Where(name_, path) + ": component kind '" + info.typeName + "' has no field '" +
                            it.key() + "'");
      try {
        pc.fields.emplace_back(f, f->list ? List(*f, *it) : Value(*f, *it));
      } catch (const TemplateError& e) {
        throw TemplateError(Where(name_, path) + ", field '" + info.typeName + "." + f->name +
                            "': " + e.what());
      }
    }
    return pc;
  }

  ParsedValue List(const FieldInfo& f, const Json& j) {
    if (!j.is_array()) throw TemplateError("expected an array");
    ParsedValue v;
    v.type = ParsedValue::Type::List;
    for (const auto& e : j) v.list.push_back(Value(f, e));
    return v;
  }

  static float Number(const Json& j) {
    if (!j.is_number()) throw TemplateError("expected a number");
    return j.get<float>();
  }
  static std::vector<float> Numbers(const Json& j, std::initializer_list<const char*> keys, size_t minCount) {
    std::vector<float> out;
    if (j.is_array()) {
      if (j.size() < minCount || j.size() > keys.size())
        throw TemplateError("expected an array of " + std::to_string(keys.size()) + " numbers");
      for (const auto& e : j) out.push_back(Number(e));
    } else if (j.is_object()) {
      for (const char* k : keys) {
        auto it = j.find(k);
        if (it != j.end())
          out.push_back(Number(*it));
        else if (out.size() < minCount)
          throw TemplateError(std::string("missing '") + k + "'");
        else
          break;
      }
      for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }) ==
            keys.end())
          throw TemplateError("unknown member '" + it.key() + "'");
    } else {
      throw TemplateError("expected an array of numbers");
    }
    return out;
  }

  ParsedValue Value(const FieldInfo& f, const Json& j) {
    ParsedValue v;
    switch (f.kind) {
      case FieldKind::Bool:
        if (!j.is_boolean()) throw TemplateError("expected true or false");
        v.value = j.get<bool>();
        break;
      case FieldKind::Int:
        if (!j.is_number_integer()) throw TemplateError("expected an integer");
        v.value = j.get<int64_t>();
        break;
      case FieldKind::Float:
        v.value = static_cast<double>(Number(j));
        break;
      case FieldKind::String:
        if (!j.is_string()) throw TemplateError("expected a string");
        v.value = j.get<std::string>();
        break;
      case FieldKind::Vector2: {
        auto n = Numbers(j, {"x", "y"}, 2);
        v.value = Vector2{n[0], n[1]};
        break;
      }
      case FieldKind::Vector3: {
        auto n = Numbers(j, {"x", "y", "z"}, 2);
        v.value = Vector3{n[0], n[1], n.size() > 2 ? n[2] : 0.f};
        break;
      }
      case FieldKind::Color: {
        auto n = Numbers(j, {"r", "g", "b", "a"}, 3);
        v.value = Color{n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.f};
        break;
      }
      case FieldKind::Rect: {
        auto n = Numbers(j, {"x", "y", "width", "height"}, 4);
        v.value = Rect{n[0], n[1], n[2], n[3]};
        break;
      }
      case FieldKind::Enum: {
        if (j.is_number_integer()) {
          v.value = j.get<int64_t>();
          break;
        }
        if (!j.is_string()) throw TemplateError("expected a name");
        for (const auto& e : f.enumNames)
          if (j.get<std::string>() == e.name) v.value = static_cast<int64_t>(e.value);
        if (!std::holds_alternative<int64_t>(v.value)) {
          std::string names;
          for (const auto& e : f.enumNames) names += (names.empty() ? "" : ", ") + std::string(e.name);
          throw TemplateError("unknown value '" + j.get<std::string>() + "' (valid: " + names + ")");
        }
        break;
      }
      case FieldKind::Asset: {
        if (j.is_null()) break;
        auto it = j.is_object() ? j.find("asset") : j.end();
        if (it == j.end() || !it->is_string() || j.size() != 1)
          throw TemplateError("expected {\"asset\": \"path\"}");
        v.type = ParsedValue::Type::Asset;
        v.path = it->get<std::string>();
        if (v.path.empty()) throw TemplateError("an empty asset path");
        break;
      }
      case FieldKind::Object:
      case FieldKind::Component: {
        if (j.is_null()) break;
        auto it = j.is_object() ? j.find("ref") : j.end();
        if (it == j.end() || !it->is_string()) throw TemplateError("expected {\"ref\": \"Child/Path\"}");
        v.type = ParsedValue::Type::Object;
        v.path = it->get<std::string>();
        for (auto m = j.begin(); m != j.end(); ++m) {
          if (m.key() == "ref") continue;
          if (m.key() != "component" || !m->is_string())
            throw TemplateError("unknown member '" + m.key() + "'");
          v.component = m->get<std::string>();
        }
        if (f.kind == FieldKind::Component && v.component.empty()) v.component = f.componentType;
        if (f.kind == FieldKind::Object && !v.component.empty())
          throw TemplateError("the field holds an object, not a component");
        break;
      }
    }
    return v;
  }

  std::string name_;
};

const ParsedObject* FindParsed(const ParsedObject& root, std::string_view path) {
  const ParsedObject* o = &root;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const ParsedObject* next = nullptr;
    for (const auto& c : o->children)
      if (c.name == part) {
        next = &c;
        break;
      }
    if (!next) return nullptr;
    o = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return o;
}

bool HasKind(const ParsedObject& o, const std::string& kind) {
  if (o.transform && o.transform->info->typeName == kind) return true;
  if (kind == "Transform") return true;
  for (const auto& c : o.components)
    if (c.info->typeName == kind) return true;
  return false;
}

template <class F>
void EachValue(const ParsedObject& o, F&& fn) {
  auto visit = [&](const ParsedComponent& c) {
    for (const auto& [f, v] : c.fields) {
      if (v.type == ParsedValue::Type::List)
        for (const auto& e : v.list) fn(o, c, *f, e);
      else
        fn(o, c, *f, v);
    }
  };
  if (o.transform) visit(*o.transform);
  for (const auto& c : o.components) visit(c);
  for (const auto& ch : o.children) EachValue(ch, fn);
}

// The path below `root` ("" for the root itself), or nullopt when `o` is outside it.
std::optional<std::string> RelativePath(const SceneObject* root, const SceneObject* o) {
  std::string path;
  for (; o; o = o->parent()) {
    if (o == root) return path;
    path = path.empty() ? o->name() : o->name() + "/" + path;
  }
  return std::nullopt;
}

Component* FindComponentOfKind(const SceneObject& o, const std::string& kind) {
  for (const auto& c : o.components()) {
    if (c->IsDestroyed()) continue;
    const ComponentInfo* info = ComponentRegistry::Find(std::type_index(typeid(*c)));
    if ((info && info->typeName == kind) || c->TypeName() == kind) return c.get();
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const ParsedTemplate> ComponentRegistry::Parse(std::string_view json, std::string_view name) {
  auto t = std::make_shared<ParsedTemplate>();
  t->name = std::string(name);
  Json j;
  try {
    j = Json::parse(json);
  } catch (const std::exception& e) {
    throw TemplateError("template '" + t->name + "': not valid JSON: " + e.what());
  }
  t->root = Parser(t->name).Object(j, "");
  // References inside the template must lead to an object (and component) that it holds.
  EachValue(t->root, [&](const ParsedObject& o, const ParsedComponent& c, const FieldInfo& f,
                         const ParsedValue& v) {
    if (v.type != ParsedValue::Type::Object) return;
    const ParsedObject* target = FindParsed(t->root, v.path);
    std::string where = Where(t->name, o.path) + ", field '" + c.info->typeName + "." + f.name + "'";
    if (!target) throw TemplateError(where + ": no object '" + v.path + "' in the template");
    if (!v.component.empty() && !HasKind(*target, v.component))
      throw TemplateError(where + ": object '" + target->path + "' has no component '" + v.component + "'");
  });
  return t;
}

std::vector<AssetReference> ComponentRegistry::AssetReferences(const ParsedTemplate& t) {
  std::vector<AssetReference> out;
  EachValue(t.root,
            [&](const ParsedObject& o, const ParsedComponent& c, const FieldInfo& f, const ParsedValue& v) {
              if (v.type == ParsedValue::Type::Asset)
                out.push_back({v.path, f.assetKind, o.path, c.info->typeName + "." + f.name});
            });
  return out;
}

// ---------------------------------------------------------------------------------------------
// Building

namespace {

struct Built {
  const ParsedObject* parsed;
  SceneObject* object;
};

SceneObject* CreateTree(const ParsedObject& p, SceneObject* parent, std::vector<Built>& out, bool isRoot) {
  SceneObject* o = SceneObject::Create(p.name, parent);
  // The root stays inactive until every field is set, so no behaviour starts half read.
  if (isRoot || !p.active) o->SetActive(false);
  out.push_back({&p, o});
  for (const auto& ch : p.children) CreateTree(ch, o, out, false);
  return o;
}

}  // namespace

SceneObject* ComponentRegistry::Build(const ParsedTemplate& t, const AssetResolver& resolver,
                                      SceneObject* parent) {
  std::vector<Built> built;
  SceneObject* root = CreateTree(t.root, parent, built, true);
  std::vector<std::pair<const ParsedComponent*, Component*>> made;
  for (const auto& b : built) {
    if (b.parsed->transform)
      made.emplace_back(&*b.parsed->transform, b.parsed->transform->info->create(*b.object));
    for (const auto& c : b.parsed->components) made.emplace_back(&c, c.info->create(*b.object));
  }
  size_t next = 0;
  for (const auto& b : built) {
    size_t count = (b.parsed->transform ? 1 : 0) + b.parsed->components.size();
    for (size_t k = 0; k < count; ++k, ++next) {
      const auto& [pc, comp] = made[next];
      for (const auto& [f, pv] : pc->fields) {
        auto where = [&] {
          return Where(t.name, b.parsed->path) + ", field '" + pc->info->typeName + "." + f->name + "'";
        };
        auto resolve = [&](const ParsedValue& v) -> FieldValue {
          switch (v.type) {
            case ParsedValue::Type::Plain:
              return v.value;
            case ParsedValue::Type::Asset: {
              Ref<Asset> a = resolver ? resolver(v.path, f->assetKind) : Ref<Asset>();
              if (!a) {
                Log::Error(where() + ": no " + AssetKindName(f->assetKind) + " asset '" + v.path + "'");
                return Ref<Object>();
              }
              return Ref<Object>(a);
            }
            case ParsedValue::Type::Object: {
              SceneObject* target = v.path.empty() ? root : root->Find(v.path);
              Object* o = target;
              if (target && !v.component.empty()) o = FindComponentOfKind(*target, v.component);
              if (!o || (f->accepts && !f->accepts(o))) {
                Log::Error(where() + ": '" + v.path + "' does not lead to a fitting object");
                return Ref<Object>();
              }
              return Ref<Object>(o);
            }
            case ParsedValue::Type::List:
              break;
          }
          return {};
        };
        if (pv.type == ParsedValue::Type::List) {
          FieldList l;
          for (const auto& e : pv.list) l.push_back(resolve(e));
          f->set(*comp, FieldValue(std::move(l)));
        } else {
          f->set(*comp, resolve(pv));
        }
      }
    }
  }
  if (t.root.active) root->SetActive(true);
  return root;
}

// ---------------------------------------------------------------------------------------------
// Copies of live objects

namespace {

const ComponentInfo& InfoOf(const Component& c) {
  const ComponentInfo* info = ComponentRegistry::Find(std::type_index(typeid(c)));
  if (!info)
    throw TemplateError("object '" + (c.sceneObject() ? c.sceneObject()->Path() : std::string()) +
                        "': component kind '" + c.TypeName() + "' is not registered");
  return *info;
}

struct CopyPair {
  const SceneObject* from;
  SceneObject* to;
};

SceneObject* CopyTree(const SceneObject& src, SceneObject* parent, std::vector<CopyPair>& out, bool isRoot) {
  SceneObject* o = SceneObject::Create(src.name(), parent);
  if (isRoot || !src.activeSelf()) o->SetActive(false);
  out.push_back({&src, o});
  for (const auto& ch : src.children())
    if (!ch->IsDestroyed()) CopyTree(*ch, o, out, false);
  return o;
}

}  // namespace

SceneObject* ComponentRegistry::Copy(const SceneObject& source, SceneObject* parent) {
  // Check every kind first, so a failure leaves no half-made copy behind.
  std::vector<const SceneObject*> stack{&source};
  while (!stack.empty()) {
    const SceneObject* s = stack.back();
    stack.pop_back();
    for (const auto& c : s->components())
      if (!c->IsDestroyed()) InfoOf(*c);
    for (const auto& ch : s->children()) stack.push_back(ch.get());
  }
  std::vector<CopyPair> pairs;
  SceneObject* root = CopyTree(source, parent, pairs, true);
  std::map<const Object*, Object*> mapped;
  std::vector<std::tuple<const ComponentInfo*, const Component*, Component*>> made;
  for (const auto& p : pairs) {
    mapped[p.from] = p.to;
    for (const auto& c : p.from->components()) {
      if (c->IsDestroyed()) continue;
      const ComponentInfo& info = InfoOf(*c);
      Component* copy = info.create(*p.to);
      mapped[c.get()] = copy;
      made.emplace_back(&info, c.get(), copy);
    }
  }
  auto remap = [&](FieldValue v) {
    auto fix = [&](FieldValue& e) {
      if (auto* r = std::get_if<Ref<Object>>(&e)) {
        auto it = mapped.find(r->get());
        if (it != mapped.end()) *r = Ref<Object>(it->second);
      }
    };
    if (auto* l = std::get_if<FieldList>(&v))
      for (auto& e : *l) fix(e);
    else
      fix(v);
    return v;
  };
  for (const auto& [info, from, to] : made)
    for (const auto& f : info->fields) f.set(*to, remap(f.get(*from)));
  // Rotation is not a registered field; copy it with the rest of the plain transform.
  for (const auto& p : pairs) p.to->transform()->SetLocalRotation(p.from->transform()->localRotation());
  if (source.activeSelf()) root->SetActive(true);
  return root;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

Json WriteValue(const FieldInfo& f, const FieldValue& v, const SceneObject& root) {
  if (auto* l = std::get_if<FieldList>(&v)) {
    Json a = Json::array();
    for (const auto& e : *l) a.push_back(WriteValue(f, e, root));
    return a;
  }
  switch (f.kind) {
    case FieldKind::Bool:
      return std::get<bool>(v);
    case FieldKind::Int:
      return std::get<int64_t>(v);
    case FieldKind::Float:
      return std::get<double>(v);
    case FieldKind::String:
      return std::get<std::string>(v);
    case FieldKind::Vector2: {
      auto x = std::get<Vector2>(v);
      return Json::array({x.x, x.y});
    }
    case FieldKind::Vector3: {
      auto x = std::get<Vector3>(v);
      return Json::array({x.x, x.y, x.z});
    }
    case FieldKind::Color: {
      auto x = std::get<Color>(v);
      return Json::array({x.r, x.g, x.b, x.a});
    }
    case FieldKind::Rect: {
      auto x = std::get<Rect>(v);
      return Json::array({x.x, x.y, x.width, x.height});
    }
    case FieldKind::Enum: {
      auto i = std::get<int64_t>(v);
      for (const auto& e : f.enumNames)
        if (e.value == i) return e.name;
      return i;
    }
    case FieldKind::Asset: {
      auto* a = dynamic_cast<Asset*>(std::get<Ref<Object>>(v).get());
      return a ? Json{{"asset", a->name()}} : Json();
    }
    case FieldKind::Object:
    case FieldKind::Component: {
      Object* o = std::get<Ref<Object>>(v).get();
      const SceneObject* so = dynamic_cast<SceneObject*>(o);
      auto* c = dynamic_cast<Component*>(o);
      if (c) so = c->sceneObject();
      auto path = so ? RelativePath(&root, so) : std::nullopt;
      if (!path) return Json();  // outside the written tree: a template cannot hold it
      Json r{{"ref", *path}};
      if (c) r["component"] = InfoOf(*c).typeName;
      return r;
    }
  }
  return Json();
}

Json WriteObject(const SceneObject& o, const SceneObject& root) {
  Json j;
  j["name"] = o.name();
  j["active"] = o.activeSelf();
  Json components = Json::array();
  for (const auto& c : o.components()) {
    if (c->IsDestroyed()) continue;
    const ComponentInfo& info = InfoOf(*c);
    Json cj;
    if (info.objectKey.empty()) cj["type"] = info.typeName;
    for (const auto& f : info.fields) cj[f.name] = WriteValue(f, f.get(*c), root);
    if (info.objectKey.empty())
      components.push_back(std::move(cj));
    else
      j[info.objectKey] = std::move(cj);
  }
  if (!components.empty()) j["components"] = std::move(components);
  Json children = Json::array();
  for (const auto& ch : o.children())
    if (!ch->IsDestroyed()) children.push_back(WriteObject(*ch, root));
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

}  // namespace

std::string ComponentRegistry::Write(const SceneObject& object) { return WriteObject(object, object).dump(); }

}  // namespace engine
