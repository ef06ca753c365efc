/*
 * Duplicates a live object tree in passes: it looks up the kind of the components, builds the
 * objects, creates the components, and only then copies field values. The passes share a list of
 * source and copy pairs and a map from each copied object or component to its copy. Values are set
 * once that map is complete, so a reference to something later in the tree can still be
 * redirected.
 */
#include <map>
#include <tuple>

#include "engine/ComponentRegistry.h"
#include "engine/ParsedTemplate.h"

namespace engine {

using detail::InfoOf;

namespace {

struct CopyPair {
  const SceneObject* from;
  SceneObject* to;
};

SceneObject* CopyTree(const SceneObject& src, SceneObject* parent, std::vector<CopyPair>& out, bool isRoot) {
  SceneObject* o = SceneObject::Create(src.name(), parent);
  // The root starts inactive whatever the source says; Copy activates it as its last step, once
  // the fields are set.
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
      if (!c->IsDestroyed() && !c->madeAtRunTime) InfoOf(*c);
    for (const auto& ch : s->children()) stack.push_back(ch.get());
  }
  std::vector<CopyPair> pairs;
  SceneObject* root = CopyTree(source, parent, pairs, true);
  std::map<const Object*, Object*> mapped;
  std::vector<std::tuple<const ComponentInfo*, const Component*, Component*>> made;
  for (const auto& p : pairs) {
    mapped[p.from] = p.to;
    for (const auto& c : p.from->components()) {
      if (c->IsDestroyed() || c->madeAtRunTime) continue;
      const ComponentInfo& info = InfoOf(*c);
      Component* copy = info.create(*p.to);
      mapped[c.get()] = copy;
      made.emplace_back(&info, c.get(), copy);
    }
  }
  auto remap = [&](FieldValue v) {
    auto fix = [&](FieldValue& e) {
      if (auto* r = std::get_if<Ref<Object>>(&e)) {
        // A target outside the copied tree has no entry, so the copy keeps pointing at the same
        // object as the source does.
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

}  // namespace engine
