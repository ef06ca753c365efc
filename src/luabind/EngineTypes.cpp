/*
 * Puts the engine's values, functions and objects under a script state's global Engine table.
 * Registration runs as chains of builder calls on one State: a chain names a C++ type, then lists
 * its constructors, members, statics and operators, each with the text scripts see as its help.
 * RegisterEngineTypes drives it all, with plain values first, then math functions, animation types
 * and scene objects. Within the objects a base class comes before the classes derived from it, and
 * the task types come before Behaviour, whose StartTask hands one out. Small lambdas adapt engine
 * calls where a script needs a default, a check or another argument type.
 */
#include "luabind/EngineTypes.h"

#include <initializer_list>

#include "engine/App.h"
#include "engine/Format.h"
#include "engine/MathFunctions.h"
#include "engine/SceneObject.h"
#include "engine/ScriptBehaviour.h"
#include "luabind/Bind.h"

namespace luab {
namespace {

using engine::ByteColor;
using engine::Color;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Engine.IsNull(x): nil, or an engine object that has been destroyed. Any other value is not null.
int IsNull(lua_State* L) {
  // ToBox gives a box only for values the binding made, so a number, a string or false leaves b
  // null and the answer is false. The nil test comes first in the result, and it also covers a
  // call with no argument, so Engine.IsNull() is true. A script may hold an object longer than the
  // engine does; Dead is what tells such a leftover handle from a live one.
  detail::Box* b = detail::ToBox(L, 1);
  lua_pushboolean(L, lua_isnoneornil(L, 1) || (b && detail::Dead(b)));
  return 1;
}

// Two decimals, whatever the value: 1 becomes "1.00" and 0.5 becomes "0.50". Text made this way is
// for reading; smaller differences are lost, so it must not be used to compare or store values.
std::string Num(float v) { return engine::Format("{0:F2}", v); }

// "(1.00, 2.00)" after `open`. Appended piece by piece: g++ 12 at -O3 takes "(" + text for an
// overlapping copy and stops the build.
std::string Tuple(const char* open, std::initializer_list<float> parts) {
  // The prefix goes directly before the bracket: "RGBA" with parts 1, 0.5, 0, 1 gives "RGBA(1.00,
  // 0.50, 0.00, 1.00)", and an empty prefix gives just the bracketed list.
  std::string out = open;
  out += '(';
  // The separator is written before each part except the first, which keeps a trailing comma out.
  // An empty list would come out as the prefix and "()".
  bool first = true;
  for (float p : parts) {
    if (!first) out += ", ";
    first = false;
    out += Num(p);
  }
  out += ')';
  return out;
}

// The value types have no base class and do not depend on each other's order here. The plus before
// a lambda turns it into a plain function pointer, from which the builder can read the argument
// and result types; a lambda with a capture could not be converted this way.
void RegisterValues(State& s) {
  // Lua uses the operator of either operand, with the operands in their written order, so 2 * v
  // arrives as (number, vector) and v * 2 as (vector, number). __mul needs both overloads for that
  // reason: each turns (1, 2) times 3 into (3, 6). Division is registered for vector by number
  // alone. Lua consults __eq only when both sides are userdata, so comparing a vector with a
  // number is simply false.
  Class<Vector2>(s, "Engine.Vector2", "A 2-D vector of floats.")
      .Constructor<>("The zero vector.")
      .Constructor<float, float>("The vector (x, y).")
      .Property("x", &Vector2::x, "The x component.")
      .Property("y", &Vector2::y, "The y component.")
      .Method("Length", &Vector2::Length, "The length of the vector.")
      .Static("Lerp", &Vector2::Lerp, "The point t of the way from a to b: Lerp(a, b, t).")
      .StaticProperty("zero", &Vector2::Zero, "(0, 0).")
      .StaticProperty("one", &Vector2::One, "(1, 1).")
      .Meta(
          "__add", +[](Vector2 a, Vector2 b) { return a + b; }, "a + b.")
      .Meta(
          "__sub", +[](Vector2 a, Vector2 b) { return a - b; }, "a - b.")
      .Meta("__mul",
            Overload(
                +[](Vector2 a, float k) { return a * k; }, +[](float k, Vector2 a) { return a * k; }),
            "A vector times a number.")
      .Meta(
          "__div", +[](Vector2 a, float k) { return a / k; }, "A vector divided by a number.")
      .Meta(
          "__unm", +[](Vector2 a) { return a * -1.f; }, "-a.")
      .Meta(
          "__eq", +[](Vector2 a, Vector2 b) { return a == b; }, "Equal components.")
      .Meta(
          "__tostring",
          +[](Vector2 a) {
            return Tuple("", {a.x, a.y});
          },
          "\"(x, y)\".");

  // The operators follow Vector2. A product of two vectors matches neither __mul overload; Scale
  // is the call for that, and (1, 2, 3) scaled by (2, 3, 4) is (2, 6, 12).
  Class<Vector3>(s, "Engine.Vector3", "A 3-D vector of floats.")
      .Constructor<>("The zero vector.")
      .Constructor<float, float>("The vector (x, y) with z 0.")
      .Constructor<float, float, float>("The vector (x, y, z).")
      .Property("x", &Vector3::x, "The x component.")
      .Property("y", &Vector3::y, "The y component.")
      .Property("z", &Vector3::z, "The z component.")
      .Method("Length", &Vector3::Length, "The length of the vector.")
      .Method("Scale", &Vector3::Scale, "The component-wise product: Scale(other).")
      .Static("Lerp", &Vector3::Lerp, "The point t of the way from a to b: Lerp(a, b, t).")
      .StaticProperty("zero", &Vector3::Zero, "(0, 0, 0).")
      .StaticProperty("one", &Vector3::One, "(1, 1, 1).")
      .Meta(
          "__add", +[](Vector3 a, Vector3 b) { return a + b; }, "a + b.")
      .Meta(
          "__sub", +[](Vector3 a, Vector3 b) { return a - b; }, "a - b.")
      .Meta("__mul",
            Overload(
                +[](Vector3 a, float k) { return a * k; }, +[](float k, Vector3 a) { return a * k; }),
            "A vector times a number.")
      .Meta(
          "__div", +[](Vector3 a, float k) { return a / k; }, "A vector divided by a number.")
      .Meta(
          "__unm", +[](Vector3 a) { return -a; }, "-a.")
      .Meta(
          "__eq", +[](Vector3 a, Vector3 b) { return a == b; }, "Equal components.")
      .Meta(
          "__tostring",
          +[](Vector3 a) {
            return Tuple("", {a.x, a.y, a.z});
          },
          "\"(x, y, z)\".");

  // The four-component form is a static function named new that fills the value with braces, in
  // the order x, y, z, w. Equality is the one operator registered in this chain, so arithmetic on
  // a Vector4 has to be done component by component in the script.
  Class<Vector4>(s, "Engine.Vector4", "A 4-D vector of floats.")
      .Constructor<>("The zero vector.")
      .Static(
          "new",
          +[](float x, float y, float z, float w) {
            return Vector4{x, y, z, w};
          },
          "The vector (x, y, z, w).")
      .Property("x", &Vector4::x, "The x component.")
      .Property("y", &Vector4::y, "The y component.")
      .Property("z", &Vector4::z, "The z component.")
      .Property("w", &Vector4::w, "The w component.")
      .Meta(
          "__eq", +[](Vector4 a, Vector4 b) { return a == b; }, "Equal components.");

  // Products of rotations depend on their order: with a = Euler(0, 90, 0) and b = Euler(0, 0, 90),
  // a * b turns about z first and about y second. __mul takes two quaternions only; a vector is
  // turned with Rotate.
  Class<Quaternion>(s, "Engine.Quaternion", "A rotation.")
      .Constructor<>("The identity rotation.")
      .Static(
          "new",
          +[](float x, float y, float z, float w) {
            // The components are handed on as given, with no normalising in this function. Callers
            // should pass a unit quaternion, with w last: (0, 0, 0, 1) is no rotation.
            return Quaternion{x, y, z, w};
          },
          "The quaternion (x, y, z, w).")
      .Property("x", &Quaternion::x, "The x component.")
      .Property("y", &Quaternion::y, "The y component.")
      .Property("z", &Quaternion::z, "The z component.")
      .Property("w", &Quaternion::w, "The w component.")
      .Static("Euler", &Quaternion::Euler,
              "The rotation by Euler angles in degrees (z, then x, then y): Euler(x, y, z).")
      .StaticProperty("identity", &Quaternion::Identity, "No rotation.")
      .Method("Rotate", &Quaternion::Rotate, "The vector rotated: Rotate(v).")
      .Method("ZDegrees", &Quaternion::ZDegrees, "The rotation about z in degrees.")
      .Meta(
          "__mul", +[](const Quaternion& a, const Quaternion& b) { return a * b; }, "The rotation b, then a.")
      .Meta(
          "__eq", +[](Quaternion a, Quaternion b) { return a == b; }, "Equal components.");

  // The range 0 to 1 is a convention that the new functions do not enforce: they pass their
  // numbers on unclamped. ByteColor.FromColor does the limiting when such a colour is turned into
  // bytes.
  Class<Color>(s, "Engine.Color", "A colour of float components from 0 to 1.")
      .Constructor<>("White.")
      .Static("new",
              Overload(
                  +[](float r, float g, float b) {
                    // The short form is opaque: new(1, 0, 0) becomes (1, 0, 0, 1). Alpha must be
                    // written out here, since braces with three values would leave it to the
                    // type's own default.
                    return Color{r, g, b, 1};
                  },
                  +[](float r, float g, float b, float a) {
                    return Color{r, g, b, a};
                  }),
              "The colour (r, g, b[, a]); alpha defaults to 1.")
      .Property("r", &Color::r, "Red.")
      .Property("g", &Color::g, "Green.")
      .Property("b", &Color::b, "Blue.")
      .Property("a", &Color::a, "Alpha.")
      .StaticProperty("white", &Color::White, "(1, 1, 1, 1).")
      .StaticProperty("black", &Color::Black, "(0, 0, 0, 1).")
      .StaticProperty("clear", &Color::Clear, "(0, 0, 0, 0).")
      .Meta(
          "__eq", +[](Color a, Color b) { return a == b; }, "Equal components.")
      .Meta(
          "__tostring",
          +[](Color c) {
            return Tuple("RGBA", {c.r, c.g, c.b, c.a});
          },
          "\"RGBA(r, g, b, a)\".");

  // The byte counterpart of Color: full strength is 255 here and 1 there, which is why the default
  // alpha differs between the two types. Code that mixes them should go through ToColor and
  // FromColor instead of copying components.
  Class<ByteColor>(s, "Engine.ByteColor", "A colour of byte components from 0 to 255.")
      .Constructor<>("White.")
      .Static("new",
              Overload(
                  +[](uint8_t r, uint8_t g, uint8_t b) {
                    return ByteColor{r, g, b, 255};
                  },
                  +[](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
                    return ByteColor{r, g, b, a};
                  }),
              "The colour (r, g, b[, a]), each 0 to 255; alpha defaults to 255.")
      .Property("r", &ByteColor::r, "Red.")
      .Property("g", &ByteColor::g, "Green.")
      .Property("b", &ByteColor::b, "Blue.")
      .Property("a", &ByteColor::a, "Alpha.")
      .Method("ToColor", &ByteColor::ToColor, "The same colour in float components.")
      .Static("FromColor", &ByteColor::FromColor,
              "The nearest byte colour of a float colour (clamped): FromColor(color).")
      .Meta(
          "__eq", +[](ByteColor a, ByteColor b) { return a == b; }, "Equal components.")
      .Meta(
          "__tostring",
          +[](ByteColor c) {
            // std::to_string promotes each byte to int, so 255 is written as "255"; appending the
            // byte itself would add a single character. Tuple is not used because it would add
            // decimals: opaque red reads "RGBA(255, 0, 0, 255)" here.
            return "RGBA(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
                   ", " + std::to_string(c.a) + ")";
          },
          "\"RGBA(r, g, b, a)\".");

  // Position and size are the stored form, and the other edges and the centre follow from them.
  // With y pointing up, new(1, 2, 3, 4) has xMax 4, yMax 6 and its centre at (2.5, 4). The last
  // two arguments are a size, so passing a second corner gives a different rectangle.
  Class<Rect>(s, "Engine.Rect", "A rectangle: position of its lower left corner and size.")
      .Constructor<>("The empty rectangle at the origin.")
      .Static(
          "new",
          +[](float x, float y, float w, float h) {
            return Rect{x, y, w, h};
          },
          "The rectangle (x, y, w, h).")
      .Property("x", &Rect::x, "Left edge.")
      .Property("y", &Rect::y, "Bottom edge.")
      .Property("width", &Rect::width, "Width.")
      .Property("height", &Rect::height, "Height.")
      .Property("xMax", &Rect::xMax, "Right edge.")
      .Property("yMax", &Rect::yMax, "Top edge.")
      .Property("center", &Rect::center, "The centre point.")
      .Method("Contains", &Rect::Contains, "Whether the point lies inside or on the edge: Contains(point).")
      .Meta(
          "__eq", +[](Rect a, Rect b) { return a == b; }, "Equal position and size.");
}

// RegisterObjects calls this just before it registers Behaviour. The first type is the handle a
// script keeps to watch or end a task; the others are values its function yields to say how long
// to sleep.
void RegisterTaskValues(State& s) {
  using engine::TaskRef;
  // No constructor is registered, so scripts get a handle from StartTask. IsDone alone does not
  // tell success from failure: after an error both IsDone and Failed hold, while a stopped task is
  // done but not failed.
  Class<TaskRef>(s, "Engine.FrameTask", "A running frame task, as Behaviour:StartTask returns it.")
      .Method("IsDone", &TaskRef::IsDone, "Whether it has ended (finished, failed or stopped).")
      .Method("Failed", &TaskRef::Failed, "Whether it ended by an error.")
      .Method("Stop", &TaskRef::Stop, "Ends it; its function does not run again.");
  // Counted in game time, so it stretches with the time scale: at half speed, a wait of 1 lasts
  // two real seconds.
  Class<engine::WaitSeconds>(s, "Engine.WaitSeconds", "Yielded by a frame task: wait seconds of game time.")
      .Static(
          "new", +[](float seconds) { return engine::WaitSeconds{seconds}; },
          "Wait this many seconds: new(seconds).")
      .Property("seconds", &engine::WaitSeconds::seconds, "The wait.");
  // A separate type, because the task runner must tell the two clocks apart by the type of the
  // yielded value. This is the one for waits that must go on while game time is slowed or halted.
  Class<engine::WaitRealSeconds>(s, "Engine.WaitRealSeconds",
                                 "Yielded by a frame task: wait seconds of real (unscaled) time.")
      .Static(
          "new", +[](float seconds) { return engine::WaitRealSeconds{seconds}; },
          "Wait this many seconds: new(seconds).")
      .Property("seconds", &engine::WaitRealSeconds::seconds, "The wait.");
  // The script's function arrives as a std::function and is moved into the wait, which then owns
  // it. It is called again each frame until it returns true, so it should be cheap and free of
  // lasting effects. The condition is not exposed as a property.
  Class<engine::WaitUntil>(s, "Engine.WaitUntil", "Yielded by a frame task: wait until a condition holds.")
      .Static(
          "new", +[](std::function<bool()> condition) { return engine::WaitUntil{std::move(condition)}; },
          "Wait until condition() is true; it is checked once a frame: new(condition).");
}

// Function takes the full dotted name and a function pointer, and no object is involved. Clamp01
// comes from the engine namespace itself, the others from engine::math.
void RegisterMath(State& s) {
  namespace m = engine::math;
  // Clamp(5, 0, 3) is 3. The lower bound is the second argument and must not exceed the third.
  Function(s, "Engine.Math.Clamp", &m::Clamp, "v limited to [lo, hi]: Clamp(v, lo, hi).");
  Function(s, "Engine.Math.Clamp01", &engine::Clamp01, "v limited to [0, 1]: Clamp01(v).");
  // The limit on t is what separates this from the next entry: from 10 to 20 by 1.5, Lerp stops at
  // 20 and LerpUnclamped goes on to 25.
  Function(s, "Engine.Math.Lerp", &m::Lerp, "From a to b by t, t limited to [0, 1]: Lerp(a, b, t).");
  Function(s, "Engine.Math.LerpUnclamped", &m::LerpUnclamped,
           "From a to b by any t: LerpUnclamped(a, b, t).");
  // The reverse of Lerp: 15 lies at 0.5 between 10 and 20. The answer for equal ends is fixed at 0
  // because the division by b - a would have no meaning there.
  Function(s, "Engine.Math.InverseLerp", &m::InverseLerp,
           "Where v lies from a to b, 0 to 1 (0 when a equals b): InverseLerp(a, b, v).");
  // The step never overshoots: towards 10 by at most 3, 0 becomes 3 and 9 becomes 10. Repeated
  // calls therefore arrive exactly at the target.
  Function(s, "Engine.Math.MoveTowards", &m::MoveTowards,
           "current moved towards target by at most maxDelta: MoveTowards(current, target, maxDelta).");
  Function(s, "Engine.Math.SmoothStep", &m::SmoothStep,
           "An eased step from from to to as t goes 0 to 1: SmoothStep(from, to, t).");
  // The result stays non-negative for a negative t as well: with length 3, 7 gives 1 and -1 gives
  // 2.
  Function(s, "Engine.Math.Repeat", &m::Repeat, "t wrapped into [0, length): Repeat(t, length).");
  // Where Repeat jumps back to 0, this turns round: with length 3, t = 4 gives 2, one unit into
  // the way back.
  Function(s, "Engine.Math.PingPong", &m::PingPong,
           "t going back and forth from 0 to length: PingPong(t, length).");
  // From 350 to 10 the answer is 20, through the full turn, where plain subtraction would say
  // -340.
  Function(
      s, "Engine.Math.DeltaAngle", &m::DeltaAngle,
      "The shortest turn from one angle to another in degrees, -180 to 180: DeltaAngle(current, target).");
  // Blending 350 towards 10 goes up through 360, not down through 180 as Lerp on the raw numbers
  // would.
  Function(s, "Engine.Math.LerpAngle", &m::LerpAngle,
           "From angle a to b the short way by t: LerpAngle(a, b, t).");
  // Meant for results of float arithmetic, where rounding makes == fail for values that ought to
  // match.
  Function(s, "Engine.Math.Approximately", &m::Approximately,
           "Equal within float precision: Approximately(a, b).");
  // Zero counts as positive, so the result can be used as a factor without ever wiping out the
  // other one.
  Function(s, "Engine.Math.Sign", &m::Sign,
           "1 for zero and positive numbers, -1 for negative ones: Sign(v).");
}

// The sequence matters: Base needs a class that is already registered, so Object comes first,
// Component before Behaviour and Transform, and Behaviour before ScriptBehaviour. A new type
// belongs after its base.
void RegisterObjects(State& s) {
  using engine::Behaviour;
  using engine::Component;
  using engine::Object;
  using engine::SceneObject;
  using engine::Transform;

  // Registered without members of its own; it gives SceneObject and Component a common base.
  Class<Object>(s, "Engine.Object", "Base of scene objects and components.");

  // Where a property lists both a getter and a setter, as name does, a script's assignment runs
  // the setter, so the engine's own handling of the change is kept. GetChild tests for a negative
  // index before the cast to size_t, which would turn -1 into a huge number. Its indices start at
  // 0, unlike Lua's arrays, so a loop runs to childCount - 1.
  Class<SceneObject>(s, "Engine.SceneObject",
                     "An object of the scene: name, active flag, parent, children, components.")
      .Base<Object>()
      .Static("new",
              Overload(
                  +[](std::string name) { return SceneObject::Create(std::move(name)); },
                  +[](std::string name, SceneObject* parent) {
                    return SceneObject::Create(std::move(name), parent);
                  }),
              "A new active object, a root of the active scene or a child of parent: new(name[, parent]).")
      .Property("name", &SceneObject::name, &SceneObject::SetName, "The object's name.")
      .Property("activeSelf", &SceneObject::activeSelf, "Its own active flag.")
      .Property("activeInHierarchy", &SceneObject::activeInHierarchy, "Active, with all its parents.")
      .Method("SetActive", &SceneObject::SetActive, "Sets its own active flag: SetActive(active).")
      .Property("parent", &SceneObject::parent, "The parent object, or nil.")
      .Method("SetParent", &SceneObject::SetParent,
              "Moves it under parent (nil: a root), as the last child: SetParent(parent).")
      .Property("transform", &SceneObject::transform, "Its transform (a layout rectangle on UI objects).")
      .Property("childCount", &SceneObject::childCount, "The number of children.")
      .Method(
          "GetChild",
          +[](const SceneObject& o, int i) { return i < 0 ? nullptr : o.GetChild(static_cast<size_t>(i)); },
          "The child at index i (from 0), or nil: GetChild(index).")
      .Method(
          "Find", +[](const SceneObject& o, std::string_view path) { return o.Find(path); },
          "A descendant by a path of names \"A/B\", or nil: Find(path).")
      .Method("Path", &SceneObject::Path, "The path of names from the root.")
      .Method("SetAsLastSibling", &SceneObject::SetAsLastSibling, "Moves it to the end of its siblings.")
      .Method("SetAsFirstSibling", &SceneObject::SetAsFirstSibling, "Moves it to the front of its siblings.")
      .Method(
          "Destroy",
          +[](SceneObject& o, std::optional<float> delay) {
            // Goes through the running App because destruction is deferred. With the argument left
            // out, delay is empty and becomes 0, meaning the end of the current frame; until then
            // the object is still there.
            engine::App::Current().Destroy(&o, delay.value_or(0));
          },
          "Destroys it at the end of the frame, or after delay seconds: Destroy(seconds).");

  Class<Component>(s, "Engine.Component", "Base of everything attached to a scene object.")
      .Base<Object>()
      .Property("sceneObject", &Component::sceneObject, "The scene object it is attached to.")
      .Method("TypeName", &Component::TypeName, "The component kind's name.");

  // StartTask below returns a frame task handle, so the type is registered before the member that
  // gives it out.
  RegisterTaskValues(s);
  Class<Behaviour>(s, "Engine.Behaviour", "A component with an enabled flag and life-cycle steps.")
      .Base<Component>()
      .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled, "Whether it runs its steps.")
      .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled, "Enabled, on an active object.")
      .Method(
          "StartTask",
          +[](Behaviour& b, std::function<engine::Task()> fn) {
            // A nil argument reaches this point as an empty std::function. Calling it would throw
            // a bare bad_function_call, so the check raises an error that names the mistake.
            if (!fn) throw std::runtime_error("StartTask needs a function");
            // fn() makes a fresh task over the Lua function, and StartTask hosts it on this
            // behaviour. Starting the same function twice therefore gives two independent tasks.
            return b.StartTask(fn());
          },
          "Runs a function as a frame task hosted here, its first step at once: StartTask(fn). The "
          "function may yield nothing (next frame), seconds, Engine.WaitSeconds, "
          "Engine.WaitRealSeconds, Engine.WaitUntil, a condition function or another task.")
      .Method("StopAllTasks", &Behaviour::StopAllTasks, "Ends every frame task hosted here.");

