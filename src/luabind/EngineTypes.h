#pragma once
// The engine's script surface under the global `Engine`: the value types (Vector2, Vector3,
// Vector4, Quaternion, Color, Rect), the object kinds every binding builds on (Object,
// SceneObject, Component, Behaviour, Transform) and Engine.IsNull. Every State has them.
namespace luab {

class State;

void RegisterEngineTypes(State& state);

}  // namespace luab
