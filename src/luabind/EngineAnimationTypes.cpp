// Animation curves, clips and controllers as scripts see them, under Engine.
#include "engine/animation/Animation.h"
#include "luabind/Bind.h"
#include "luabind/EngineTypes.h"

namespace luab {

// Binds four animation classes to one Lua state, each through a chain of calls on a `Class<T>`
// builder. Scripts work upwards through them: keys make up a curve, a clip holds a curve under a
// property name, and a controller holds a clip under a state name. Keys and curves are produced as
// values, while new clips and controllers come as shared pointers, so one instance can have
// several holders.
void RegisterAnimationTypes(State& s) {
  using engine::AnimationClip;
  using engine::AnimationController;
  using engine::AnimationCurve;
  using engine::CurveKey;

  // Both `new` overloads fill the struct by position, so they depend on its fields staying in the
  // order time, value, inSlope, outSlope.
  Class<CurveKey>(s, "Engine.CurveKey", "A key of an animation curve: time, value and the slopes at it.")
      .Constructor<>("A key at time 0 with value 0.")
      .Static("new",
              Overload(
                  +[](float time, float value) {
                    // A level key: new(1, 5) becomes {1, 5, 0, 0}, so the curve arrives and leaves
                    // flat.
                    return CurveKey{time, value, 0, 0};
                  },
                  +[](float time, float value, float inSlope, float outSlope) {
                    // Slopes come as a pair, as there is no overload with three arguments. new(1,
                    // 5, 2, -2) rises into the key and falls away after it.
                    return CurveKey{time, value, inSlope, outSlope};
                  }),
              "A key: new(time, value[, inSlope, outSlope]); slopes default to 0.")
      .Property("time", &CurveKey::time, "Its time.")
      .Property("value", &CurveKey::value, "The curve's value there.")
      .Property("inSlope", &CurveKey::inSlope, "The slope arriving at the key.")
      .Property("outSlope", &CurveKey::outSlope, "The slope leaving the key.");

  // The `keys` getter returns a copy, so editing that list leaves the curve as it was; AddKey is
  // the way to change one. `length` counts keys here, whereas a clip's `length` is in seconds.
  Class<AnimationCurve>(s, "Engine.AnimationCurve",
                        "Keys joined by smooth (cubic Hermite) pieces; it holds the end values outside them.")
      .Constructor<>("A curve without keys (it evaluates to 0).")
      .Static(
          "new", +[](std::vector<CurveKey> keys) { return AnimationCurve(std::move(keys)); },
          "A curve through a list of keys: new(keys), keys as {key, ...}.")
      .Static("EaseInOut", &AnimationCurve::EaseInOut,
              "From (t0, v0) to (t1, v1), flat at both ends: EaseInOut(t0, v0, t1, v1).")
      .Static("Linear", &AnimationCurve::Linear,
              "A straight line from (t0, v0) to (t1, v1): Linear(t0, v0, t1, v1).")
      .Method("Evaluate", &AnimationCurve::Evaluate, "The value at a time: Evaluate(time).")
      .Method("AddKey", &AnimationCurve::AddKey, "Adds a key in time order: AddKey(key).")
      .Property(
          "keys", +[](const AnimationCurve& c) { return c.keys(); }, "A copy of the keys, in time order.")
      .Property(
          "length", +[](const AnimationCurve& c) { return static_cast<int>(c.keys().size()); },
          "The number of keys.");

  // Evaluate gives 0 for a property without a curve, so only HasCurve tells that apart from a
  // curve whose value is 0.
  Class<AnimationClip>(s, "Engine.AnimationClip", "Curves over time, one per animated property.")
      .Static(
          "new", +[] { return std::make_shared<AnimationClip>(); }, "An empty clip.")
      .Property("name", &AnimationClip::name, "Its name.")
      .Property("frameRate", &AnimationClip::frameRate, "Frames per second it was made for.")
      .Property("isLooping", &AnimationClip::isLooping, "Whether it repeats.")
      .Property("length", &AnimationClip::length, "Seconds up to the last key of any curve.")
      .Method("SetCurve", &AnimationClip::SetCurve, "Gives a property its curve: SetCurve(property, curve).")
      .Method("HasCurve", &AnimationClip::HasCurve, "Whether a property has a curve: HasCurve(property).")
      .Method(
          "Evaluate", &AnimationClip::Evaluate,
          "A property's value at a time, wrapped when looping; 0 without a curve: Evaluate(property, time).")
      .Property("properties", &AnimationClip::properties, "The animated properties.");

  // Two states may share a clip: `states` then lists two names and `animationClips` one entry.
  Class<AnimationController>(s, "Engine.AnimationController",
                             "The states an animation player plays, with their clips.")
      .Static(
          "new", +[] { return std::make_shared<AnimationController>(); }, "A controller without states.")
      .Property("name", &AnimationController::name, "Its name.")
      .Method("AddState", &AnimationController::AddState, "Gives a state its clip: AddState(state, clip).")
      .Method("GetClip", &AnimationController::GetClip, "The clip of a state, or nil: GetClip(state).")
      .Property("states", &AnimationController::states, "The state names, in the order added.")
      .Property("animationClips", &AnimationController::animationClips, "Every clip once.");
}

}  // namespace luab
