#pragma once
// Registers the template fields of the widget and effect kinds (WidgetComponents.cpp).
namespace brix {

void RegisterWidgetComponents();

}  // namespace brix
