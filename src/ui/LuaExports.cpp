// The widgets and effects as scripts see them, each as a global of its own name. A widget adds
// its registration function here and its name to the export list (script/LuaGenConfig.cpp).
#include "ui/LuaExports.h"

#include <functional>
#include <lua.hpp>
#include <optional>

#include "engine/SceneObject.h"
#include "engine/assets/ObjectTemplate.h"
#include "luabind/EngineExports.h"
#include "luabind/ExportClass.h"
#include "ui/BrixAudioSource.h"
#include "ui/DragClickObj.h"
#include "ui/DynamicScrollView.h"
#include "ui/GrayscaleController.h"
#include "ui/IconAnimator.h"
#include "ui/ShatterImage.h"
#include "ui/UIPointHandler.h"

namespace brix {
namespace {

// An item index or count of a list. Like every integer parameter it takes any number, truncated
// toward zero; unlike a plain int it does so among overloads too, where a number that is not a
// whole one would otherwise match no overload.
struct ListIndex {
  // No range is checked at this stage: -3 stays -3 and reaches the list's method as it is, while
  // 2.7 arrives as 2 and -0.5 as 0.
  int32_t value;
};

}  // namespace
}  // namespace brix

// A specialisation has to stand in a namespace that encloses luab, so brix and its unnamed
// namespace are closed above and opened again below. It must also come before the first binding
// that takes a ListIndex; otherwise the general Stack would already have been chosen for that
// type. Within this source file the struct is still reachable as brix::ListIndex, although it is
// declared in the unnamed namespace.
template <>
struct luab::Stack<brix::ListIndex> {
  // Conversion is left to the plain int32_t reader, so a ListIndex gets its number by the same
  // rules as other integer parameters; the braces only wrap the result.
  static brix::ListIndex Get(lua_State* L, int i) { return {Stack<int32_t>::Get(L, i)}; }
  // This test decides which overload a call matches. It looks at the type and not the value, so
  // 2.5 and -1 both match. lua_type is stricter than lua_isnumber, which would also accept a
  // string such as "3". A position passed to ScrollTo is not a Lua number, so it falls through to
  // the Vector2 overloads.
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  // The name is the script's view of the parameter and hides the C++ wrapper; it is the same in
  // every state, so the argument goes unused.
  static std::string Name(const detail::StateData&) { return "integer"; }
};

