#pragma once
// A scene object: a name, an active flag, a parent and children, and components. Root objects
// belong to a scene; objects marked to survive scene loads move to the persistent scene.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/ObjectPool.h"
#include "engine/Transform.h"

namespace engine {

class Scene;
class SceneObject;

// The children of an object or the roots of a scene, in sibling order. Each member knows its
// place, so taking one out is a null left in that place, closed up when the list is next read:
// destroying many objects of one long list costs time in proportion to the list, not its square.
// Readers never see the holes.
class SceneObjectList {
 public:
  const std::vector<std::shared_ptr<SceneObject>>& view() const {
    if (holes_) CloseHoles();
    return items_;
  }
  void Add(std::shared_ptr<SceneObject> o);
  // The caller keeps `o` alive.
  void Remove(SceneObject* o);
  // Moves a member to `index` (clamped), keeping the order of the others.
  void Move(SceneObject* o, int index);
  // The member's place, or -1.
  int IndexOf(const SceneObject* o) const;

 private:
  void CloseHoles() const;
  size_t Place(const SceneObject* o) const;

  mutable std::vector<std::shared_ptr<SceneObject>> items_;
  mutable size_t holes_ = 0;
};

class SceneObject final : public Object {
 public:
  // Creates an active object under `parent`, or as a root of the active scene.
  static SceneObject* Create(std::string name, SceneObject* parent = nullptr);

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  SceneObject* parent() const { return parent_; }
  // Moves this object under `parent` (nullptr: a root of its scene), as the last child.
  void SetParent(SceneObject* parent);
  const std::vector<std::shared_ptr<SceneObject>>& children() const { return children_.view(); }
  size_t childCount() const { return children().size(); }
  SceneObject* GetChild(size_t i) const { return i < childCount() ? children()[i].get() : nullptr; }
  // A descendant by a path of child names, "A/B/C"; nullptr when there is none.
  SceneObject* Find(std::string_view path) const;
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // The path of names from the root, "Root/Child".
  std::string Path() const;

  Transform* transform() const { return static_cast<Transform*>(components_[0].get()); }
  Scene* scene() const { return scene_; }
  void MarkSurvivesSceneLoad();
  bool survivesSceneLoad() const;

  // Adds a component; a behaviour runs its creation step (and enable step) before this returns
  // when the object is active. Adding a kind of Transform replaces the plain Transform.
  // Components of a kind share a pool, so the ones made together sit together in memory.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = MakePooled<T>(std::forward<A>(args)...);
    T* raw = c.get();
    if constexpr (std::is_base_of_v<Transform, T>) {
      if (ReplaceTransform(c)) return raw;
    }
    Attach(std::move(c));
    return raw;
  }
  void Attach(std::shared_ptr<Component> c);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& ch : children())
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object first, then its parents.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (includeInactive || o->activeInHierarchy_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  ~SceneObject() override;

 private:
  friend class App;
  friend class Scene;
  friend class SceneObjectList;
  template <class T, class... A>
  friend std::shared_ptr<T> MakePooled(A&&... args);
  SceneObject() = default;
  bool ReplaceTransform(std::shared_ptr<Transform> t);
  void Detach();
  void PropagateActive(bool nowActive);
  void SetSceneOfTree(Scene* scene);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (const auto& ch : children()) ch->CollectInChildren<T>(out, includeInactive);
  }

  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  size_t siblingPlace_ = 0;  // in the parent's children or the scene's roots, holes counted
  SceneObjectList children_;
  std::vector<std::shared_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
  return owner_ ? owner_->GetComponent<T>() : nullptr;
}

class Scene {
 public:
  explicit Scene(std::string name, bool persistent = false)
      : name_(std::move(name)), persistent_(persistent) {}
  const std::string& name() const { return name_; }
  bool persistent() const { return persistent_; }
  const std::vector<std::shared_ptr<SceneObject>>& roots() const { return roots_.view(); }

 private:
  friend class SceneObject;
  friend class App;
  std::string name_;
  bool persistent_;
  SceneObjectList roots_;
};

}  // namespace engine
