#pragma once
// Registers the animation player kind; listed among the engine's registrars
// (kinds/EngineComponents.cpp), which the registry runs before its first lookup.
namespace engine {

void RegisterAnimationComponents();

}  // namespace engine
