/*
 * Turns live objects and components into JSON text in the form the template parser reads. Write
 * recurses from one object, which is also the root that reference paths start from; WriteFields
 * handles a single component and takes the object it sits on as that root. Both pass each field
 * through WriteValue, which picks the JSON form by the field's kind.
 */
#include <nlohmann/json.hpp>

#include "engine/ComponentRegistry.h"
#include "engine/ParsedTemplate.h"

namespace engine {

using Json = nlohmann::ordered_json;
using detail::InfoOf;

namespace {

// The path below `root` ("" for the root itself), or nullopt when `o` is outside it.
std::optional<std::string> RelativePath(const SceneObject* root, const SceneObject* o) {
  std::string path;
  for (; o; o = o->parent()) {
    if (o == root) return path;
    // Names are put in front while climbing: for C under B under the root, path is "C" and then
    // "B/C". The root's own name is left out.
    path = path.empty() ? o->name() : o->name() + "/" + path;
  }
  return std::nullopt;
}

Json WriteValue(const FieldInfo& f, const FieldValue& v, const SceneObject& root) {
  // Elements are written with the list's own FieldInfo, whose kind describes one element.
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
      // A value with no name is written as its number, which the parser accepts for an enum.
      return i;
    }
    case FieldKind::Asset: {
      // Asset fields hold a Ref<Object> as well, so the cast gives null, and JSON null, for an
      // empty reference or another type.
      auto* a = dynamic_cast<Asset*>(std::get<Ref<Object>>(v).get());
      return a ? Json{{"asset", a->name()}} : Json();
    }
    case FieldKind::Object:
    case FieldKind::Component: {
      Object* o = std::get<Ref<Object>>(v).get();
      const SceneObject* so = dynamic_cast<SceneObject*>(o);
      auto* c = dynamic_cast<Component*>(o);
      // A component is found by the path of its object; its kind is added below to tell it from a
      // reference to the object itself.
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
    if (c->IsDestroyed() || c->madeAtRunTime) continue;
    const ComponentInfo& info = InfoOf(*c);
    Json cj;
    // A kind with an objectKey is known by the key it stands under. The parser refuses it in
    // "components", so it is kept out of that array.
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

std::string ComponentRegistry::WriteFields(const Component& c) {
  const ComponentInfo& info = InfoOf(c);
  const SceneObject* root = c.sceneObject();
  Json j = Json::object();
  // Without a scene object there is no root for paths, so each field is written as null.
  for (const auto& f : info.fields) j[f.name] = root ? WriteValue(f, f.get(c), *root) : Json();
  return j.dump();
}

}  // namespace engine
