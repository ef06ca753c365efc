#pragma once
// The engine's script surface under the global `Engine`: the value types (Vector2, Vector3,
// Vector4, Quaternion, Color, ByteColor, Rect), the math functions, the animation curve, clip
// and controller, the object kinds every binding builds on (Object, SceneObject, Component,
// Behaviour with its frame tasks, ScriptBehaviour, Transform) and Engine.IsNull. Every State has
// them.
namespace luab {

class State;

void RegisterEngineTypes(State& state);
// Curve keys, curves, clips and controllers (EngineAnimationTypes.cpp).
void RegisterAnimationTypes(State& state);

}  // namespace luab
