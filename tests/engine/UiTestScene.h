#pragma once
// Small builders for UI tests: a screen-sized canvas that receives pointers (one layout unit is
// one screen pixel) and rectangles placed by centre and size.
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/PointerHitTester.h"
#include "engine/ui/UiObject.h"

namespace uitest {

inline engine::SceneObject* MakeCanvas(const char* name = "Canvas", int sortingOrder = 0) {
  auto* o = engine::SceneObject::Create(name);
  auto* c = o->AddComponent<engine::Canvas>();
  c->sortingOrder = sortingOrder;
  o->AddComponent<engine::PointerHitTester>();
  c->UpdateRect();
  return o;
}

// A child whose centre sits `centre` from the parent's centre.
inline engine::LayoutRect* MakeRect(engine::SceneObject* parent, const char* name, engine::Vector2 centre,
                                    engine::Vector2 size) {
  auto* o = engine::SceneObject::Create(name, parent);
  auto* r = engine::EnsureLayoutRect(o);
  r->SetSizeDelta(size);
  r->SetAnchoredPosition(centre);
  return r;
}

inline engine::Image* MakeImage(engine::SceneObject* parent, const char* name, engine::Vector2 centre,
                                engine::Vector2 size) {
  return MakeRect(parent, name, centre, size)->sceneObject()->AddComponent<engine::Image>();
}

}  // namespace uitest
