/*
 * Turns template JSON into ParsedTemplate trees and rejects what the registered kinds do not
 * describe. Parser recurses through objects, components and fields, keeping a trail of object
 * names for its messages. FromJson then walks the finished tree again to check references, since
 * one may name an object that is read later. Parse and ParseScene both go through FromJson, while
 * SetField uses the parser for a single value and sets it on a live component. Asset paths stay
 * plain strings until SetField resolves one or AssetReferences lists them.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/ComponentRegistry.h"
#include "engine/ParsedTemplate.h"
#include "engine/Suggest.h"

namespace engine {

using Json = nlohmann::ordered_json;
using detail::Where;

namespace {

// Where a user finds every kind and field.
constexpr const char* kSeeReference = " (every kind and its fields: brix-player --components-reference)";

// The value readers below throw messages that do not say where the value stands. Fields catches
// them and puts the object path and field name in front; SetField does the same with its own
// prefix.
class Parser {
 public:
  explicit Parser(std::string name) : name_(std::move(name)) {}

  ParsedObject Object(const Json& j) {
    if (!j.is_object())
      throw TemplateError("template '" + name_ + "': an object must be a JSON object under '" + Path() + "'");
    // trail_ holds one name per open ancestor, so its size is the depth of the object about to be
    // read. Checking before the name is pushed bounds the recursion through "children".
    if (trail_.size() >= ComponentRegistry::kMaxObjectDepth)
      throw TemplateError("template '" + name_ + "': objects nest deeper than " +
                          std::to_string(ComponentRegistry::kMaxObjectDepth) + " levels below '" +
                          *trail_.front() + "'");
    ParsedObject o;
    // The name is read ahead of the other keys, wherever it stands in the JSON, because messages
    // about those keys already show it.
    auto nameIt = j.find("name");
    if (nameIt != j.end()) {
      if (!nameIt->is_string())
        throw TemplateError("template '" + name_ + "': an object name must be a string");
      o.name = nameIt->get<std::string>();
    } else {
      // The root takes its template's name; a child, the engine's word for a scene object.
      o.name = trail_.empty() ? LastPart(name_) : "Object";
    }
    // The names above this object, for messages; a path per object would grow with the square
    // of the depth.
    trail_.push_back(&o.name);
    // Pops the name on every way out, a throw included. The trail points into o, so the entry must
    // go first: leave is declared after o and is therefore destroyed before it.
    struct Leave {
      std::vector<const std::string*>& trail;
      ~Leave() { trail.pop_back(); }
    } leave{trail_};
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "name") continue;
      if (key == "active") {
        if (!it->is_boolean()) throw TemplateError(Here() + ": 'active' must be true or false");
        o.active = it->get<bool>();
      } else if (key == "components") {
        if (!it->is_array()) throw TemplateError(Here() + ": 'components' must be an array");
        for (const auto& c : *it) o.components.push_back(Component(c));
      } else if (key == "children") {
        if (!it->is_array()) throw TemplateError(Here() + ": 'children' must be an array");
        for (const auto& c : *it) o.children.push_back(Object(c));
      } else {
        // Any key not handled above must be the objectKey of a registered kind, whose fields then
        // stand directly under it.
        const ComponentInfo* info = nullptr;
        for (const auto* i : ComponentRegistry::All())
          if (i->objectKey == key) info = i;
        if (!info) {
          std::vector<std::string> keys = {"name", "active", "components", "children"};
          for (const auto* i : ComponentRegistry::All())
            if (!i->objectKey.empty()) keys.push_back(i->objectKey);
          throw TemplateError(Here() + ": unknown key '" + key + "'" + DidYouMean(key, keys));
        }
        if (!it->is_object()) throw TemplateError(Here() + ": '" + key + "' must be a JSON object");
        // The key has already given the kind, so nothing is skipped here: a "type" entry would be
        // looked up as a field.
        o.transform = Fields(*info, *it, nullptr);
      }
    }
    return o;
  }

  // One field's value on its own, for a live component.
  ParsedValue FieldValueOf(const FieldInfo& f, const Json& j) { return f.list ? List(f, j) : Value(f, j); }

 private:
  // The path of the object being read, "Root/Child".
  std::string Path() const {
    std::string path;
    for (size_t i = 0; i < trail_.size(); ++i) (i ? path += "/" : path) += *trail_[i];
    return path;
  }
  std::string Here() const { return Where(name_, Path()); }

  // Gives the text after the last slash, "Button" for "ui/Button", and the whole string when there
  // is no slash.
  static std::string LastPart(const std::string& s) {
    auto p = s.rfind('/');
    return p == std::string::npos ? s : s.substr(p + 1);
  }

  ParsedComponent Component(const Json& c) {
    if (!c.is_object()) throw TemplateError(Here() + ": a component must be a JSON object");
    auto t = c.find("type");
    if (t == c.end() || !t->is_string()) throw TemplateError(Here() + ": a component without a \"type\"");
    const std::string type = t->get<std::string>();
    const ComponentInfo* info = ComponentRegistry::Find(type);
    if (!info) {
      std::vector<std::string> kinds;
      // Kinds with an objectKey are refused in "components" just below, so they are not suggested
      // either.
      for (const auto* i : ComponentRegistry::All())
        if (i->objectKey.empty()) kinds.push_back(i->typeName);
      throw TemplateError(Here() + ": unknown component kind '" + type + "'" + DidYouMean(type, kinds) +
                          kSeeReference);
    }
    if (!info->objectKey.empty())
      throw TemplateError(Here() + ": component kind '" + type + "' belongs under the key '" +
                          info->objectKey + "'");
    return Fields(*info, c, "type");
  }

  // Stores only the fields that the JSON gives, in its order; a field left out has no entry.
  // `skip` names a key that belongs to the component itself and not to its fields, or is null.
  ParsedComponent Fields(const ComponentInfo& info, const Json& j, const char* skip) {
    ParsedComponent pc;
    pc.info = &info;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (skip && it.key() == skip) continue;
      const FieldInfo* f = info.FindField(it.key());
      if (!f) {
        std::vector<std::string> names;
        for (const FieldInfo& field : info.fields) names.push_back(field.name);
        // A hint replaces the list of fields; without one the message names them all, or "none"
        // for a kind that has no fields.
        const std::string hint = DidYouMean(it.key(), names);
        std::string valid;
        for (const std::string& n : names) valid += (valid.empty() ? "" : ", ") + n;
        throw TemplateError(
            Here() + ": component kind '" + info.typeName + "' has no field '" + it.key() + "'" +
            (hint.empty() ? "; its fields: " + (valid.empty() ? std::string("none") : valid) : hint) +
            kSeeReference);
      }
      try {
        pc.fields.emplace_back(f, f->list ? List(*f, *it) : Value(*f, *it));
      } catch (const TemplateError& e) {
        throw TemplateError(Here() + ", field '" + info.typeName + "." + f->name + "': " + e.what());
      }
    }
    return pc;
  }

  // Each element is read by Value with the list's own FieldInfo, so f.kind describes an element:
  // in a list of Vector2, [[1, 2], [3, 4]] gives two vectors. One bad element fails the whole
  // list.
  ParsedValue List(const FieldInfo& f, const Json& j) {
    if (!j.is_array()) throw TemplateError("expected an array");
    ParsedValue v;
    v.type = ParsedValue::Type::List;
    for (const auto& e : j) v.list.push_back(Value(f, e));
    return v;
  }

  // A number of a float field, or of a double one; out of range it would be read as an infinity
  // that no template can hold.
  static double Number(const Json& j, bool single = true) {
    if (!j.is_number()) throw TemplateError("expected a number");
    const double d = j.get<double>();
    // A double can hold 1e39, but the largest float is about 3.4e38, so that number is refused for
    // a float and accepted with `single` off.
    if (!std::isfinite(d) || (single && std::fabs(d) > std::numeric_limits<float>::max()))
      throw TemplateError(j.dump() + " is outside the range of a " + (single ? "float" : "double"));
    return d;
  }
  // Reads a small vector either as an array in the order of `keys` or as an object with those
  // members. The first minCount values are required, and callers look at the size of the result to
  // fill in a default. With keys x, y, z and a minCount of 2, both [1, 2] and {"x": 1, "y": 2}
  // give two floats, while [1] is refused.
  static std::vector<float> Numbers(const Json& j, std::initializer_list<const char*> keys, size_t minCount) {
    std::vector<float> out;
    if (j.is_array()) {
      if (j.size() < minCount || j.size() > keys.size())
        throw TemplateError("expected an array of " + std::to_string(keys.size()) + " numbers");
      for (const auto& e : j) out.push_back(static_cast<float>(Number(e)));
    } else if (j.is_object()) {
      for (const char* k : keys) {
        // A missing key is an error while fewer than minCount values are read and ends the loop
        // after that, so the value at position i always belongs to key i.
        auto it = j.find(k);
        if (it != j.end())
          out.push_back(static_cast<float>(Number(*it)));
        else if (out.size() < minCount)
          throw TemplateError(std::string("missing '") + k + "'");
        else
          break;
      }
      // The loop above looks only for the wanted keys; this pass finds the others, such as a "w"
      // beside "x" and "y".
      for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }) ==
            keys.end())
          throw TemplateError("unknown member '" + it.key() + "'");
    } else {
      throw TemplateError("expected an array of numbers");
    }
    return out;
  }

  // Reads one value, or one list element, by the field's kind. For assets, objects and components
  // a JSON null leaves v as it was built, which SetField passes on to clear the reference.
  ParsedValue Value(const FieldInfo& f, const Json& j) {
    ParsedValue v;
    switch (f.kind) {
      case FieldKind::Bool:
        if (!j.is_boolean()) throw TemplateError("expected true or false");
        v.value = j.get<bool>();
        break;
      case FieldKind::Int:
        if (!j.is_number_integer()) throw TemplateError("expected an integer");
        // The library keeps large positive integers as unsigned. Comparing those as uint64_t
        // refuses 18446744073709551615 here, where reading it as int64_t would turn it into -1.
        if (j.is_number_unsigned() ? j.get<uint64_t>() > static_cast<uint64_t>(f.intMax)
                                   : j.get<int64_t>() < f.intMin || j.get<int64_t>() > f.intMax)
          throw TemplateError(j.dump() + " is outside the range " + std::to_string(f.intMin) + " to " +
                              std::to_string(f.intMax));
        v.value = j.get<int64_t>();
        break;
      case FieldKind::Float:
        // The trip through float rounds the value to what the field can hold, so 0.1 is stored as
        // the nearest float and not as the nearest double.
        v.value = f.singleFloat ? static_cast<double>(static_cast<float>(Number(j))) : Number(j, false);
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
        // z may be left out: [1, 2] gives (1, 2, 0).
        v.value = Vector3{n[0], n[1], n.size() > 2 ? n[2] : 0.f};
        break;
      }
      case FieldKind::Color: {
        auto n = Numbers(j, {"r", "g", "b", "a"}, 3);
        // Alpha may be left out and is then 1: [1, 0, 0] gives (1, 0, 0, 1).
        v.value = Color{n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.f};
        break;
      }
      case FieldKind::Rect: {
        auto n = Numbers(j, {"x", "y", "width", "height"}, 4);
        v.value = Rect{n[0], n[1], n[2], n[3]};
        break;
      }
      case FieldKind::Enum: {
        // A number is taken without a look at enumNames, which lets a value that was written as a
        // number for want of a name be read back.
        if (j.is_number_integer()) {
          v.value = j.get<int64_t>();
          break;
        }
        if (!j.is_string()) throw TemplateError("expected a name");
        for (const auto& e : f.enumNames)
          if (j.get<std::string>() == e.name) v.value = static_cast<int64_t>(e.value);
        // The value holds an int64_t only if a name matched, so this is the test for an unknown
        // name.
        if (!std::holds_alternative<int64_t>(v.value)) {
          std::string names;
          for (const auto& e : f.enumNames) names += (names.empty() ? "" : ", ") + std::string(e.name);
          throw TemplateError("unknown value '" + j.get<std::string>() + "' (valid: " + names + ")");
        }
        break;
      }
      case FieldKind::Asset: {
        if (j.is_null()) break;
        // Anything but an object gives end(), so one test covers a wrong type, a missing or
        // non-string "asset" and extra members.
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
        // Without an explicit "component" the field's own componentType is filled in, which gives
        // FromJson a kind to look for on the target.
        if (f.kind == FieldKind::Component && v.component.empty()) v.component = f.componentType;
        if (f.kind == FieldKind::Object && !v.component.empty())
          throw TemplateError("the field holds an object, not a component");
        break;
      }
    }
    return v;
  }

  // Goes into messages, and its last part names a root that has no name of its own.
  std::string name_;
  // Names of the objects being read, root first. The pointers lead into ParsedObjects that are
  // still under construction further up the call stack.
  std::vector<const std::string*> trail_;
};

// Follows child names down from root, whose own name is not part of the path: "" gives the root
// itself and "A/B" the child B of its child A. Among siblings of the same name the first is taken,
// with no return to the others if the rest of the path fails there. A part that is not found gives
// null.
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
  // An object counts as having a Transform even when its JSON says nothing about one.
  if (kind == "Transform") return true;
  for (const auto& c : o.components)
    if (c.info->typeName == kind) return true;
  return false;
}

// Calls fn(path of the object, component, field, value) for every value, lists element by
// element. `path` grows and shrinks with the walk, so the walk stays linear in the template.
template <class F>
void EachValue(const ParsedObject& o, std::string& path, F&& fn) {
  // The length on entry tells whether a parent name needs a slash after it, and cutting back to it
  // restores the caller's path: "Root" becomes "Root/Child" for the visit and is "Root" again
  // afterwards.
  const size_t mark = path.size();
  if (mark) path += '/';
  path += o.name;
  auto visit = [&](const ParsedComponent& c) {
    for (const auto& [f, v] : c.fields) {
      if (v.type == ParsedValue::Type::List)
        for (const auto& e : v.list) fn(path, c, *f, e);
      else
        fn(path, c, *f, v);
    }
  };
  if (o.transform) visit(*o.transform);
  for (const auto& c : o.components) visit(c);
  for (const auto& ch : o.children) EachValue(ch, path, fn);
  path.resize(mark);
}

template <class F>
void EachValue(const ParsedObject& root, F&& fn) {
  std::string path;
  EachValue(root, path, fn);
}

Json ParseJson(std::string_view json, const std::string& name) {
  // Syntax errors are rethrown as TemplateError, so callers meet the same exception type as for a
  // template with wrong content.
  try {
    return Json::parse(json);
  } catch (const std::exception& e) {
    throw TemplateError("template '" + name + "': not valid JSON: " + e.what());
  }
}

std::shared_ptr<const ParsedTemplate> FromJson(const Json& j, std::string name) {
  auto t = std::make_shared<ParsedTemplate>();
  t->name = std::move(name);
  t->root = Parser(t->name).Object(j);
  // References inside the template must lead to an object (and component) that it holds.
  EachValue(t->root, [&](const std::string& path, const ParsedComponent& c, const FieldInfo& f,
                         const ParsedValue& v) {
    if (v.type != ParsedValue::Type::Object) return;
    // The path starts at the template's root, not at the object that holds the reference.
    const ParsedObject* target = FindParsed(t->root, v.path);
    std::string where = Where(t->name, path) + ", field '" + c.info->typeName + "." + f.name + "'";
    if (!target) throw TemplateError(where + ": no object '" + v.path + "' in the template");
    if (!v.component.empty() && !HasKind(*target, v.component))
      throw TemplateError(where + ": object '" + t->root.name + (v.path.empty() ? "" : "/" + v.path) +
                          "' has no component '" + v.component + "'");
  });
  return t;
}

}  // namespace

std::shared_ptr<const ParsedTemplate> ComponentRegistry::Parse(std::string_view json, std::string_view name) {
  return FromJson(ParseJson(json, std::string(name)), std::string(name));
}

std::vector<std::shared_ptr<const ParsedTemplate>> ComponentRegistry::ParseScene(std::string_view json,
                                                                                 std::string_view name) {
  const Json j = ParseJson(json, std::string(name));
  auto objects = j.is_object() ? j.find("objects") : j.end();
  if (objects == j.end() || !objects->is_array())
    throw TemplateError("scene '" + std::string(name) + "': 'objects' must be an array");
  std::vector<std::shared_ptr<const ParsedTemplate>> roots;
  // Each root becomes a template of its own, so a reference is looked up within its own root and
  // cannot lead to another object of the scene. They all carry the scene's name in messages.
  for (const auto& o : *objects) roots.push_back(FromJson(o, std::string(name)));
  return roots;
}

std::vector<AssetReference> ComponentRegistry::AssetReferences(const ParsedTemplate& t) {
  std::vector<AssetReference> out;
  // List elements arrive one by one, so a list of three assets adds three entries, and a path used
  // twice is listed twice.
  EachValue(t.root,
            [&](const std::string& path, const ParsedComponent& c, const FieldInfo& f, const ParsedValue& v) {
              if (v.type == ParsedValue::Type::Asset)
                out.push_back({v.path, f.assetKind, path, c.info->typeName + "." + f.name});
            });
  return out;
}

void ComponentRegistry::SetField(Component& c, std::string_view field, std::string_view json,
                                 const AssetResolver& resolver) {
  const ComponentInfo& info = detail::InfoOf(c);
  const FieldInfo* f = info.FindField(field);
  if (!f)
    throw TemplateError("component kind '" + info.typeName + "' has no field '" + std::string(field) + "'");
  const std::string where = "field '" + info.typeName + "." + f->name + "'";
  // With exceptions turned off, the library returns a discarded value for bad input, and the error
  // can then name the field.
  Json j = Json::parse(json, nullptr, false);
  if (j.is_discarded()) throw TemplateError(where + ": the value is not JSON");
  ParsedValue v;
  try {
    v = Parser(where).FieldValueOf(*f, j);
  } catch (const TemplateError& e) {
    throw TemplateError(where + ": " + e.what());
  }
  const auto resolve = [&](const ParsedValue& p) -> FieldValue {
    switch (p.type) {
      case ParsedValue::Type::Plain:
        return p.value;
      case ParsedValue::Type::Asset: {
        // With no resolver the reference stays null and ends in the same error as a path that the
        // resolver does not know.
        Ref<Asset> a = resolver ? resolver(p.path, f->assetKind) : Ref<Asset>();
        if (!a) throw TemplateError(where + ": no asset '" + p.path + "'");
        return Ref<Object>(a.get());
      }
      case ParsedValue::Type::Object:
        throw TemplateError(where + ": a reference to an object can only be set by a template");
      case ParsedValue::Type::List:
        break;
    }
    return FieldValue{};
  };
  if (v.type != ParsedValue::Type::List) {
    f->set(c, resolve(v));  // null (a plain empty value) clears a reference
    return;
  }
  // All elements are resolved before the field is set, so an asset that is not found leaves the
  // component's list as it was.
  FieldList list;
  for (const auto& e : v.list) list.push_back(resolve(e));
  f->set(c, FieldValue{std::move(list)});
}

// Gives null when the root has no transform entry, when the field is not in it, or when its value
// is a list, an asset or a reference. The pointer leads into t and must not be used after that
// template is gone. `info` is a FieldInfo here, not a ComponentInfo.
const FieldValue* ComponentRegistry::StoredRootField(const ParsedTemplate& t, std::string_view field) {
  if (!t.root.transform) return nullptr;
  for (const auto& [info, value] : t.root.transform->fields)
    if (info->name == field && value.type == ParsedValue::Type::Plain) return &value.value;
  return nullptr;
}

}  // namespace engine
