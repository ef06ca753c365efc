// The template fields of the widget and effect kinds. A widget adds its fields to Register.
#include "ui/WidgetComponents.h"

#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "ui/BrixAudioSource.h"
#include "ui/BrixCameraController.h"
#include "ui/CSFunctionIconCtrl.h"
#include "ui/CommonButton.h"
#include "ui/DestroyParentSceneObject.h"
#include "ui/DestroySceneObject.h"
#include "ui/DisableCameraOnMobile.h"
#include "ui/DragClickObj.h"
#include "ui/DynamicScrollView.h"
#include "ui/DynamicScrollViewCell.h"
#include "ui/GrayscaleController.h"
#include "ui/GridLayoutGroupSizeFilter.h"
#include "ui/IconAnimator.h"
#include "ui/LoaderRotation.h"
#include "ui/ShatterImage.h"
#include "ui/SimpleDynamicMatch.h"
#include "ui/UIPointHandler.h"
#include "ui/ZelHFillBar.h"

namespace brix {
namespace {

using engine::ComponentRegistry;

// Each number is paired with its name explicitly, so the order of entries carries no meaning, but
// the numbers must agree with the values IconAnimator gives shakeAxisDefault.
constexpr engine::EnumName kShakeAxes[] = {{0, "Horizontal"}, {1, "Vertical"}, {2, "Both"}};

// A curve travels as its keys, each [time, value, inSlope, outSlope].
std::vector<engine::Rect> CurveKeys(const engine::AnimationCurve& c) {
  // Rect serves here as a plain record of four floats, not as an area: width carries the slope
  // into the key and height the slope out of it. ShatterImage's default moveEase becomes [0, 0, 0,
  // 3] and [1, 1, 0, 0].
  std::vector<engine::Rect> out;
  for (const auto& k : c.keys()) out.push_back({k.time, k.value, k.inSlope, k.outSlope});
  return out;
}
engine::AnimationCurve CurveFrom(const std::vector<engine::Rect>& keys) {
  // The inverse of CurveKeys, so both must keep the same order of the four numbers; swapping width
  // and height in one of them would exchange the slopes on every load. Keys are taken in the order
  // given, without sorting or checking, and an empty list gives a curve built from no keys.
  std::vector<engine::CurveKey> out;
  for (const auto& k : keys) out.push_back({k.x, k.y, k.width, k.height});
  return engine::AnimationCurve(std::move(out));
}

// The small view behaviours and the visual effects.
void RegisterEffects() {
  // Each field pairs a name with a pointer to the member that holds its value. The texts in Doc
  // are matched to fields by that same name, so renaming a field means changing both places.
  ComponentRegistry::Register<LoaderRotation>("LoaderRotation")
      .Field("rotateSpeed", &LoaderRotation::rotateSpeed)
      .Doc("Spins a loading indicator about z, in game time.",
           {{"rotateSpeed", "Degrees per second; negative turns clockwise."}});
  // Only the two rectangles are fields. The value shown by the bar is not, so it has to be given
  // at run time.
  ComponentRegistry::Register<ZelHFillBar>("ZelHFillBar")
      .Field("mBackground", &ZelHFillBar::mBackground)
      .Field("mFill", &ZelHFillBar::mFill)
      .Doc("A horizontal fill bar: the fill's width follows a value against the background's.",
           {{"mBackground", "The background's rectangle, which gives the full width."},
            {"mFill", "The fill's rectangle, whose width follows the value."}});
  // The image and its material copy are taken when the behaviour is created.
  ComponentRegistry::Register<GrayscaleController>("GrayscaleController")
      .KindId(36)
      .Doc("Switches a UI image between colour and grey.");
  // The scaler reference is not registered, so a template can set the threshold but not which
  // scaler is driven.
  ComponentRegistry::Register<SimpleDynamicMatch>("SimpleDynamicMatch")
      .Field("refAspect", &SimpleDynamicMatch::refAspect)
      .Doc("Makes the canvas scaler follow the screen's width on tall screens, else its height.",
           {{"refAspect", "The width / height of the layout's reference screen."}});
  ComponentRegistry::Register<BrixCameraController>("BrixCameraController")
      .Doc("Sizes the game camera to the screen and keeps it for everyone to reach.");
  // The delay belongs to this kind alone; DestroyParentSceneObject below has no fields, so a
  // template can choose only whether it is present.
  ComponentRegistry::Register<DestroySceneObject>("DestroySceneObject")
      .Field("delay", &DestroySceneObject::delay)
      .Doc("Removes its own scene object on its first frame, at once or after a delay.",
           {{"delay", "Seconds to wait; 0 or less: at once."}});
  ComponentRegistry::Register<DestroyParentSceneObject>("DestroyParentSceneObject")
      .Doc("Removes its parent scene object on its first frame.");
  ComponentRegistry::Register<DisableCameraOnMobile>("DisableCameraOnMobile")
      .Doc("Switches its own object off on its first frame.");
  // Its sound source is its own, added when it is created; clips are set by scripts.
  ComponentRegistry::Register<BrixAudioSource>("BrixAudioSource")
      .KindId(26)
      .ExportToScripts()
      .Doc("A sound source for scripts: it adds a sound source of its own, which scripts drive.");

  using A = IconAnimator;
  // popEaseIn needs a getter and a setter because it is stored as a list of keys while the member
  // is a curve; the plain fields go through member pointers. The shake axis uses Enum so that its
  // values have names.
  ComponentRegistry::Register<A>("IconAnimator")
      .KindId(38)
      .Field("playWhenEnabled", &A::playWhenEnabled)
      .Field("popDuration", &A::popDuration)
      .Field("overshootScale", &A::overshootScale)
      .Field<std::vector<engine::Rect>>(
          "popEaseIn", [](const A& a) { return CurveKeys(a.popEaseIn); },
          [](A& a, std::vector<engine::Rect> k) { a.popEaseIn = CurveFrom(k); })
      .Field("idleScale", &A::idleScale)
      .Field("idleScaleAmount", &A::idleScaleAmount)
      .Field("idleScaleFreq", &A::idleScaleFreq)
      .Field("idleFloat", &A::idleFloat)
      .Field("idleFloatAmount", &A::idleFloatAmount)
      .Field("idleFloatFreq", &A::idleFloatFreq)
      .Field("shakePosAmplitude", &A::shakePosAmplitude)
      .Field("shakeRotAmplitude", &A::shakeRotAmplitude)
      .Field("shakeDuration", &A::shakeDuration)
      .Field("shakeVibrato", &A::shakeVibrato)
      .Field("shakeDecayExp", &A::shakeDecayExp)
      .Enum("shakeAxisDefault", &A::shakeAxisDefault, kShakeAxes)
      .Field("useUnscaledTime", &A::useUnscaledTime)
      .Doc("Pop, idle loop and shake of a UI icon, driven by time.");

  using S = ShatterImage;
  // Playback state and the source references stay out, since they are found on creation or made
  // for each play. Changes to the grid, distance and torque fields take effect when pieces are
  // next prepared, while duration, moveEase, scaleBoost and fadeStart are read on every frame of a
  // play. Nothing is range-checked here: ShatterImage does that itself, and 101 x 100 pieces,
  // being over 10000, makes none.
  ComponentRegistry::Register<S>("ShatterImage")
      .KindId(37)
      .Field("rows", &S::rows)
      .Field("cols", &S::cols)
      .Field("pieceGapPct", &S::pieceGapPct)
      .Field("burstDistance01", &S::burstDistance01)
      .Field("distanceGlobalScale", &S::distanceGlobalScale)
      .Field("corePortion", &S::corePortion)
      .Field("coreMax01", &S::coreMax01)
      .Field("distanceExp", &S::distanceExp)
      .Field("directionJitterDeg", &S::directionJitterDeg)
      .Field("duration", &S::duration)
      .Field("callbackDuration", &S::callbackDuration)
      .Field<std::vector<engine::Rect>>(
          "moveEase", [](const S& s) { return CurveKeys(s.moveEase); },
          [](S& s, std::vector<engine::Rect> k) { s.moveEase = CurveFrom(k); })
      .Field("scaleBoost", &S::scaleBoost)
      .Field("fadeStart", &S::fadeStart)
      .Field("torqueMax", &S::torqueMax)
      .Field("launchDelayRange", &S::launchDelayRange)
      .Field("circleScale", &S::circleScale)
      .Field("hideSourceOnShatter", &S::hideSourceOnShatter)
      .Field("allowRepeatByKey", &S::allowRepeatByKey)
      .Field("triggerKey", &S::triggerKey)
      .Field("randomSeed", &S::randomSeed)
      .Doc("Cuts a UI image into pieces that burst out, spin and fade.");
}

// The third name begins with a lower-case d, and the Doc text of filterType spells it the same
// way; keep the two alike.
constexpr engine::EnumName kGridFilterTypes[] = {{0, "None"}, {1, "DynamicWidth"}, {2, "dynamicHeight"}};

// The single entry point for all kinds in this file. A kind missing from both this function and
// RegisterEffects is not registered by this file, even though its class compiles.
void Register() {
  using V = DynamicScrollView;
  // The callbacks (OnFill, the relays' handlers) are code, which templates do not hold.
  ComponentRegistry::Register<DynamicScrollView>("DynamicScrollView")
      .KindId(23)
      .Field("cellTemplate", &V::cellTemplate)
      .Field("itemWidth", &V::itemWidth)
      .Field("itemHeight", &V::itemHeight)
      .Field("overrideItemWidth", &V::overrideItemWidth)
      .Field("overrideItemHeight", &V::overrideItemHeight)
      .Field("ySpacing", &V::ySpacing)
      .Field("xSpacing", &V::xSpacing)
      .Field("xStartOffset", &V::xStartOffset)
      .Field("alignCenter", &V::alignCenter)
      .Field("AddWidth", &V::AddWidth)
      .Field("additionalRender", &V::additionalRender)
      .Field("controlCellWidth", &V::controlCellWidth)
      .Field("colCount", &V::colCount)
      .Field("widthCtrlHeight", &V::widthCtrlHeight)
      .Field("controlCellHeight", &V::controlCellHeight)
      .Field("rowCount", &V::rowCount)
      .Field("heightCtrlWidth", &V::heightCtrlWidth)
      .Doc(
          "A virtualised list or grid on a scroll view: only the cells in or near view exist, filled by the "
          "script's OnFill.",
          {{"cellTemplate", "The object template of one cell; its root carries a DynamicScrollViewCell."},
           {"overrideItemWidth", "A cell width to use instead of the template's; 0 or less: the template's."},
           {"overrideItemHeight",
            "A cell height to use instead of the template's; 0 or less: the template's."}});
  // The list's cellTemplate expects this kind on its root, so the two registrations belong
  // together. A rectTrans set in a template is replaced when the list makes the cell.
  ComponentRegistry::Register<DynamicScrollViewCell>("DynamicScrollViewCell")
      .KindId(24)
      .Field("rectTrans", &DynamicScrollViewCell::rectTrans)
      .Doc("The root of every cell of a DynamicScrollView: how the list places the cell.",
           {{"rectTrans", "The cell's layout rectangle (the list sets it when it makes the cell)."}});
  ComponentRegistry::Register<GridLayoutGroupSizeFilter>("GridLayoutGroupSizeFilter")
      .Enum("filterType", &GridLayoutGroupSizeFilter::filterType, kGridFilterTypes)
      .Field("count", &GridLayoutGroupSizeFilter::count)
      .Field("padding", &GridLayoutGroupSizeFilter::padding)
      .Doc("Once, a frame after its container first shows, widens the grid's cells so count columns fill it.",
           {{"filterType", "DynamicWidth fits the columns; None and dynamicHeight do nothing."},
            {"count", "Columns to fit."},
            {"padding", "Space kept at each side of the container."}});
  // The six callbacks are functions and so are not fields: an object made from a template starts
  // with them empty, and scripts set them afterwards.
  ComponentRegistry::Register<UIPointHandler>("UIPointHandler")
      .Doc("Passes the pointer events of its UI object on to script functions.");
  ComponentRegistry::Register<DragClickObj>("DragClickObj")
      .KindId(32)
      .Doc("Reports a click to a script function with its screen and local position.");
  // The fields link the button to its parts. The click event is code, so it is not listed and must
  // be connected at run time.
  ComponentRegistry::Register<CommonButton>("CommonButton")
      .Field("btn", &CommonButton::btn)
      .Field("clickerTrans", &CommonButton::clickerTrans)
      .Field("mLabel", &CommonButton::mLabel)
      .Doc("Gives a button a pressed look (a child snaps to its anchors while pressed) and a click event.",
           {{"btn", "The button."},
            {"clickerTrans", "The rectangle that moves while pressed."},
            {"mLabel", "The button's label, or null."}});
  // The address itself is a build setting in UiSettings.h rather than a field, so a template can
  // choose the button but not where it leads.
  ComponentRegistry::Register<CSFunctionIconCtrl>("CSFunctionIconCtrl")
      .Field("R_Support_Button", &CSFunctionIconCtrl::R_Support_Button)
      .Doc("Wires a screen's support button to open the product's support address.",
           {{"R_Support_Button", "The support button."}});
  // The only call to RegisterEffects, so a kind added there needs no further wiring.
  RegisterEffects();
}

}  // namespace

// Passes on the address of Register and registers no kind itself; the kinds become known when the
// registry calls that function. Register has internal linkage, so other source files reach it
// through here.
void RegisterWidgetComponents() { engine::ComponentRegistry::AddRegistrar(&Register); }

}  // namespace brix
