/*
 * Turns a parsed template into live scene objects in two passes. The first creates the whole
 * object tree and then the components, the second sets their fields, so a reference can lead to an
 * object or component that stands later in the template. The passes share two lists, `built` and
 * `made`, which are filled in one order and must be walked in that same order. A reference or
 * asset that cannot be resolved is logged and set as an empty reference, and the build goes on.
 */
#include <cstdint>

#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/ParsedTemplate.h"

namespace engine {

using detail::Where;

namespace {

// Takes the first component not destroyed whose registered name, or else its own TypeName(),
// equals `kind`; null when there is none.
Component* FindComponentOfKind(const SceneObject& o, const std::string& kind) {
  for (const auto& c : o.components()) {
    if (c->IsDestroyed()) continue;
    const Component& component = *c;
    const ComponentInfo* info = ComponentRegistry::Find(std::type_index(typeid(component)));
    if ((info && info->typeName == kind) || c->TypeName() == kind) return c.get();
  }
  return nullptr;
}

constexpr size_t kNoParent = SIZE_MAX;

struct Built {
  const ParsedObject* parsed;
  SceneObject* object;
  // An index rather than a pointer, because the list reallocates as it grows.
  size_t parent;  // index in the built list, kNoParent for the root
};

// Appends in preorder, so a parent stands before its children. A root with children A and C, where
// A holds B, gives the order root, A, B, C with the parents kNoParent, 0, 1, 0.
SceneObject* CreateTree(const ParsedObject& p, SceneObject* parent, std::vector<Built>& out,
                        size_t parentIndex) {
  SceneObject* o = SceneObject::Create(p.name, parent);
  // The root stays inactive until every field is set, so no behaviour starts half read.
  if (parentIndex == kNoParent || !p.active) o->SetActive(false);
  const size_t self = out.size();
  out.push_back({&p, o, parentIndex});
  for (const auto& ch : p.children) CreateTree(ch, o, out, self);
  return o;
}

// "Root/Child" of a built object, for messages.
std::string PathOf(const std::vector<Built>& built, size_t i) {
  std::string path = built[i].parsed->name;
  for (size_t p = built[i].parent; p != kNoParent; p = built[p].parent)
    path = built[p].parsed->name + "/" + path;
  return path;
}

}  // namespace

SceneObject* ComponentRegistry::Build(const ParsedTemplate& t, const AssetResolver& resolver,
                                      SceneObject* parent) {
  std::vector<Built> built;
  SceneObject* root = CreateTree(t.root, parent, built, kNoParent);
  // One entry per component, object by object: first the transform when the template has one, then
  // the components in template order. The field pass counts on exactly this order.
  std::vector<std::pair<const ParsedComponent*, Component*>> made;
  for (const auto& b : built) {
    if (b.parsed->transform)
      made.emplace_back(&*b.parsed->transform, b.parsed->transform->info->create(*b.object));
    for (const auto& c : b.parsed->components) made.emplace_back(&c, c.info->create(*b.object));
  }
  size_t next = 0;
  for (size_t bi = 0; bi < built.size(); ++bi) {
    const Built& b = built[bi];
    // How many entries of `made` belong to this object. With a transform and two components it is
    // 3, and `next` moves on by 3.
    size_t count = (b.parsed->transform ? 1 : 0) + b.parsed->components.size();
    for (size_t k = 0; k < count; ++k, ++next) {
      // Plain variables rather than structured bindings: the lambdas below capture them.
      const ParsedComponent* pc = made[next].first;
      Component* comp = made[next].second;
      for (const auto& field : pc->fields) {
        const FieldInfo* f = field.first;
        const ParsedValue& pv = field.second;
        // Called on failure alone, so the path is not put together for fields that resolve.
        auto where = [&] {
          return Where(t.name, PathOf(built, bi)) + ", field '" + pc->info->typeName + "." + f->name + "'";
        };
        auto resolve = [&](const ParsedValue& v) -> FieldValue {
          switch (v.type) {
            case ParsedValue::Type::Plain:
              return v.value;
            case ParsedValue::Type::Asset: {
              // Without a resolver an asset counts as not found, and the field is set to an empty
              // reference.
              Ref<Asset> a = resolver ? resolver(v.path, f->assetKind) : Ref<Asset>();
              if (!a) {
                Log::Error(where() + ": no " + AssetKindName(f->assetKind) + " asset '" + v.path + "'");
                return Ref<Object>();
              }
              return Ref<Object>(a);
            }
            case ParsedValue::Type::Object: {
              // Paths start below the root, so an empty path means the root itself.
              SceneObject* target = v.path.empty() ? root : root->Find(v.path);
              Object* o = target;
              if (target && !v.component.empty()) o = FindComponentOfKind(*target, v.component);
              if (!o || (f->accepts && !f->accepts(o))) {
                Log::Error(where() + ": '" + v.path + "' does not lead to a fitting object");
                return Ref<Object>();
              }
              return Ref<Object>(o);
            }
            // Lists are taken apart before `resolve` is called, and their elements are not lists
            // themselves.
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
  // Comes last, when every field holds its value. A template with an inactive root is returned
  // inactive.
  if (t.root.active) root->SetActive(true);
  return root;
}

}  // namespace engine
