#include "luabind/EngineTypes.h"

#include "engine/App.h"
#include "engine/Format.h"
#include "engine/SceneObject.h"
#include "luabind/Bind.h"

namespace luab {
namespace {

using engine::Color;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Engine.IsNull(x): nil, or an engine object that has been destroyed. Any other value is not null.
int IsNull(lua_State* L) {
  detail::Box* b = detail::ToBox(L, 1);
  lua_pushboolean(L, lua_isnoneornil(L, 1) || (b && detail::Dead(b)));
  return 1;
}

std::string Num(float v) { return engine::Format("{0:F2}", v); }

void RegisterValues(State& s) {
  Class<Vector2>(s, "Engine.Vector2", "A 2-D vector of floats.")
      .Constructor<>("The zero vector.")
      .Constructor<float, float>("The vector (x, y).")
      .Property("x", &Vector2::x, "The x component.")
      .Property("y", &Vector2::y, "The y component.")
      .Method("Length", &Vector2::Length, "The length of the vector.")
      .Static("Lerp", &Vector2::Lerp, "The point t of the way from a to b.")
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
          "__tostring", +[](Vector2 a) { return "(" + Num(a.x) + ", " + Num(a.y) + ")"; }, "\"(x, y)\".");

  Class<Vector3>(s, "Engine.Vector3", "A 3-D vector of floats.")
      .Constructor<>("The zero vector.")
      .Constructor<float, float>("The vector (x, y, 0).")
      .Constructor<float, float, float>("The vector (x, y, z).")
      .Property("x", &Vector3::x, "The x component.")
      .Property("y", &Vector3::y, "The y component.")
      .Property("z", &Vector3::z, "The z component.")
      .Method("Length", &Vector3::Length, "The length of the vector.")
      .Method("Scale", &Vector3::Scale, "The component-wise product.")
      .Static("Lerp", &Vector3::Lerp, "The point t of the way from a to b.")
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
          "__tostring", +[](Vector3 a) { return "(" + Num(a.x) + ", " + Num(a.y) + ", " + Num(a.z) + ")"; },
          "\"(x, y, z)\".");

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

  Class<Quaternion>(s, "Engine.Quaternion", "A rotation.")
      .Constructor<>("The identity rotation.")
      .Static(
          "new",
          +[](float x, float y, float z, float w) {
            return Quaternion{x, y, z, w};
          },
          "The quaternion (x, y, z, w).")
      .Property("x", &Quaternion::x, "The x component.")
      .Property("y", &Quaternion::y, "The y component.")
      .Property("z", &Quaternion::z, "The z component.")
      .Property("w", &Quaternion::w, "The w component.")
      .Static("Euler", &Quaternion::Euler, "The rotation by Euler angles in degrees (z, then x, then y).")
      .StaticProperty("identity", &Quaternion::Identity, "No rotation.")
      .Method("Rotate", &Quaternion::Rotate, "The vector rotated.")
      .Method("ZDegrees", &Quaternion::ZDegrees, "The rotation about z in degrees.")
      .Meta(
          "__mul", +[](const Quaternion& a, const Quaternion& b) { return a * b; }, "The rotation b, then a.")
      .Meta(
          "__eq", +[](Quaternion a, Quaternion b) { return a == b; }, "Equal components.");

  Class<Color>(s, "Engine.Color", "A colour of float components from 0 to 1.")
      .Constructor<>("White.")
      .Static("new",
              Overload(
                  +[](float r, float g, float b) {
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
            return "RGBA(" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + ")";
          },
          "\"RGBA(r, g, b, a)\".");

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
      .Method("Contains", &Rect::Contains, "Whether the point lies inside or on the edge.")
      .Meta(
          "__eq", +[](Rect a, Rect b) { return a == b; }, "Equal position and size.");
}

void RegisterObjects(State& s) {
  using engine::Behaviour;
  using engine::Component;
  using engine::Object;
  using engine::SceneObject;
  using engine::Transform;

  Class<Object>(s, "Engine.Object", "Base of scene objects and components.");

  Class<SceneObject>(s, "Engine.SceneObject",
                     "An object of the scene: name, active flag, parent, children, components.")
      .Base<Object>()
      .Static("new",
              Overload(
                  +[](std::string name) { return SceneObject::Create(std::move(name)); },
                  +[](std::string name, SceneObject* parent) {
                    return SceneObject::Create(std::move(name), parent);
                  }),
              "A new active object, a root of the active scene or a child of parent.")
      .Property("name", &SceneObject::name, &SceneObject::SetName, "The object's name.")
      .Property("activeSelf", &SceneObject::activeSelf, "Its own active flag.")
      .Property("activeInHierarchy", &SceneObject::activeInHierarchy, "Active, with all its parents.")
      .Method("SetActive", &SceneObject::SetActive, "Sets its own active flag.")
      .Property("parent", &SceneObject::parent, "The parent object, or nil.")
      .Method("SetParent", &SceneObject::SetParent, "Moves it under parent (nil: a root), as the last child.")
      .Property("transform", &SceneObject::transform, "Its transform (a layout rectangle on UI objects).")
      .Property("childCount", &SceneObject::childCount, "The number of children.")
      .Method(
          "GetChild",
          +[](const SceneObject& o, int i) { return i < 0 ? nullptr : o.GetChild(static_cast<size_t>(i)); },
          "The child at index i (from 0), or nil.")
      .Method(
          "Find", +[](const SceneObject& o, std::string_view path) { return o.Find(path); },
          "A descendant by a path of names \"A/B\", or nil.")
      .Method("Path", &SceneObject::Path, "The path of names from the root.")
      .Method("SetAsLastSibling", &SceneObject::SetAsLastSibling, "Moves it to the end of its siblings.")
      .Method("SetAsFirstSibling", &SceneObject::SetAsFirstSibling, "Moves it to the front of its siblings.")
      .Method(
          "Destroy",
          +[](SceneObject& o, std::optional<float> delay) {
            engine::App::Current().Destroy(&o, delay.value_or(0));
          },
          "Destroys it at the end of the frame, or after delay seconds.");

  Class<Component>(s, "Engine.Component", "Base of everything attached to a scene object.")
      .Base<Object>()
      .Property("sceneObject", &Component::sceneObject, "The scene object it is attached to.")
      .Method("TypeName", &Component::TypeName, "The component kind's name.");

  Class<Behaviour>(s, "Engine.Behaviour", "A component with an enabled flag and life-cycle steps.")
      .Base<Component>()
      .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled, "Whether it runs its steps.")
      .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled, "Enabled, on an active object.");

  Class<Transform>(s, "Engine.Transform", "Position, rotation and scale relative to the parent.")
      .Base<Component>()
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition,
                "Position in the parent.")
      .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation,
                "Rotation in the parent.")
      .Property("localScale", &Transform::localScale, &Transform::SetLocalScale, "Scale in the parent.")
      .Property("position", &Transform::position, &Transform::SetPosition, "World position.")
      .Method("TransformPoint", &Transform::TransformPoint, "A local point in world space.")
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint, "A world point in local space.");
}

}  // namespace

void RegisterEngineTypes(State& state) {
  RegisterValues(state);
  RegisterObjects(state);
  detail::AddRawFunction(state.L(), "Engine.IsNull", &detail::Trampoline<&IsNull>, "(any): boolean",
                         "True for nil and for an engine object that has been destroyed.");
}

}  // namespace luab