  using engine::ScriptBehaviour;
  // Add returns the new component and the script then assigns functions to its step properties. No
  // constructor is registered, since a component needs a scene object to live on.
  Class<ScriptBehaviour>(s, "Engine.ScriptBehaviour",
                         "A behaviour whose life-cycle steps are script functions; each runs when set.")
      .Base<Behaviour>()
      .Static(
          "Add",
          +[](SceneObject* o) {
            // A destroyed object arrives as a null pointer just as nil does, so this one test
            // covers both before o is dereferenced.
            if (!o)
              throw std::runtime_error("Engine.ScriptBehaviour.Add: the scene object is nil or destroyed");
            return o->AddComponent<ScriptBehaviour>();
          },
          "Adds a new script behaviour to a scene object: Add(sceneObject).")
      .Property("onEnable", &ScriptBehaviour::onEnable, "Runs each time it becomes active and enabled.")
      .Property("onFirstFrame", &ScriptBehaviour::onFirstFrame, "Runs once, before its first frame step.")
      .Property("onFrame", &ScriptBehaviour::onFrame, "Runs every frame while active and enabled.")
      .Property("onLateFrame", &ScriptBehaviour::onLateFrame, "Runs every frame after all frame steps.")
      .Property("onDisable", &ScriptBehaviour::onDisable, "Runs each time it stops being active and enabled.")
      .Property("onDestroy", &ScriptBehaviour::onDestroy, "Runs once when it is destroyed.");

