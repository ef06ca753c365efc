#pragma once
// Makes the script host's component kinds (BrixLuaEngine, SceneObjectLuaBridge, LuaMemoryDebuger,
// TypeTextComponent) known to the component registry, so scene files and templates can hold
// them. Safe to call more than once; call it before such content is read.
namespace brix {

void RegisterScriptComponents();

}  // namespace brix
