// The engine's types as scripts see them, under the global Engine.
#include "luabind/EngineExports.h"

#include "engine/App.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "engine/animation/AnimationPlayer.h"
#include "engine/assets/Font.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/input/PointerEvent.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"
#include "luabind/ExportClass.h"

namespace luab {
namespace {

using namespace engine;

// Supplies a table from script names to functions that bind the matching engine type, so storing
// an entry binds nothing until the function is called. Functions whose class derives from Asset or
// Graphic run the shared base registration first, and those helpers ask `Registered` so that a
// second call in the same state does nothing. The bases Object, Behaviour and Transform are
// expected to be in the state already. Object templates and language ids have registration
// functions of their own outside the table, each with its own check for an earlier run.
template <class T>
bool Registered(State& s) {
  // FindClass remembers hits but not misses, so asking before a class is registered does not hide
  // it afterwards. A hit counts only for the state with the same serial, so several states do not
  // mix.
  return detail::FindClass<T>(s.L()) != nullptr;
}

// The value and object types every environment has already.
void BuiltIn(State&) {}

// Asset has no entry in the export table. It enters a state through the functions that need it,
// which call this before they name it as a base or hand out assets.
void RegisterAsset(State& s) {
  // A state that exports both Font and SoundClip comes here twice; the second call must leave the
  // existing class alone.
  if (Registered<Asset>(s)) return;
  ExportClass<Asset>(s, "Engine.Asset", "Base of loaded assets.")
      .Base<Object>()
      .Property("name", &Asset::name, "The asset's name.");
}

// Puts the two shared bases of Image, TextLabel and RawImage into the state. Graphic goes first
// because MaskableGraphic names it as its base.
void RegisterGraphic(State& s) {
  // One test covers both classes because they are registered together and MaskableGraphic comes
  // last. A Graphic registered alone elsewhere would not be noticed here.
  if (Registered<MaskableGraphic>(s)) return;
  ExportClass<Graphic>(s, "Engine.Graphic", "Base of drawable UI elements.")
      .Base<Behaviour>()
      .Property("color", &Graphic::color, "The tint colour.")
      .Property("raycastTarget", &Graphic::raycastTarget, "Whether it receives pointers.")
      .Property("rectTransform", &Graphic::rectTransform, "Its layout rectangle.");
  ExportClass<MaskableGraphic>(s, "Engine.MaskableGraphic", "A graphic that masks can clip.").Base<Graphic>();
}

// The getters are wrapped so that a script can leave out the fallback: an empty optional becomes 0
// or an empty string. With nothing stored under "lives", GetInt("lives") gives 0 and
// GetInt("lives", 3) gives 3. The setters need no such step and are bound directly.
void RegisterPrefs(State& s) {
  ExportClass<Prefs>(s, "Engine.Prefs", "The preference store: ints, floats and strings by key.")
      .Static(
          "GetInt",
          +[](const std::string& k, std::optional<int> d) { return Prefs::GetInt(k, d.value_or(0)); },
          "The int under a key, or the fallback (0): GetInt(key[, fallback]).")
      .Static(
          "GetFloat",
          +[](const std::string& k, std::optional<float> d) { return Prefs::GetFloat(k, d.value_or(0.f)); },
          "The float under a key, or the fallback (0): GetFloat(key[, fallback]).")
      .Static(
          "GetString",
          +[](const std::string& k, std::optional<std::string> d) {
            // value_or makes a temporary string that lasts until the end of this statement, long
            // enough for the call.
            return Prefs::GetString(k, d.value_or(""));
          },
          "The string under a key, or the fallback (\"\"): GetString(key[, fallback]).")
      .Static("SetInt", &Prefs::SetInt, "Stores an int: SetInt(key, value).")
      .Static("SetFloat", &Prefs::SetFloat, "Stores a float: SetFloat(key, value).")
      .Static("SetString", &Prefs::SetString, "Stores a string: SetString(key, value).")
      .Static("HasKey", &Prefs::HasKey, "Whether the key is stored: HasKey(key).")
      .Static("DeleteKey", &Prefs::DeleteKey, "Removes a key: DeleteKey(key).")
      .Static("Save", &Prefs::Save, "Writes the store to disk now.");
}

// Each getter runs when the property is read, so a script that keeps `deltaTime` in a variable
// across frames holds an old value. `time()` is the engine's function, not the C library's, which
// takes an argument. It returns a reference, which is what lets the `timeScale` setter change the
// engine's own record; the other properties have no setter.
void RegisterTime(State& s) {
  ExportClass<Time>(s, "Engine.Time", "Time as the frame loop sees it.")
      .StaticProperty(
          "deltaTime", +[] { return time().deltaTime; }, "Game seconds of this frame.")
      .StaticProperty(
          "time", +[] { return time().time; }, "Game seconds since start.")
      .StaticProperty(
          "unscaledDeltaTime", +[] { return time().unscaledDeltaTime; }, "Real seconds of this frame.")
      .StaticProperty(
          "unscaledTime", +[] { return time().unscaledTime; }, "Real seconds since start.")
      .StaticProperty(
          "realtimeSinceStartup", +[] { return time().realtimeSinceStartup; }, "Real seconds since start.")
      .StaticProperty(
          "frameCount", +[] { return time().frameCount; }, "Frames since start.")
      .StaticProperty(
          "timeScale", +[] { return time().timeScale; }, +[](float v) { time().timeScale = v; },
          "The game time's speed.");
}

// Resources has no base of its own, but Asset is registered so that the base of what gets loaded
// is known. Derived kinds such as TextAsset or SoundClip are not added here; their members come
// with their own entries.
void RegisterResources(State& s) {
  RegisterAsset(s);
  ExportClass<Resources>(s, "Engine.Resources", "Built-in resources of the package, by name without ending.")
      .Static(
          "Load", +[](const std::string& name) { return Resources::Load(name); },
          "The resource, or nil: Load(name).");
}

// Reading `text` builds a new string from the asset's text on each access, so a loop over a long
// text does better to read it once into a local.
void RegisterTextAsset(State& s) {
  RegisterAsset(s);
  ExportClass<TextAsset>(s, "Engine.TextAsset", "A text (or byte) asset.")
      .Base<Asset>()
      .Property(
          "text", +[](const TextAsset& a) { return std::string(a.text()); }, "The text.");
}

// These are free functions at dotted paths, not members of a class, so no ClassInfo exists for Log
// and `Registered` cannot tell whether this has run. Each takes one finished string; a script
// joins its parts beforehand.
void RegisterLog(State& s) {
  Function(
      s, "Engine.Log.Info", +[](const std::string& m) { Log::Info(m); },
      "Logs at information level: Info(message).");
  Function(
      s, "Engine.Log.Warning", +[](const std::string& m) { Log::Warning(m); },
      "Logs a warning: Warning(message).");
  Function(
      s, "Engine.Log.Error", +[](const std::string& m) { Log::Error(m); }, "Logs an error: Error(message).");
}

// Placement is written through the setter functions, not into fields, so each write runs
// LayoutRect's own code. `rect` has no setter: a script changes it through the anchors, offsets or
// size.
void RegisterLayoutRect(State& s) {
  ExportClass<LayoutRect>(s, "Engine.LayoutRect", "The placement of a UI object in its parent's rectangle.")
      .Base<Transform>()
      .Property("anchorMin", &LayoutRect::anchorMin, &LayoutRect::SetAnchorMin, "Lower-left anchor.")
      .Property("anchorMax", &LayoutRect::anchorMax, &LayoutRect::SetAnchorMax, "Upper-right anchor.")
      .Property("pivot", &LayoutRect::pivot, &LayoutRect::SetPivot, "The pivot.")
      .Property("anchoredPosition", &LayoutRect::anchoredPosition, &LayoutRect::SetAnchoredPosition,
                "Position from the anchors.")
      .Property("anchoredPosition3D", &LayoutRect::anchoredPosition3D, &LayoutRect::SetAnchoredPosition3D,
                "Position from the anchors, with z.")
      .Property("sizeDelta", &LayoutRect::sizeDelta, &LayoutRect::SetSizeDelta,
                "Size beyond the anchors' stretch.")
      .Property("offsetMin", &LayoutRect::offsetMin, &LayoutRect::SetOffsetMin,
                "Lower-left corner from the anchors.")
      .Property("offsetMax", &LayoutRect::offsetMax, &LayoutRect::SetOffsetMax,
                "Upper-right corner from the anchors.")
      .Property("rect", &LayoutRect::rect, "The rectangle in its own space.")
      .Method(
          "SetSizeWithCurrentAnchors",
          +[](LayoutRect& r, int axis, float size) {
            // The axis arrives as a plain number because no enum is registered for RectAxis here.
            // SetSizeWithCurrentAnchors(0, 200) makes the rectangle 200 wide; axis 1 would set the
            // height.
            r.SetSizeWithCurrentAnchors(static_cast<RectAxis>(axis), size);
          },
          "Sets the size along an axis (0 horizontal, 1 vertical): SetSizeWithCurrentAnchors(axis, size).");
}

// Needs both families of bases: Graphic for Image itself, and Asset for the Sprite that its
// `sprite` property holds.
void RegisterImage(State& s) {
  RegisterGraphic(s);
  RegisterAsset(s);
  // Sprite has no table entry and is also registered by RegisterSpriteRenderer, so whichever of
  // the two runs first adds it. It brings no members of its own, only what it has from Asset.
  if (!Registered<Sprite>(s))
    ExportClass<Sprite>(s, "Engine.Sprite", "A picture: a texture part.").Base<Asset>();
  // Colour, pointer handling and the layout rectangle are bound on Graphic, two levels up, so they
  // are not repeated here.
  ExportClass<Image>(s, "Engine.Image", "A sprite drawn into the rectangle.")
      .Base<MaskableGraphic>()
      .Property("sprite", &Image::sprite, "The sprite, or nil.")
      .Property("fillAmount", &Image::fillAmount, "The part drawn when filled, 0 to 1.")
      .Property("preserveAspect", &Image::preserveAspect, "Keep the sprite's aspect.");
}

// Only what concerns text is bound here; `color`, `raycastTarget` and `rectTransform` reach a
// label through MaskableGraphic and Graphic.
void RegisterTextLabel(State& s) {
  RegisterGraphic(s);
  ExportClass<TextLabel>(s, "Engine.TextLabel", "A plain text label.")
      .Base<MaskableGraphic>()
      .Property("text", &TextLabel::text, "The text (UTF-8).")
      .Property("fontSize", &TextLabel::fontSize, "The font size.")
      .Property("richText", &TextLabel::richText, "Whether markup is honoured.")
      .Property("font", &TextLabel::font, "The font, or nil.");
}

// RegisterGraphic is enough, since the one property bound here is a rectangle and not an asset.
void RegisterRawImage(State& s) {
  RegisterGraphic(s);
  ExportClass<RawImage>(s, "Engine.RawImage", "A texture drawn into the rectangle.")
      .Base<MaskableGraphic>()
      .Property("uvRect", &RawImage::uvRect, "The part of the texture drawn.");
}

// Scripts do not see the `onClick` event itself, only these functions that forward to it. AddClick
// returns the id that RemoveClick needs, so a script that wants to remove one handler later has to
// keep it. RemoveAllClicks works on the event as a whole, not just on the handlers one script
// added.
void RegisterButton(State& s) {
  ExportClass<Button>(s, "Engine.Button", "A control that raises its click event when clicked.")
      .Base<Behaviour>()
      .Method(
          "AddClick",
          +[](Button& b, std::function<void()> fn) { return b.onClick.AddListener(std::move(fn)); },
          "Adds a click handler; returns its id: AddClick(handler).")
      .Method(
          "RemoveClick", +[](Button& b, int id) { b.onClick.RemoveListener(id); },
          "Removes a click handler: RemoveClick(id).")
      .Method(
          "RemoveAllClicks", +[](Button& b) { b.onClick.RemoveAllListeners(); },
          "Removes every click handler.")
      .Method("Press", &Button::Press, "Does what a click does.");
}

// `controller` is an asset path, while `runtimeController` is the object that supplies clip
// lengths. With a clip of 2 seconds and a `stateTime` of 3, `normalizedTime` is 1.5: one pass done
// and half of the next. Float, int and bool parameters have a setter and a getter each; triggers
// can be set and cleared but not read.
void RegisterAnimationPlayer(State& s) {
  ExportClass<AnimationPlayer>(s, "Engine.AnimationPlayer", "Plays the states of an animation controller.")
      .Base<Behaviour>()
      .Property("speed", &AnimationPlayer::speed, "Playback speed.")
      .Property("currentState", &AnimationPlayer::currentState, "The state playing.")
      .Property("controller", &AnimationPlayer::controller, "The controller's asset path.")
      .Property("runtimeController", &AnimationPlayer::runtimeController,
                "The controller's states and clips, or nil; they give each state its length.")
      .Property("stateTime", &AnimationPlayer::stateTime,
                "Seconds the current state has played (times speed).")
      .Property("currentStateLength", &AnimationPlayer::currentStateLength,
                "The current state's clip length, 0 when the controller does not know it.")
      .Property("normalizedTime", &AnimationPlayer::normalizedTime,
                "The state's time in clip lengths (1: one pass done); 0 without a length.")
      .Method("Play", &AnimationPlayer::Play, "Plays a state from its start: Play(state).")
      .Method("SetFloat", &AnimationPlayer::SetFloat, "Sets a float parameter: SetFloat(name, value).")
      .Method("GetFloat", &AnimationPlayer::GetFloat, "A float parameter: GetFloat(name).")
      .Method("SetInteger", &AnimationPlayer::SetInteger, "Sets an int parameter: SetInteger(name, value).")
      .Method("GetInteger", &AnimationPlayer::GetInteger, "An int parameter: GetInteger(name).")
      .Method("SetBool", &AnimationPlayer::SetBool, "Sets a bool parameter: SetBool(name, value).")
      .Method("GetBool", &AnimationPlayer::GetBool, "A bool parameter: GetBool(name).")
      .Method("SetTrigger", &AnimationPlayer::SetTrigger, "Sets a trigger: SetTrigger(name).")
      .Method("ResetTrigger", &AnimationPlayer::ResetTrigger, "Clears a trigger: ResetTrigger(name).");
}

// -1 stands for no wish because 0 is a meaningful size: a `minWidth` of 0 is a stated minimum. To
// withdraw a wish, a script writes -1 back.
void RegisterLayoutElement(State& s) {
  ExportClass<LayoutElement>(s, "Engine.LayoutElement", "Size wishes of a UI object for layout groups.")
      .Base<Behaviour>()
      .Property("ignoreLayout", &LayoutElement::ignoreLayout, "Left out of layout.")
      .Property("minWidth", &LayoutElement::minWidth, "Minimum width (-1: none).")
      .Property("minHeight", &LayoutElement::minHeight, "Minimum height (-1: none).")
      .Property("preferredWidth", &LayoutElement::preferredWidth, "Preferred width (-1: none).")
      .Property("preferredHeight", &LayoutElement::preferredHeight, "Preferred height (-1: none).")
      .Property("flexibleWidth", &LayoutElement::flexibleWidth, "Share of spare width (-1: none).")
      .Property("flexibleHeight", &LayoutElement::flexibleHeight, "Share of spare height (-1: none).");
}

// Asset is registered first because the chain names it as the base; a sound's `name` comes from
// there.
void RegisterSoundClip(State& s) {
  RegisterAsset(s);
  ExportClass<SoundClip>(s, "Engine.SoundClip", "A sound.")
      .Base<Asset>()
      .Property("length", &SoundClip::length, "Length in seconds.");
}

// File is a group of free functions like Log, with no class behind it and no open handle for a
// script to keep: each call takes the path afresh.
void RegisterFile(State& s) {
  Function(
      s, "Engine.File.Exists", +[](const std::string& p) { return FileExists(p); },
      "Whether the file exists: Exists(path).");
  // A C++ exception thrown while reading is caught by the trampoline and raised again as a Lua
  // error, so a script that expects a missing file can use pcall or ask Exists first.
  Function(
      s, "Engine.File.ReadAllText", +[](const std::string& p) { return ReadFileText(p); },
      "The whole text of a file; an error when it cannot be read: ReadAllText(path).");
  // The text given becomes the whole content. To append, a script reads the file, joins the new
  // part on and writes the result back.
  Function(
      s, "Engine.File.WriteAllText",
      +[](const std::string& p, const std::string& t) { WriteFileAtomic(p, t); },
      "Replaces the file's content with the text: WriteAllText(path, text).");
}

// A world sprite is a Behaviour and not a Graphic, so RegisterGraphic is not called and `color`
// has to be bound here separately.
void RegisterSpriteRenderer(State& s) {
  RegisterAsset(s);
  // The counterpart of the check in RegisterImage: without it, a state exporting both Image and
  // SpriteRenderer would register Sprite twice. Keep path, text and base alike in both places,
  // since the first to run decides what scripts see.
  if (!Registered<Sprite>(s))
    ExportClass<Sprite>(s, "Engine.Sprite", "A picture: a texture part.").Base<Asset>();
  ExportClass<SpriteRenderer>(s, "Engine.SpriteRenderer", "A sprite drawn in the world.")
      .Base<Behaviour>()
      .Property("sprite", &SpriteRenderer::sprite, "The sprite, or nil.")
      .Property("color", &SpriteRenderer::color, "The tint colour.")
      .Property("flipX", &SpriteRenderer::flipX, "Mirrored left to right.")
      .Property("flipY", &SpriteRenderer::flipY, "Mirrored top to bottom.")
      .Property("sortingOrder", &SpriteRenderer::sortingOrder, "Drawing order.");
}

// Has no engine base and can be constructed from Lua, so a script can fill in a record and pass it
// to its own handlers. `delta` covers only the last step; the whole drag is `position` minus
// `pressPosition`. A press at (100, 100) now at (130, 100) has moved 30 pixels right, whatever
// `delta` says.
void RegisterPointerEvent(State& s) {
  ExportClass<PointerEvent>(s, "Engine.PointerEvent", "A pointer press, move or click.")
      .Constructor<>("An empty record, for scripts that call pointer entry points themselves.")
      .Property("pointerId", &PointerEvent::pointerId, "The pointer.")
      .Property("position", &PointerEvent::position, "Screen position in pixels.")
      .Property("delta", &PointerEvent::delta, "Movement since the previous event.")
      .Property("pressPosition", &PointerEvent::pressPosition, "Where the press began.")
      .Property("clickCount", &PointerEvent::clickCount, "Clicks in a row.")
      .Property("dragging", &PointerEvent::dragging, "Whether it drags.")
      .Property("pointerPress", &PointerEvent::pointerPress, "The object that received the press.")
      .Property("hitObject", &PointerEvent::hitObject, "The front-most object under the pointer.");
}

// `main` is read on the class, as Engine.Camera.main, and asks the engine on each read, so test it
// for nil before use. `orthographicSize` is half the height: 5 shows 10 world units, which on a
// view 1080 pixels high is 108 pixels per unit.
void RegisterCamera(State& s) {
  ExportClass<Camera>(s, "Engine.Camera", "A camera.")
      .Base<Behaviour>()
      .StaticProperty(
          "main", +[] { return Camera::Main(); }, "The main camera, or nil.")
      .Property("orthographic", &Camera::orthographic, "Orthographic projection.")
      .Property("orthographicSize", &Camera::orthographicSize, "Half the view height in world units.")
      .Property("backgroundColor", &Camera::backgroundColor, "The clear colour.")
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint,
              "A world point in screen pixels: WorldToScreenPoint(position).");
}

// Mask derives from Behaviour and is not a graphic itself, so it needs no RegisterGraphic and has
// no `color` of its own.
void RegisterMask(State& s) {
  ExportClass<Mask>(s, "Engine.Mask", "Clips its children to its graphic.")
      .Base<Behaviour>()
      .Property("showMaskGraphic", &Mask::showMaskGraphic, "Whether the mask's own graphic is drawn.");
}

// The ratio is width over height: at 1.5 a rectangle 300 wide is 200 high. Values below 1 give
// upright shapes.
void RegisterAspectRatioFitter(State& s) {
  ExportClass<AspectRatioFitter>(s, "Engine.AspectRatioFitter", "Keeps a rectangle's aspect ratio.")
      .Base<Behaviour>()
      .Property("aspectRatio", &AspectRatioFitter::aspectRatio, "Width / height.");
}

// A font has two names for scripts: `name`, inherited from Asset, and its own `fontName`.
void RegisterFont(State& s) {
  RegisterAsset(s);
  ExportClass<Font>(s, "Engine.Font", "A font.")
      .Base<Asset>()
      .Property("fontName", &Font::fontName, "Its name.");
}

}  // namespace

