/*
 * Builds the scene tree, moves objects within it and carries activation down to their behaviours.
 * A parent's child list or a scene's root list owns each object in the tree by shared pointer,
 * while the parent and scene pointers are plain back links that must change together with the
 * lists. SetActive and SetParent work out the new effective state and leave the rest to
 * PropagateActive. Hooks run in the middle of these calls and may change the tree, so state is set
 * before a hook and tested again after it. Changes are reported to SceneChanges.
 */
#include "engine/SceneObject.h"

#include <algorithm>
#include <stdexcept>

#include "engine/App.h"

namespace engine {

// The list the object is added to holds the lasting reference; the returned pointer owns nothing.
SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
  App& app = App::Current();
  auto o = MakePooled<SceneObject>();
  o->name_ = std::move(name);
  // The transform is always component 0; ReplaceTransform relies on that slot.
  o->components_.push_back(MakePooled<Transform>());
  o->components_[0]->owner_ = o.get();
  if (parent) {
    o->parent_ = parent;
    o->scene_ = parent->scene_;
    // An object made under an inactive parent starts inactive in the hierarchy.
    o->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.Add(o);
  } else {
    o->scene_ = &app.activeScene();
    app.activeScene().roots_.Add(o);
  }
  return o.get();
}

SceneObject::~SceneObject() = default;

void SceneObject::Attach(std::shared_ptr<Component> c) {
  c->owner_ = this;
  SceneChanges::Note();
  components_.push_back(c);
  auto* b = dynamic_cast<Behaviour*>(c.get());
  // A behaviour added to an inactive object is not created here; PropagateActive does that when
  // the object becomes active.
  if (!b || !activeInHierarchy_ || IsDestroyed()) return;
  App& app = App::Current();
  app.RunCreate(b);
  // Tested after RunCreate, so being disabled, destroyed, deactivated or already made live during
  // it is respected.
  if (b->enabled_ && !b->live_ && !b->IsDestroyed() && activeInHierarchy_) {
    // Set before OnEnable, so a nested activation does not enable the behaviour twice.
    b->live_ = true;
    app.BehaviourBecameLive(b);
    App::Guard([b] { b->OnEnable(); });
  }
}

bool SceneObject::ReplaceTransform(std::shared_ptr<Transform> t) {
  Transform* old = transform();
  // Compares the exact type: a transform already replaced by a derived kind stays, and the new one
  // is dropped.
  if (typeid(*old) != typeid(Transform)) return false;
  t->owner_ = this;
  t->SetLocalPosition(old->localPosition());
  t->SetLocalRotation(old->localRotation());
  t->SetLocalScale(old->localScale());
  SceneChanges::Note();
  // May free the old transform, so its placement is copied before this.
  components_[0] = std::move(t);
  return true;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active || IsDestroyed()) return;
  activeSelf_ = active;
  // Switching on a child of an inactive parent only records activeSelf_: the effective state stays
  // false and no hook runs. The parent's own activation picks the child up later.
  bool now = active && (!parent_ || parent_->activeInHierarchy_);
  if (now != activeInHierarchy_) PropagateActive(now);
}

void SceneObject::PropagateActive(bool nowActive) {
  App& app = App::Current();
  auto self = shared_from_this();  // hooks may destroy or re-parent us
  SceneChanges::Note();
  activeInHierarchy_ = nowActive;
  // A copy, so hooks can add or remove components without upsetting the loop, and the ones still
  // to be visited stay alive.
  auto comps = components_;
  for (auto& c : comps) {
    auto* b = dynamic_cast<Behaviour*>(c.get());
    if (!b || b->IsDestroyed()) continue;
    if (nowActive) {
      // An earlier hook switched this object off again; the nested call has dealt with the
      // behaviours, so the rest must not be enabled.
      if (!activeInHierarchy_) break;
      app.RunCreate(b);
      if (b->enabled_ && !b->live_ && activeInHierarchy_) {
        b->live_ = true;
        app.BehaviourBecameLive(b);
        App::Guard([b] { b->OnEnable(); });
      }
    } else {
      // Tasks are cancelled even for a behaviour that is not live.
      app.CancelTasksOf(b);
      if (b->live_) {
        b->live_ = false;
        app.BehaviourStoppedLive(b);
        App::Guard([b] { b->OnDisable(); });
      }
    }
  }
  auto children = children_.view();
  // A child that a hook moved elsewhere is skipped, as is one switched off itself. The target
  // state is read anew for each child: if a hook deactivated this object during activation, it is
  // false.
  for (auto& ch : children)
    if (ch->parent_ == this && ch->activeSelf_ && ch->activeInHierarchy_ != (nowActive && activeInHierarchy_))
      ch->PropagateActive(nowActive && activeInHierarchy_);
}

