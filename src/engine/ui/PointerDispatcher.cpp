/*
 * Replays queued pointer actions against the UI, keeping one State per pointer id from one call to
 * the next. Each pointer action hit-tests through Move, which sends exits and enters before move
 * and drag events. Down and Up run Move first, then settle press, click and drag from the fresh
 * hit; Down records the targets that Drag and Up work on. Press, click and drag go to the nearest
 * ancestor with a matching handler, while enter, exit and move reach the whole hovered chain.
 */
#include "engine/ui/PointerDispatcher.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHitTester.h"
#include "engine/ui/TextInputField.h"

namespace engine {

namespace {

// A Behaviour must itself be active and enabled; another component only needs an active object.
bool ShouldSend(Component* c) {
  if (c->IsDestroyed()) return false;
  if (auto* b = dynamic_cast<Behaviour*>(c)) return b->isActiveAndEnabled();
  return c->sceneObject() && c->sceneObject()->activeInHierarchy();
}

template <class H>
bool HasHandler(SceneObject* o) {
  for (const auto& c : o->components())
    if (dynamic_cast<H*>(c.get()) && ShouldSend(c.get())) return true;
  return false;
}

// Calls every handler of kind H on `o`; a failure thrown by one is logged and the rest still run.
template <class H, class F>
bool Execute(SceneObject* o, F&& call) {
  if (!o) return false;
  // Handlers may remove components or let go of the object, so the object is held and the
  // component list copied for the whole loop. ShouldSend is asked again before each call, which
  // skips a handler that an earlier one has disabled.
  auto keep = o->shared_from_this();
  auto comps = o->components();
  bool any = false;
  for (auto& c : comps) {
    auto* h = dynamic_cast<H*>(c.get());
    if (!h || !ShouldSend(c.get())) continue;
    any = true;
    App::Guard([&] { call(*h); });
  }
  return any;
}

// The search starts at the object itself, so a press on a label inside a button finds the button.
template <class H>
SceneObject* GetHandler(SceneObject* o) {
  for (; o; o = o->parent())
    if (HasHandler<H>(o)) return o;
  return nullptr;
}

// Returns the nearest shared ancestor, which can be a or b itself, or nullptr when either is null
// or they share none.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
  for (SceneObject* x = a; x; x = x->parent())
    for (SceneObject* y = b; y; y = y->parent())
      if (x == y) return x;
  return nullptr;
}

}  // namespace

SceneObject* PointerDispatcher::HitObject(Vector2 screen) {
  std::vector<PointerHit> hits;
  App* app = App::Get();
  if (!app) return nullptr;
  auto roots = Canvas::RootsInDrawOrder();
  for (PointerHitTester* t : app->FindObjectsOfType<PointerHitTester>())
    if (t->isActiveAndEnabled()) t->Raycast(screen, hits);
  if (hits.empty()) return nullptr;
  // A higher index is nearer the front, and canvas order outranks depth: a hit at index 1 with
  // depth 2 beats one at index 0 with depth 9. A canvas not in the list gets roots.size(), the
  // highest rank.
  auto order = [&](Canvas* c) {
    return static_cast<int>(std::find(roots.begin(), roots.end(), c) - roots.begin());
  };
  // Canvases later in draw order are in front; inside one canvas, later graphics are.
  auto front = std::max_element(hits.begin(), hits.end(), [&](const PointerHit& a, const PointerHit& b) {
    int ca = order(a.canvas), cb = order(b.canvas);
    return ca != cb ? ca < cb : a.depth < b.depth;
  });
  return front->graphic->sceneObject();
}

PointerDispatcher::State& PointerDispatcher::StateFor(int id) {
  auto [it, fresh] = states_.try_emplace(id);
  if (fresh) it->second.e.pointerId = id;
  return it->second;
}

void PointerDispatcher::Process(const std::vector<PointerAction>& actions) {
  if (states_.empty() && actions.empty()) return;
  Canvas::UpdateAll();
  std::vector<int> touched;
  for (const auto& a : actions) {
    // Text creates no pointer state and is dropped when no field has focus.
    if (a.kind == PointerAction::Kind::Text) {
      if (TextInputField* f = focused_.get()) f->ReceiveText(a.text);
      continue;
    }
    State& s = StateFor(a.pointerId);
    touched.push_back(a.pointerId);
    switch (a.kind) {
      case PointerAction::Kind::Move:
        Move(s, a.position, false);
        break;
      case PointerAction::Kind::Down:
        Down(s, a);
        break;
      case PointerAction::Kind::Up:
        Up(s, a);
        // A finger that leaves the screen leaves whatever it was over; the mouse (0) stays.
        if (a.pointerId != 0) {
          // The exits have to go out before the erase, which destroys the state s refers to.
          EnterExit(s, nullptr);
          states_.erase(a.pointerId);
        }
        break;
      case PointerAction::Kind::Text:
        break;
    }
  }
  // Objects may move under a pointer that stands still: hover follows them.
  for (auto& [id, s] : states_)
    if (std::find(touched.begin(), touched.end(), id) == touched.end()) Move(s, s.e.position, true);
}

