#pragma once
// Registration of a behaviour kind, shared by the folders that register the engine's own kinds.
#include <string>
#include <utility>

#include "engine/ComponentRegistry.h"

namespace engine {

// Behaviour kinds also carry their enabled flag, so a template can hold one switched off.
template <class C>
ComponentBuilder<C> RegisterBehaviour(std::string name) {
  auto b = ComponentRegistry::Register<C>(std::move(name));
  b.template Field<bool>(
      "enabled", [](const C& c) { return c.enabled(); }, [](C& c, bool on) { c.SetEnabled(on); });
  b.FieldDocs({{"enabled", "Whether the component runs; false holds it switched off."}});
  return b;
}

}  // namespace engine
