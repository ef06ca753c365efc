#pragma once
// Registers the sound source kind; listed among the engine's registrars
// (kinds/EngineComponents.cpp), which the registry runs before its first lookup.
namespace engine {

void RegisterAudioComponents();

}  // namespace engine
