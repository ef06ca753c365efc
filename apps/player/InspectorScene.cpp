/*
 * Turns the running scenes into JSON for the inspector's page and applies the page's edits to live
 * objects. Tree walks the scenes and gives each object it meets a number through IdOf; the other
 * requests name an object by that number, so a number is of use only after a Tree answer has given
 * it out. Two maps hold the numbering, one in each direction, and have to change together.
 * Component fields are read and written through the engine's component registry, and an edit
 * answers with the object as read back afterwards.
 */
#include "player/InspectorScene.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/App.h"
#include "engine/ComponentRegistry.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/assets/SceneFiles.h"
#include "engine/ui/LayoutRect.h"

namespace player {

using Json = nlohmann::ordered_json;

namespace {

// The names become the "type" text of a field in Object's answer. The switch has no default, and a
// value outside the enum comes out as "?".
const char* FieldKindName(engine::FieldKind k) {
  switch (k) {
    case engine::FieldKind::Bool:
      return "bool";
    case engine::FieldKind::Int:
      return "int";
    case engine::FieldKind::Float:
      return "float";
    case engine::FieldKind::String:
      return "string";
    case engine::FieldKind::Vector2:
      return "Vector2";
    case engine::FieldKind::Vector3:
      return "Vector3";
    case engine::FieldKind::Color:
      return "Color";
    case engine::FieldKind::Rect:
      return "Rect";
    case engine::FieldKind::Enum:
      return "enum";
    case engine::FieldKind::Asset:
      return "asset";
    case engine::FieldKind::Object:
      return "object";
    case engine::FieldKind::Component:
      return "component";
  }
  return "?";
}

// Edits go through the same reader as templates; object references need a whole template.
bool Editable(const engine::FieldInfo& f) {
  return f.kind != engine::FieldKind::Object && f.kind != engine::FieldKind::Component;
}

}  // namespace

// Returns the object's number, giving it the next one if it has none. Numbers only count up and
// are not reused, so a page holding an old number gets an error from Find instead of some other
// object.
uint64_t SceneIndex::IdOf(engine::SceneObject* o) {
  if (auto it = ids_.find(o); it != ids_.end()) {
    // The same address may be a new object once the old one has gone.
    if (objects_[it->second].get() == o) return it->second;
    // The objects_ entry goes first, because its key is read through the iterator that the next
    // line invalidates.
    objects_.erase(it->second);
    ids_.erase(it);
  }
  const uint64_t id = next_++;
  ids_[o] = id;
  objects_[id] = engine::Ref<engine::SceneObject>(o);
  return id;
}

// An unknown number and a destroyed object end in the same exception, so callers can use the
// reference without a null test.
engine::SceneObject& SceneIndex::Find(uint64_t id) {
  auto it = objects_.find(id);
  engine::SceneObject* o = it == objects_.end() ? nullptr : it->second.get();
  if (!o) throw std::runtime_error("the object is gone (it was destroyed, or the scene changed)");
  return *o;
}

std::string SceneIndex::Tree() {
  engine::App& app = engine::App::Current();
  // Forget the objects that have gone, so the index stays as large as the scene.
  for (auto it = objects_.begin(); it != objects_.end();) {
    if (!it->second) {
      // ids_ is keyed by address, which an empty reference no longer gives, so the matching entry
      // is searched for by its number.
      for (auto i = ids_.begin(); i != ids_.end(); ++i)
        if (i->second == it->first) {
          ids_.erase(i);
          break;
        }
      it = objects_.erase(it);
    } else {
      ++it;
    }
  }
  // The lambda receives itself as self, since it cannot name itself while its type is being
  // deduced. Children are built before the parent's IdOf call, so they are numbered first: a new
  // root with two leaf children gets 3, the children 1 and 2.
  const auto node = [this](auto& self, engine::SceneObject& o) -> Json {
    Json kinds = Json::array();
    for (const auto& c : o.components())
      if (!c->IsDestroyed()) kinds.push_back(c->TypeName());
    Json children = Json::array();
    for (const auto& ch : o.children())
      if (!ch->IsDestroyed()) children.push_back(self(self, *ch));
    return Json{{"id", IdOf(&o)},           {"name", o.name()},
                {"active", o.activeSelf()}, {"live", o.activeInHierarchy()},
                {"kinds", kinds},           {"children", children}};
  };
  Json scenes = Json::array();
  // The answer holds two scenes, the active one first, then the one whose objects outlive a scene
  // change.
  for (engine::Scene* s : {&app.activeScene(), &app.persistentScene()}) {
    Json roots = Json::array();
    for (const auto& r : s->roots())
      if (!r->IsDestroyed()) roots.push_back(node(node, *r));
    scenes.push_back(Json{{"name", s->persistent() ? "(kept across scenes)" : s->name()}, {"roots", roots}});
  }
  return Json{{"frame", engine::time().frameCount}, {"scenes", scenes}}.dump(-1, ' ', false,
                                                                             Json::error_handler_t::replace);
}

std::string SceneIndex::Object(uint64_t id) {
  engine::SceneObject& o = Find(id);
  Json components = Json::array();
  size_t index = 0;
  for (const auto& c : o.components()) {
    // Destroyed components are skipped but still counted, so that the index fits the subscript Set
    // uses. With a destroyed component at 0, the next one is reported as 1.
    const size_t i = index++;
    if (c->IsDestroyed()) continue;
    Json comp{{"index", i}, {"kind", c->TypeName()}};
    // Through a reference to a polymorphic type, typeid gives the dynamic type, so the lookup is
    // for the component's actual class.
    const engine::Component& component = *c;
    const engine::ComponentInfo* info = engine::ComponentRegistry::Find(std::type_index(typeid(component)));
    Json fields = Json::array();
    if (info) {
      const Json values = Json::parse(engine::ComponentRegistry::WriteFields(*c));
      for (const auto& f : info->fields) {
        // A field the written values lack is shown as null. A list gets "[]" after its kind, so a
        // list of floats reads "float[]".
        Json field{{"name", f.name},
                   {"type", std::string(FieldKindName(f.kind)) + (f.list ? "[]" : "")},
                   {"value", values.contains(f.name) ? values[f.name] : Json()},
                   {"editable", Editable(f)}};
        if (f.kind == engine::FieldKind::Enum) {
          Json names = Json::array();
          for (const auto& e : f.enumNames) names.push_back(e.name);
          field["values"] = names;
        }
        fields.push_back(std::move(field));
      }
    } else {
      comp["note"] = "this kind describes no fields";
    }
    comp["fields"] = std::move(fields);
    if (auto* b = dynamic_cast<engine::Behaviour*>(c.get())) comp["enabled"] = b->enabled();
    components.push_back(std::move(comp));
  }
  return Json{{"id", id},
              {"name", o.name()},
              {"path", o.Path()},
              {"active", o.activeSelf()},
              {"live", o.activeInHierarchy()},
              {"components", components}}
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Checks the object, the component, its registration and the field's kind in that order, and
// throws before anything has changed.
std::string SceneIndex::Set(uint64_t id, size_t component, const std::string& field,
                            const std::string& value) {
  engine::SceneObject& o = Find(id);
  if (component >= o.components().size() || o.components()[component]->IsDestroyed())
    throw std::runtime_error("the object has no component number " + std::to_string(component));
  engine::Component& c = *o.components()[component];
  const engine::ComponentInfo* info = engine::ComponentRegistry::Find(std::type_index(typeid(c)));
  if (!info) throw std::runtime_error("the kind " + c.TypeName() + " describes no fields");
  // A name the kind does not describe passes this test, as f is null then, and is left to
  // SetField.
  if (const engine::FieldInfo* f = info->FindField(field); f && !Editable(*f))
    throw std::runtime_error("a reference to an object is set by templates and scripts, not here");
  engine::ComponentRegistry::SetField(c, field, value, &engine::SceneFiles::ResolveAsset);
  // Comes after SetField, so an edit that throws there leaves no line claiming it was made.
  engine::Log::InfoF("brix-player: inspector set {0}.{1} of '{2}' to {3}", c.TypeName(), field, o.Path(),
                     value);
  return Object(id);
}

std::string SceneIndex::SetActive(uint64_t id, bool active) {
  engine::SceneObject& o = Find(id);
  o.SetActive(active);
  return Object(id);
}

// Looks the number up without Find, because a missing object is answered with an empty text here
// and not with an exception.
std::string SceneIndex::PictureRect(uint64_t id) {
  auto it = objects_.find(id);
  engine::SceneObject* o = it == objects_.end() ? nullptr : it->second.get();
  auto* r = o ? dynamic_cast<engine::LayoutRect*>(o->transform()) : nullptr;
  if (!r) return {};
  // A canvas drawn over the screen has its world in screen pixels, y up; the picture's y runs down.
  engine::Vector3 c[4];
  r->GetWorldCorners(c);
  // Takes the smallest and largest coordinates of all four corners, so a rotated rectangle gives
  // the upright box around it.
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const float h = static_cast<float>(engine::device().screenHeight);
  // The top edge in the picture is the height less the largest y. On a screen 1920 high, x from 50
  // to 250 and y from 100 to 300 give "50,1620,200,200".
  return std::to_string(std::lround(x0)) + "," + std::to_string(std::lround(h - y1)) + "," +
         std::to_string(std::lround(x1 - x0)) + "," + std::to_string(std::lround(y1 - y0));
}

}  // namespace player
