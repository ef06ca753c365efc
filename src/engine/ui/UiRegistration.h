#pragma once
// Registers the UI kinds with the component registry; listed among the engine's registrars
// (kinds/EngineComponents.cpp), which the registry runs before its first lookup.
namespace engine {

void RegisterUiComponents();

}  // namespace engine