void SceneObject::Detach() {
  // Holds the object only until this method returns. A caller that needs it afterwards must have
  // its own reference, as SetParent does.
  auto self = std::static_pointer_cast<SceneObject>(shared_from_this());
  (parent_ ? parent_->children_ : scene_->roots_).Remove(this);
  parent_ = nullptr;
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent == parent_ && parent) {
    SetAsLastSibling();
    return;
  }
  // Starts at the new parent itself, so parenting an object to itself throws too. Nothing has been
  // changed by then.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) throw std::invalid_argument("cannot parent '" + name_ + "' under its own descendant");
  auto self = std::static_pointer_cast<SceneObject>(shared_from_this());
  Scene* scene = parent ? parent->scene_ : scene_;
  // Compared before scene_ is overwritten; the descendants need the new scene only if it differs.
  const bool moved = scene != scene_;
  Detach();
  parent_ = parent;
  scene_ = scene;
  (parent ? parent->children_ : scene->roots_).Add(self);
  if (moved) SetSceneOfTree(scene);
  // Last, so that hooks see the object in its new place with its scene set.
  bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now != activeInHierarchy_) PropagateActive(now);
}

SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    // The first living child with the name wins and there is no going back: with two children "A",
    // "A/B" looks for B only in the first.
    for (const auto& ch : cur->children())
      if (ch->name_ == part && !ch->IsDestroyed()) {
        next = ch.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  // An empty path never leaves this object and gives null, as a missing name does.
  return const_cast<SceneObject*>(cur == this ? nullptr : cur);
}

int SceneObject::siblingIndex() const {
  return (parent_ ? parent_->children_ : scene_->roots_).IndexOf(this);
}

void SceneObject::SetSiblingIndex(int index) {
  (parent_ ? parent_->children_ : scene_->roots_).Move(this, index);
}

std::string SceneObject::Path() const { return parent_ ? parent_->Path() + "/" + name_ : name_; }

void SceneObject::MarkSurvivesSceneLoad() {
  // Only roots sit in a scene's own list, so the whole tree around this object moves, not just its
  // branch.
  SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  App& app = App::Current();
  if (root->scene_ == &app.persistentScene()) return;
  // Keeps the root alive between leaving one list and joining the other.
  auto self = std::static_pointer_cast<SceneObject>(root->shared_from_this());
  root->scene_->roots_.Remove(root);
  root->SetSceneOfTree(&app.persistentScene());
  app.persistentScene().roots_.Add(self);
}

void SceneObject::SetSceneOfTree(Scene* scene) {
  // Every descendant, not only the children: a grandchild made a root later must land in the
  // scene its tree moved to.
  std::vector<SceneObject*> stack{this};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->scene_ = scene;
    for (auto& ch : o->children()) stack.push_back(ch.get());
  }
}

bool SceneObject::survivesSceneLoad() const { return scene_ && scene_->persistent(); }

// ---------------------------------------------------------------------------------------------
// Sibling lists

void SceneObjectList::Add(std::shared_ptr<SceneObject> o) {
  SceneChanges::Note();
  o->siblingPlace_ = items_.size();
  items_.push_back(std::move(o));
}

size_t SceneObjectList::Place(const SceneObject* o) const {
  // The remembered place is trusted only if that slot really holds the object, which avoids a
  // search. An object of another list gives items_.size(), meaning not found.
  if (o->siblingPlace_ < items_.size() && items_[o->siblingPlace_].get() == o) return o->siblingPlace_;
  return items_.size();
}

void SceneObjectList::Remove(SceneObject* o) {
  const size_t at = Place(o);
  if (at == items_.size()) return;
  SceneChanges::Note();
  // Leaves an empty slot rather than closing the gap, so the remembered places of the other
  // siblings stay right.
  items_[at].reset();
  ++holes_;
}

void SceneObjectList::CloseHoles() const {
  // Keeps the order of the remaining siblings but shifts them, so each place is written again.
  std::erase(items_, nullptr);
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->siblingPlace_ = i;
  holes_ = 0;
}

int SceneObjectList::IndexOf(const SceneObject* o) const {
  view();
  const size_t at = Place(o);
  return at == items_.size() ? -1 : static_cast<int>(at);
}

void SceneObjectList::Move(SceneObject* o, int index) {
  view();
  const size_t from = Place(o);
  if (from == items_.size()) return;
  SceneChanges::Note();
  // An index out of range goes to the nearest end. The list holds at least o here, so the upper
  // bound is not negative.
  const size_t to = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(items_.size()) - 1));
  auto first = items_.begin();
  // Rotating keeps the others in order. In A B C D, moving B from 1 to 3 gives A C D B; moving D
  // from 3 to 1 gives A D B C.
  if (from < to)
    std::rotate(first + static_cast<ptrdiff_t>(from), first + static_cast<ptrdiff_t>(from) + 1,
                first + static_cast<ptrdiff_t>(to) + 1);
  else
    std::rotate(first + static_cast<ptrdiff_t>(to), first + static_cast<ptrdiff_t>(from),
                first + static_cast<ptrdiff_t>(from) + 1);
  // Only the siblings between the two places have shifted.
  for (size_t i = std::min(from, to); i <= std::max(from, to); ++i) items_[i]->siblingPlace_ = i;
}

}  // namespace engine