void PointerDispatcher::Move(State& s, Vector2 pos, bool still) {
  PointerEvent& e = s.e;
  // The delta needs the old position, so it is taken before the new one is stored.
  e.delta = pos - e.position;
  e.position = pos;
  e.hitObject = HitObject(pos);
  EnterExit(s, e.hitObject.get());
  // A still pointer gets only the exits and enters above, so an object sliding under it never
  // causes a move or drag event.
  if (still || (e.delta.x == 0 && e.delta.y == 0)) return;
  // Iterates over a copy because handlers may alter the hover list; get() is asked per entry to
  // skip objects that are gone.
  auto hovered = s.hovered;
  for (auto& h : hovered)
    if (SceneObject* o = h.get())
      Execute<PointerMoveHandler>(o, [&](PointerMoveHandler& x) { x.OnPointerMove(e); });
  if (s.held) Drag(s);
}

void PointerDispatcher::EnterExit(State& s, SceneObject* target) {
  PointerEvent& e = s.e;
  SceneObject* old = e.pointerEnter.get();
  // Without a target, or when the old one no longer exists, there is no chain to compare, so
  // everything hovered is exited. A new target is then entered from its root-most difference, here
  // its whole parent chain.
  if (!target || !old) {
    // Innermost first: the old target, then its parents, then anything else still hovered.
    auto hovered = std::move(s.hovered);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    s.hovered.clear();
    std::vector<SceneObject*> order;
    for (SceneObject* t = old; t; t = t->parent())
      if (std::any_of(hovered.begin(), hovered.end(), [t](const Ref<SceneObject>& r) { return r.Is(t); }))
        order.push_back(t);
    for (auto& h : hovered)
      if (SceneObject* o = h.get(); o && std::find(order.begin(), order.end(), o) == order.end())
        order.push_back(o);
    for (SceneObject* o : order)
      Execute<PointerExitHandler>(o, [&](PointerExitHandler& x) { x.OnPointerExit(e); });
    if (!target) {
      e.pointerEnter = nullptr;
      return;
    }
    old = nullptr;
  }
  if (old == target) return;
  // Shared ancestors stay hovered: going from A to B, both children of P, exits A and enters B but
  // sends P nothing.
  SceneObject* common = CommonRoot(old, target);
  for (SceneObject* t = old; t && t != common; t = t->parent()) {
    Execute<PointerExitHandler>(t, [&](PointerExitHandler& x) { x.OnPointerExit(e); });
    std::erase_if(s.hovered, [t](const Ref<SceneObject>& r) { return r.Is(t); });
  }
  e.pointerEnter = Ref<SceneObject>(target);
  for (SceneObject* t = target; t && t != common; t = t->parent()) {
    Execute<PointerEnterHandler>(t, [&](PointerEnterHandler& x) { x.OnPointerEnter(e); });
    // Recorded even when the object has no enter handler, so the list holds the full chain.
    s.hovered.push_back(Ref<SceneObject>(t));
  }
}