// Sits outside the unnamed namespace so that other files can call it; AddEngineExports does not
// list it.
void RegisterObjectTemplate(State& s) {
  // Callers need not know whether another has been here before. Returning ahead of RegisterAsset
  // is fine, because a registered ObjectTemplate means that its base was registered too.
  if (Registered<ObjectTemplate>(s)) return;
  RegisterAsset(s);
  // `storedRootSize` can be read without making a copy, for instance to plan a layout. In
  // Instantiate, a nil parent arrives as a null pointer, which makes the copy a root of the active
  // scene.
  ExportClass<ObjectTemplate>(s, "Engine.ObjectTemplate",
                              "An object tree stored as data, copied by Instantiate.")
      .Base<Asset>()
      .Property("storedRootSize", &ObjectTemplate::StoredRootSize,
                "The size stored in the root's layout rectangle.")
      .Method(
          "Instantiate", +[](const ObjectTemplate& t, SceneObject* parent) { return t.Instantiate(parent); },
          "Instantiate(parent): a new copy under parent (nil: a root of the active scene).");
}

// Builds the enum's rows from the engine's own language table, so names are not repeated here.
void RegisterLanguageId(State& s) {
  // Enums are kept in a map of their own, apart from classes, so `Registered` would not find this
  // one.
  if (detail::Data(s.L()).enums.count(detail::KeyOf<LanguageId>())) return;
  std::vector<EnumEntry> rows;
  // Ids run without gaps from 0 to kLanguageIdCount - 1. The range in the description below is
  // written by hand and matches a count of 44, so it has to change along with the constant.
  for (int id = 0; id < kLanguageIdCount; ++id) rows.push_back({id, LanguageName(id)});
  Enum<LanguageId>(s, "Engine.LanguageId", rows, "Language ids, 0 to 43.");
}