  // The local properties are relative to the parent, while position takes the whole chain into
  // account: under an unrotated, unscaled parent at (10, 0, 0), a localPosition of (1, 0, 0) is a
  // position of (11, 0, 0). Every listed property has a setter, so writes pass through the engine.
  Class<Transform>(s, "Engine.Transform", "Position, rotation and scale relative to the parent.")
      .Base<Component>()
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition,
                "Position in the parent.")
      .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation,
                "Rotation in the parent.")
      .Property("localScale", &Transform::localScale, &Transform::SetLocalScale, "Scale in the parent.")
      .Property("position", &Transform::position, &Transform::SetPosition, "World position.")
      .Method("TransformPoint", &Transform::TransformPoint,
              "A local point in world space: TransformPoint(point).")
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint,
              "A world point in local space: InverseTransformPoint(point).");
}

}  // namespace

// State's constructor calls this as its last step, once per state.
void RegisterEngineTypes(State& state) {
  // Values go first because the objects registered later take and return them, as Transform does
  // with its vectors.
  RegisterValues(state);
  RegisterMath(state);
  RegisterAnimationTypes(state);
  RegisterObjects(state);
  // Registered raw because the function must see any Lua value, nil included, which a typed
  // signature could not express. For the same reason its signature text is written by hand: a
  // function taking only lua_State* has no argument types to derive it from.
  detail::AddRawFunction(state.L(), "Engine.IsNull", &detail::Trampoline<&IsNull>, "(any): boolean",
                         "True for nil and for an engine object that has been destroyed: IsNull(value).");
}

}  // namespace luab
