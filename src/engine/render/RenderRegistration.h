#pragma once
// Registers the camera and sprite renderer kinds; listed among the engine's registrars
// (kinds/EngineComponents.cpp), which the registry runs before its first lookup.
namespace engine {

void RegisterRenderComponents();

}  // namespace engine