namespace brix {
namespace {

using luab::ExportClass;

// Binds the settings as member pointers and leaves the list's working state, such as the shown
// cells, the pool and the window bounds, out of reach of scripts. Overloaded methods, and methods
// with default arguments, go through captureless lambdas: the unary plus turns each into a plain
// function pointer, which says exactly which C++ overload is meant. A member pointer carries no
// default arguments, so InitData(count) needs its own lambda next to InitData(count, toPosZero),
// and that lambda gets toPosZero as true.
void RegisterDynamicScrollView(luab::State& s) {
  using V = DynamicScrollView;
  // cellTemplate and SetCellTemplate pass object templates between script and list, so the
  // template type is registered along with the list.
  luab::RegisterObjectTemplate(s);
  // ScrollTo is told apart by its arguments: ScrollTo(3) means an item, ScrollTo(position) a
  // place. There is no ScrollTo(index, seconds); a timed move to an item goes through
  // ScrollToWithDuration. OnFill counts from 0, so with InitData(5) the valid indices are 0 to 4,
  // and a script that keeps its data in an ordinary Lua array reads entry index + 1. Changes to
  // the cell size made through OverrideItemWidthHeight wait for the next InitData.
  ExportClass<V>(s, "DynamicScrollView", "A virtualised list or grid on a scroll-view control.")
      .Base<engine::Behaviour>()
      .Property("cellTemplate", &V::cellTemplate, "The object template of one cell.")
      .Property("itemWidth", &V::itemWidth, "The cell width in use; InitData computes it.")
      .Property("itemHeight", &V::itemHeight, "The cell height in use; InitData computes it.")
      .Property("ySpacing", &V::ySpacing, "The gap between rows.")
      .Property("xSpacing", &V::xSpacing, "The gap between columns.")
      .Property("xStartOffset", &V::xStartOffset, "Horizontal: x of the first column.")
      .Property("alignCenter", &V::alignCenter, "Vertical: centre the columns in the viewport.")
      .Property("AddWidth", &V::AddWidth, "Horizontal: extra content width at the end.")
      .Property("additionalRender", &V::additionalRender, "Vertical: extra rows kept shown.")
      .Property("controlCellWidth", &V::controlCellWidth,
                "Fit the cells to colCount columns (rowCount rows).")
      .Property("colCount", &V::colCount, "Columns to fit in vertical mode.")
      .Property("widthCtrlHeight", &V::widthCtrlHeight, "Vertical fitting: the height follows the width.")
      .Property("controlCellHeight", &V::controlCellHeight, "Kept for scripts; the list does not read it.")
      .Property("rowCount", &V::rowCount, "Rows to fit in horizontal mode.")
      .Property("heightCtrlWidth", &V::heightCtrlWidth, "Kept for scripts; the list does not read it.")
      .Property("OnFill", &V::OnFill, "function(index, cell): fill the cell for a 0-based data index.")
      .Method("SetCellTemplate", &V::SetCellTemplate, "Sets the cell template: SetCellTemplate(template).")
      .Method("OverrideItemWidthHeight", &V::OverrideItemWidthHeight,
              "Cell size for the next InitData; 0 or less: the template's: OverrideItemWidthHeight(width, "
              "height).")
      .Method(
          "InitData", +[](V& v, ListIndex count) { v.InitData(count.value); },
          "InitData(count): lays the list out for count items and scrolls to the start; a list whose "
          "content is too long for its positions to keep cells in place is refused with the most it can "
          "hold.")
      .Method(
          "InitData", +[](V& v, ListIndex count, bool toPosZero) { v.InitData(count.value, toPosZero); },
          "InitData(count, toPosZero): lays the list out; false keeps the scroll position.")
      .Method(
          "ScrollTo", +[](V& v, ListIndex index) { v.ScrollTo(index.value); },
          "ScrollTo(index): brings an item's row (column) into view at once.")
      .Method(
          "ScrollTo", +[](V& v, engine::Vector2 position) { v.ScrollTo(position); },
          "ScrollTo(position): moves the content to an anchored position at once.")
      .Method(
          "ScrollTo", +[](V& v, engine::Vector2 position, float seconds) { v.ScrollTo(position, seconds); },
          "ScrollTo(position, seconds): moves the content to an anchored position over seconds.")
      .Method(
          "ScrollToWithDuration",
          +[](V& v, ListIndex index, float seconds) { v.ScrollToWithDuration(index.value, seconds); },
          "ScrollToWithDuration(index, seconds): brings an item's row (column) into view over seconds.")
      .Method("Refresh",
              luab::Overload(
                  +[](V& v) { v.Refresh(); }, +[](V& v, bool dataChanged) { v.Refresh(dataChanged); }),
              "Refresh([dataChanged]): recomputes the window now; true fills every shown cell again (default "
              "false).")
      .Method("JustRefreshRenderedData", &V::JustRefreshRenderedData, "Fills every shown cell again.")
      .Method(
          "GetItemRect", +[](const V& v, ListIndex index) { return v.GetItemRect(index.value); },
          "GetItemRect(index): (itemWidth, itemHeight) of an item.");
}

// Relays have no component kind id: scripts find them on an object through these two.
template <class T>
T* Find(engine::SceneObject* o) {
  // A null object gives the same answer as an object without the relay, so a script may pass on
  // the result of a failed lookup, but cannot tell the two cases apart.
  return o ? o->GetComponent<T>() : nullptr;
}
// Unlike Find, this treats a null object as an error: the caller expects a relay back, and a null
// result would only fail later, when the script sets a handler on it.
template <class T>
T* Add(engine::SceneObject* o) {
  // The check has to come before AddComponent, which would otherwise be called through a null
  // pointer.
  if (!o) throw std::invalid_argument("no scene object to add the relay to");
  // No search for an existing relay is made here. A script that wants a single relay on an object
  // calls Get first and Add only when that returns nil.
  return o->AddComponent<T>();
}

// Exposes both ends of the relay: the on... properties are the slots a script fills with its
// functions, and the OnPointer... methods let a script hand in an event record itself.
void RegisterUIPointHandler(luab::State& s) {
  using H = UIPointHandler;
  // Get and Add are statics, called on the class with the scene object as argument, because a
  // script has no relay in hand yet. Both are instances of the templates above, so another relay
  // type can reuse them by naming its own class.
  ExportClass<H>(s, "UIPointHandler", "Passes the pointer events of its UI object on to script functions.")
      .Base<engine::Behaviour>()
      .Static("Get", &Find<H>, "The relay on a scene object, or nil: Get(sceneObject).")
      .Static("Add", &Add<H>, "Adds a relay to a scene object: Add(sceneObject).")
      .Property("onClick", &H::onClick, "function(event) on a click.")
      .Property("onDown", &H::onDown, "function(event) on a press.")
      .Property("onUp", &H::onUp, "function(event) on a release.")
      .Property("onEnter", &H::onEnter, "function(event) when the pointer comes onto it.")
      .Property("onExit", &H::onExit, "function(event) when the pointer leaves it.")
      .Property("onMove", &H::onMove, "function(event) when the pointer moves over it.")
      .Method("OnPointerClick", &H::OnPointerClick, "Relays a click event record: OnPointerClick(event).")
      .Method("OnPointerDown", &H::OnPointerDown, "Relays a press event record: OnPointerDown(event).")
      .Method("OnPointerUp", &H::OnPointerUp, "Relays a release event record: OnPointerUp(event).")
      .Method("OnPointerEnter", &H::OnPointerEnter, "Relays an enter event record: OnPointerEnter(event).")
      .Method("OnPointerExit", &H::OnPointerExit, "Relays an exit event record: OnPointerExit(event).")
      .Method("OnPointerMove", &H::OnPointerMove, "Relays a move event record: OnPointerMove(event).");
}

// Only the callback and the click handler are exported. There is no Get or Add as for
// UIPointHandler, so this class table gives no way to find or create the component.
void RegisterDragClickObj(luab::State& s) {
  // onClickPos receives four separate numbers and not two vectors, so their order is the contract
  // with scripts: the screen pair first, then the local pair.
  ExportClass<DragClickObj>(s, "DragClickObj", "Reports a click with its screen and local position.")
      .Base<engine::Behaviour>()
      .Property("onClickPos", &DragClickObj::onClickPos, "function(screenX, screenY, localX, localY).")
      .Method("OnPointerClick", &DragClickObj::OnPointerClick,
              "Handles a click event record: OnPointerClick(event).");
}

// Written by hand to match IconAnimator::State, where Popping is 0 and Idle is 1. Nothing here
// ties the two together, so a new or renumbered state must be changed in both places.
constexpr luab::EnumEntry kIconStates[] = {{0, "Popping"}, {1, "Idle"}};
// Must likewise keep the numbers of IconAnimator::ShakeAxis, since scripts pass these values back
// as the axis of a shake.
constexpr luab::EnumEntry kShakeAxes[] = {{0, "Horizontal"}, {1, "Vertical"}, {2, "Both"}};

// state and shaking are bound through getters alone, while the settings are bound as members.
// Writing the flags directly would skip the work that goes with them: PlayPop also resets the pop
// clock, scale and position, and PlayInvalidShake resets the shake clock and picks the parameters
// and phase.
void RegisterIconAnimator(luab::State& s) {
  using A = IconAnimator;
  // Pop and idle settings are read every frame, so a change acts on the animation already running.
  // The shake defaults are copied when a shake starts, so a change to them shows only in the next
  // one. RebindBase takes whatever scale the icon has at that moment: called right after PlayPop,
  // which sets the scale to 0, it would make 0 the rest scale. Call it when the icon is at rest.
  ExportClass<A>(s, "IconAnimator", "Pop, idle loop and shake of a UI icon, driven by time.")
      .Base<engine::Behaviour>()
      .Property(
          "state", +[](const A& a) { return a.state; }, "Popping (0) or Idle (1).")
      .Property(
          "shaking", +[](const A& a) { return a.shaking; }, "A shake is running.")
      .Property("playWhenEnabled", &A::playWhenEnabled, "Pop when enabled; otherwise go idle.")
      .Property("popDuration", &A::popDuration, "Seconds of the pop.")
      .Property("overshootScale", &A::overshootScale, "Peak scale factor of the pop.")
      .Property("popEaseIn", &A::popEaseIn, "Shape of the pop's growing phase (an Engine.AnimationCurve).")
      .Property("idleScale", &A::idleScale, "Pulse the scale while idle.")
      .Property("idleScaleAmount", &A::idleScaleAmount, "Pulse amplitude, a fraction of the rest scale.")
      .Property("idleScaleFreq", &A::idleScaleFreq, "Pulse cycles per second.")
      .Property("idleFloat", &A::idleFloat, "Bob up and down while idle.")
      .Property("idleFloatAmount", &A::idleFloatAmount, "Bob amplitude in layout units.")
      .Property("idleFloatFreq", &A::idleFloatFreq, "Bob cycles per second.")
      .Property("shakePosAmplitude", &A::shakePosAmplitude, "Default shake displacement in layout units.")
      .Property("shakeRotAmplitude", &A::shakeRotAmplitude, "Default shake rotation in degrees.")
      .Property("shakeDuration", &A::shakeDuration, "Default shake length in seconds.")
      .Property("shakeVibrato", &A::shakeVibrato, "Default oscillations per shake.")
      .Property("shakeDecayExp", &A::shakeDecayExp, "Default decay exponent of a shake.")
      .Property("shakeAxisDefault", &A::shakeAxisDefault, "Default shake direction (IconAnimator.ShakeAxis).")
      .Property("useUnscaledTime", &A::useUnscaledTime, "Run on unscaled time instead of game time.")
      .Method("PlayPop", &A::PlayPop, "Starts the pop.")
      .Method(
          "LuaPlayPop", +[](A& a, std::function<void()> cb) { a.LuaPlayPop(std::move(cb)); },
          "Starts the pop; the function, if given, is called once when it ends: LuaPlayPop(onDone).")
      .Method("GoIdle", &A::GoIdle, "Goes idle at once.")
      .Method("RebindBase", &A::RebindBase, "Takes the current scale and position as the rest values.")
      .Method(
          "PlayInvalidShake",
          +[](A& a, std::optional<float> amplitude, std::optional<float> duration,
              std::optional<int32_t> vibrato, std::optional<float> decayExp, std::optional<A::ShakeAxis> axis,
              std::optional<float> rotAmplitude) {
            // A nil becomes -1, which PlayInvalidShake replaces by the configured default, while
            // an explicit 0 is kept. PlayInvalidShake(20, nil, 0) thus shakes with amplitude 20,
            // the configured duration (0.25 seconds unless changed) and no oscillations. The axis
            // has no negative value to serve as a marker, so it is passed on as an optional.
            a.PlayInvalidShake(amplitude.value_or(-1), duration.value_or(-1), vibrato.value_or(-1),
                               decayExp.value_or(-1), axis, rotAmplitude.value_or(-1));
          },
          "Starts a shake (amplitude, duration, vibrato, decayExp, axis, rotAmplitude); nil or a negative "
          "value takes the configured default: PlayInvalidShake(amplitude, duration, vibrato, decayExp, "
          "axis, rotAmplitude).")
      .Method(
          "LuaDoInvalidShake", +[](A& a, std::function<void()> cb) { a.LuaDoInvalidShake(std::move(cb)); },
          "Starts a default shake; the function, if given, is called once when it ends: "
          "LuaDoInvalidShake(onDone).");
  // Lets a script compare the state property with a named value instead of a bare 0 or 1.
  luab::Enum<A::State>(s, "IconAnimator.State", kIconStates, "The animator's states.");
  // These values serve both the shakeAxisDefault property and the axis argument of
  // PlayInvalidShake.
  luab::Enum<A::ShakeAxis>(s, "IconAnimator.ShakeAxis", kShakeAxes, "Directions of a shake.");
}

// Binds the effect's settings as members and playing through a getter alone, so a script starts a
// burst through one of the three play methods and not by setting the flag.
void RegisterShatterImage(luab::State& s) {
  using S = ShatterImage;
  // The callback time and the flight time are separate settings: with callbackDuration 0.3 and
  // duration 1, the function is called while pieces are still flying. A script that must wait for
  // the last piece has to allow for the start delays in launchDelayRange as well.
  ExportClass<S>(s, "ShatterImage", "Cuts a UI image into pieces that burst out, spin and fade.")
      .Base<engine::Behaviour>()
      .Property("rows", &S::rows, "Rows of pieces.")
      .Property("cols", &S::cols, "Columns of pieces.")
      .Property("pieceGapPct", &S::pieceGapPct, "Fraction of each cell left empty, 0 to 1.")
      .Property("burstDistance01", &S::burstDistance01,
                "Outer pieces' flight range, fractions of the radius.")
      .Property("distanceGlobalScale", &S::distanceGlobalScale, "Factor on every flight distance.")
      .Property("corePortion", &S::corePortion, "Chance that a piece belongs to the core.")
      .Property("coreMax01", &S::coreMax01, "Largest core flight, a fraction of the radius.")
      .Property("distanceExp", &S::distanceExp, "Exponent shaping the outer distances.")
      .Property("directionJitterDeg", &S::directionJitterDeg, "Largest random turn of a direction, degrees.")
      .Property("duration", &S::duration, "Seconds of flight of each piece.")
      .Property("callbackDuration", &S::callbackDuration,
                "Seconds after the start at which the callback fires.")
      .Property("moveEase", &S::moveEase, "Progress of a flight along its path (an Engine.AnimationCurve).")
      .Property("scaleBoost", &S::scaleBoost, "Speed of the growth relative to the flight.")
      .Property("fadeStart", &S::fadeStart, "Flight progress after which a piece fades.")
      .Property("torqueMax", &S::torqueMax, "Largest spin, degrees per second.")
      .Property("launchDelayRange", &S::launchDelayRange, "Range of random start delays, seconds.")
      .Property("circleScale", &S::circleScale, "Factor on the burst radius.")
      .Property("hideSourceOnShatter", &S::hideSourceOnShatter, "Switch the source image off while playing.")
      .Property("allowRepeatByKey", &S::allowRepeatByKey, "Kept for scripts; the effect does not read it.")
      .Property("triggerKey", &S::triggerKey, "Kept for scripts; the effect does not read it.")
      .Property("randomSeed", &S::randomSeed, "Not 0: the random generator is seeded with it for each play.")
      .Property(
          "playing", +[](const S& fx) { return fx.playing; }, "A play is running.")
      .Method(
          "LuaPlayShatter", +[](S& fx, std::function<void()> cb) { fx.LuaPlayShatter(std::move(cb)); },
          "Plays the burst anew; the function, if given, is called once at callbackDuration: "
          "LuaPlayShatter(onDone).")
      .Method("RestartAndShatter", &S::RestartAndShatter, "Stops any play, makes new pieces and plays.")
      .Method("ShatterOncePrepared", &S::ShatterOncePrepared,
              "Makes pieces only if there are none, then plays.");
}

// Only the switch is exported; the image and the private material copy stay on the C++ side.
// SetGrayscale writes 1 for grey and 0 for colour into that copy, which OnCreate makes, and does
// nothing when the object had no image then.
void RegisterGrayscaleController(luab::State& s) {
  ExportClass<GrayscaleController>(s, "GrayscaleController", "Switches a UI image between colour and grey.")
      .Base<engine::Behaviour>()
      .Method("SetGrayscale", &GrayscaleController::SetGrayscale,
              "Grey (true) or colour (false): SetGrayscale(grey).");
}

// Each property pairs a field for reading with a setter for writing, so a script's assignment runs
// the setter and does not merely store a value. A property added with the field alone would bypass
// that step. PlayClipAtPoint is a static, so a script can call it without holding a source.
void RegisterBrixAudioSource(luab::State& s) {
  using B = BrixAudioSource;
  ExportClass<B>(s, "BrixAudioSource", "A sound source for scripts.")
      .Base<engine::Behaviour>()
      .Property("clip", &B::clip, &B::SetClip, "The sound clip.")
      .Property("loop", &B::loop, &B::SetLoop, "Whether it loops.")
      .Property("volume", &B::volume, &B::SetVolume, "Volume, 0 to 1.")
      .Property("mute", &B::mute, &B::SetMute, "Silenced while playing on.")
      .Method("Play", &B::Play, "Plays the clip from its start.")
      .Method("Stop", &B::Stop, "Stops it.")
      .Static("PlayClipAtPoint", &B::PlayClipAtPoint,
              "Plays a clip once at a world position (clip, Engine.Vector3, volume): PlayClipAtPoint(clip, "
              "position, volume).");
}

}  // namespace

// Only stores function pointers under their names; no class is registered until one of them is
// called with a state.
void AddUiLuaExports(luab::Registrars& out) {
  // The key repeats the name given to ExportClass inside the function. Keep the two equal, and
  // equal to the entry in the export list, when adding or renaming a widget.
  out["DynamicScrollView"] = &RegisterDynamicScrollView;
  out["UIPointHandler"] = &RegisterUIPointHandler;
  out["DragClickObj"] = &RegisterDragClickObj;
  out["IconAnimator"] = &RegisterIconAnimator;
  out["ShatterImage"] = &RegisterShatterImage;
  out["GrayscaleController"] = &RegisterGrayscaleController;
  out["BrixAudioSource"] = &RegisterBrixAudioSource;
}

}  // namespace brix
