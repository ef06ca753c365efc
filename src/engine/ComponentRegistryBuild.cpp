#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/ParsedTemplate.h"

namespace engine {

using detail::Where;

namespace {

Component* FindComponentOfKind(const SceneObject& o, const std::string& kind) {
  for (const auto& c : o.components()) {
    if (c->IsDestroyed()) continue;
    const ComponentInfo* info = ComponentRegistry::Find(std::type_index(typeid(*c)));
    if ((info && info->typeName == kind) || c->TypeName() == kind) return c.get();
  }
  return nullptr;
}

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

}  // namespace engine