// Only stores function addresses; no Lua state is involved yet. Asset, Graphic, MaskableGraphic
// and Sprite are left out on purpose of the lists below, as they come along with the types that
// need them.
void AddEngineExports(Registrars& out) {
  // These names get an entry that does nothing, so that looking one up succeeds like any other.
  // The curve, clip and controller classes among them are bound by RegisterAnimationTypes.
  for (const char* name :
       {"Engine.Object", "Engine.Vector2", "Engine.Vector3", "Engine.Vector4", "Engine.Quaternion",
        "Engine.Color", "Engine.ByteColor", "Engine.CurveKey", "Engine.AnimationCurve",
        "Engine.AnimationClip", "Engine.AnimationController", "Engine.Math", "Engine.ScriptBehaviour",
        "Engine.SceneObject", "Engine.Component", "Engine.Behaviour", "Engine.Transform"})
    out[name] = &BuiltIn;
  // Each key repeats the path its function registers under, so renaming a type means changing
  // both. For Log and File the key is the common prefix of the function paths.
  out["Engine.Prefs"] = &RegisterPrefs;
  out["Engine.Time"] = &RegisterTime;
  out["Engine.Resources"] = &RegisterResources;
  out["Engine.TextAsset"] = &RegisterTextAsset;
  out["Engine.Log"] = &RegisterLog;
  out["Engine.LayoutRect"] = &RegisterLayoutRect;
  out["Engine.Image"] = &RegisterImage;
  out["Engine.TextLabel"] = &RegisterTextLabel;
  out["Engine.RawImage"] = &RegisterRawImage;
  out["Engine.Button"] = &RegisterButton;
  out["Engine.AnimationPlayer"] = &RegisterAnimationPlayer;
  out["Engine.LayoutElement"] = &RegisterLayoutElement;
  out["Engine.SoundClip"] = &RegisterSoundClip;
  out["Engine.File"] = &RegisterFile;
  out["Engine.SpriteRenderer"] = &RegisterSpriteRenderer;
  out["Engine.PointerEvent"] = &RegisterPointerEvent;
  out["Engine.Camera"] = &RegisterCamera;
  out["Engine.Mask"] = &RegisterMask;
  out["Engine.AspectRatioFitter"] = &RegisterAspectRatioFitter;
  out["Engine.Font"] = &RegisterFont;
}

}  // namespace luab