void PointerDispatcher::Down(State& s, const PointerAction& a) {
  PointerEvent& e = s.e;
  // The scene may have changed since the pointer last moved: hit-test again.
  Move(s, a.position, a.position == e.position);
  // Set after the Move above, so on a fresh press the jump to the press position cannot start a
  // drag.
  s.held = true;
  e.button = a.button;
  e.eligibleForClick = true;
  e.delta = {};
  e.dragging = false;
  e.useDragThreshold = true;
  e.pressPosition = a.position;
  SceneObject* hit = e.hitObject.get();

  // A press outside the focused text field ends its edit.
  if (TextInputField* f = focused_.get()) {
    bool inside = false;
    // Walking up the parents makes a press on a child of the field count as inside.
    for (SceneObject* o = hit; o && !inside; o = o->parent()) inside = o == f->sceneObject();
    if (!inside) Focus(nullptr);
  }

  // The nearest press handler wins; only without one is a click handler recorded, so that Up can
  // still match the click.
  SceneObject* pressed = GetHandler<PointerDownHandler>(hit);
  if (pressed)
    Execute<PointerDownHandler>(pressed, [&](PointerDownHandler& x) { x.OnPointerDown(e); });
  else
    pressed = GetHandler<PointerClickHandler>(hit);
  double now = time().unscaledTime;
  if (pressed && e.pointerPress.Is(pressed) && now - e.clickTime < doubleClickTime)
    ++e.clickCount;
  else
    e.clickCount = 1;
  e.clickTime = now;
  e.pointerPress = Ref<SceneObject>(pressed);
  e.rawPointerPress = Ref<SceneObject>(hit);
  // Looked up apart from the press target: a button inside a scroll view takes the press while the
  // scroll view takes the drag. The call below comes after useDragThreshold is set to true, so its
  // handlers can turn it off, as the slider does.
  e.pointerDrag = Ref<SceneObject>(GetHandler<DragHandler>(hit));
  if (SceneObject* d = e.pointerDrag.get())
    Execute<PotentialDragHandler>(d, [&](PotentialDragHandler& x) { x.OnInitializePotentialDrag(e); });
}

void PointerDispatcher::Drag(State& s) {
  PointerEvent& e = s.e;
  SceneObject* drag = e.pointerDrag.get();
  if (!drag) return;
  if (!e.dragging) {
    Vector2 d = e.position - e.pressPosition;
    // Squares are compared, avoiding a root: with a threshold of 10, a move of (6, 8) gives 100
    // and starts the drag.
    if (e.useDragThreshold && d.x * d.x + d.y * d.y < dragThreshold * dragThreshold) return;
    Execute<BeginDragHandler>(drag, [&](BeginDragHandler& x) { x.OnBeginDrag(e); });
    e.dragging = true;
  }
  // A drag that leaves the pressed object cancels its click.
  if (SceneObject* p = e.pointerPress.get(); p && p != drag) {
    // An object that is both pressed and dragged skips this and stays eligible for a click on
    // release.
    Execute<PointerUpHandler>(p, [&](PointerUpHandler& x) { x.OnPointerUp(e); });
    e.eligibleForClick = false;
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
  }
  // Read again because the handlers above may have cleared or destroyed the drag target.
  if ((drag = e.pointerDrag.get())) Execute<DragHandler>(drag, [&](DragHandler& x) { x.OnDrag(e); });
}

void PointerDispatcher::Up(State& s, const PointerAction& a) {
  PointerEvent& e = s.e;
  Move(s, a.position, a.position == e.position);
  e.button = a.button;
  SceneObject* pressed = e.pointerPress.get();
  if (pressed) Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& x) { x.OnPointerUp(e); });
  // The release must resolve to the object that was pressed, so pressing one button and releasing
  // over another clicks neither.
  SceneObject* clickTarget = GetHandler<PointerClickHandler>(e.hitObject.get());
  if (pressed && pressed == clickTarget && e.eligibleForClick && e.pointerPress)
    Execute<PointerClickHandler>(pressed, [&](PointerClickHandler& x) { x.OnPointerClick(e); });
  if (SceneObject* d = e.pointerDrag.get(); d && e.dragging)
    Execute<EndDragHandler>(d, [&](EndDragHandler& x) { x.OnEndDrag(e); });
  // Cleared last, since the up, click and end-drag handlers all receive this event.
  s.held = false;
  e.eligibleForClick = false;
  e.pointerPress = nullptr;
  e.rawPointerPress = nullptr;
  e.dragging = false;
  e.pointerDrag = nullptr;
}

void PointerDispatcher::Focus(TextInputField* field) {
  TextInputField* old = focused_.get();
  if (old == field) return;
  // Stored before the old field ends its edit, so its listeners already see the new focus. The
  // guard lets the new field begin even if one of them throws.
  focused_ = Ref<TextInputField>(field);
  if (old) App::Guard([old] { old->EndEdit(); });
  if (field) field->BeginEdit();
}

TextInputField* PointerDispatcher::focused() const { return focused_.get(); }

PointerDispatcher* PointerDispatcher::Current() {
  Input* in = Input::Get();
  // The cast is unchecked, so the input's dispatcher has to be of this class.
  return in ? static_cast<PointerDispatcher*>(&in->dispatcher()) : nullptr;
}

std::shared_ptr<PointerActionHandler> MakePointerDispatcher() {
  return std::make_shared<PointerDispatcher>();
}

}  // namespace engine
