// The template fields of the widget and effect kinds. A widget adds its fields to Register.
#include "ui/WidgetComponents.h"

#include "engine/ComponentRegistry.h"

namespace brix {
namespace {

void Register() {}

}  // namespace

void RegisterWidgetComponents() { engine::ComponentRegistry::AddRegistrar(&Register); }

}  // namespace brix
