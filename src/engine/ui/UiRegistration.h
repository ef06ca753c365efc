#pragma once
// Registers the UI, render, sound and animation kinds with the component registry; the registry
// calls it before its first lookup.
namespace engine {

void RegisterUiComponents();

}  // namespace engine
