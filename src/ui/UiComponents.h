#pragma once
// Registers the UI widget kinds of this folder with the component registry, so object
// templates can hold them.
namespace brix {

void RegisterUiComponents();

}  // namespace brix
