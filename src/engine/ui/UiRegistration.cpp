/*
 * Registers the UI component kinds with the component registry, giving them a name, fields that
 * can be read and written by name, enum names and descriptions. Control starts at Reg or Register,
 * which yields a builder, passes through a helper for fields shared by several kinds where there
 * is one, and ends with the kind's own fields and Doc text. Small templates first turn inherited
 * members into members of the registered kind, which the builder's typed calls need. Nothing is
 * returned; the outcome lives in the registry. Field names are strings, so whatever looks a field
 * up depends on the exact spelling used here.
 */
#include "engine/ui/UiRegistration.h"

#include "engine/BehaviourRegistration.h"
#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/HorizontalLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MaskableGraphic.h"
#include "engine/ui/PointerHitTester.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInputField.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/VerticalLayout.h"

namespace engine {

namespace {

// These tables pair an enum's number with its name. The numbers have to agree with the enum's own
// values, so reordering or inserting an enumerator means editing its table too. Being constants at
// namespace scope, the tables last as long as the program, and a pointer kept to one stays valid.
constexpr EnumName kRenderModes[] = {{0, "ScreenSpaceOverlay"}, {1, "ScreenSpaceCamera"}, {2, "WorldSpace"}};
constexpr EnumName kScaleModes[] = {{0, "ConstantPixelSize"}, {1, "ScaleWithScreenSize"}};
// The first name is also the name of a separate float field of CanvasScaler; the mode chooses the
// rule, the field gives the blend.
constexpr EnumName kMatchModes[] = {{0, "MatchWidthOrHeight"}, {1, "Expand"}, {2, "Shrink"}};
constexpr EnumName kImageTypes[] = {{0, "Simple"}, {1, "Sliced"}, {2, "Tiled"}, {3, "Filled"}};
// Shared by Slider and Scrollbar. 0 and 1 run sideways, 2 and 3 up and down.
constexpr EnumName kDirections[] = {
    {0, "LeftToRight"}, {1, "RightToLeft"}, {2, "BottomToTop"}, {3, "TopToBottom"}};
constexpr EnumName kMovements[] = {{0, "Unrestricted"}, {1, "Elastic"}, {2, "Clamped"}};
// The numbers go row by row: adding 1 moves to the right, adding 2 moves to the lower row, so 3 =
// 1 + 2 is LowerRight.
constexpr EnumName kCorners[] = {{0, "UpperLeft"}, {1, "UpperRight"}, {2, "LowerLeft"}, {3, "LowerRight"}};
constexpr EnumName kAxes[] = {{0, "Horizontal"}, {1, "Vertical"}};
constexpr EnumName kConstraints[] = {{0, "Flexible"}, {1, "FixedColumnCount"}, {2, "FixedRowCount"}};
// Used for the width and the height of ContentSizeFitter alike, which are set independently of one
// another.
constexpr EnumName kFitModes[] = {{0, "Unconstrained"}, {1, "MinSize"}, {2, "PreferredSize"}};
constexpr EnumName kAspectModes[] = {{0, "None"},
                                     {1, "WidthControlsHeight"},
                                     {2, "HeightControlsWidth"},
                                     {3, "FitInParent"},
                                     {4, "EnvelopeParent"}};

// Members declared on a base class, seen as members of the registered kind.
template <class C, class T, class B>
T C::*M(T B::*m) {
  // A pointer to a base member converts implicitly to a pointer to a member of the derived class,
  // but template argument deduction does not do that by itself. If color is declared on Graphic,
  // &Image::color has a type that names Graphic, and a builder for Image could not match it. The
  // caller names C, while T and B are deduced. A member declared on C itself passes through
  // unchanged, and a C not derived from B fails to compile.
  return m;
}
// The same conversion for a getter. It accepts const functions without parameters and keeps the
// return type R as it is, so a getter returning a reference still returns one.
template <class C, class R, class B>
auto G(R (B::*g)() const) -> R (C::*)() const {
  return g;
}
// The counterpart for setters: one parameter, no result. V is deduced with its reference and
// const, so a setter taking a const reference keeps that signature. A setter that returns
// something does not match.
template <class C, class V, class B>
auto S(void (B::*s)(V)) -> void (C::*)(V) {
  return s;
}

// Short form used for the kinds below other than LayoutRect, which goes to
// ComponentRegistry::Register directly. C cannot be deduced from the name, so the caller has to
// spell it out.
template <class C>
ComponentBuilder<C> Reg(std::string name) {
  return RegisterBehaviour<C>(std::move(name));
}

// Adds the fields that Image, RawImage, TextLabel and RichTextLabel have in common. The builder
// comes in by non-const reference, so a temporary cannot be passed: callers keep the result of Reg
// in a local variable first. The texts for these fields are given here, so the callers' Doc lists
// leave them out; a field added here needs its text here as well.
template <class C>
void GraphicFields(ComponentBuilder<C>& b) {
  b.Field("color", M<C>(&C::color))
      .Field("material", M<C>(&C::material))
      .Field("raycastTarget", M<C>(&C::raycastTarget))
      .FieldDocs({{"color", "The tint, multiplied into what it draws."},
                  {"material", "A material drawing it differently (a grey-scale one, say), or null."},
                  {"raycastTarget", "Whether pointers hit it (and stop at it)."}});
}

// The common part of Button, Toggle, Slider, Scrollbar and TextInputField. CanvasGroup has an
// interactable field as well, but registers it separately with a text about the whole subtree.
template <class C>
void SelectableFields(ComponentBuilder<C>& b) {
  b.Field("interactable", M<C>(&C::interactable))
      .Field("targetGraphic", M<C>(&C::targetGraphic))
      .FieldDocs({{"interactable", "Whether it reacts to pointers; false also greys it."},
                  {"targetGraphic", "The graphic tinted by its state (normal, pressed, disabled)."}});
}

// Adds padding and child alignment for the grid and, through LinearFields, for the two linear
// layouts. The four sides lie inside the padding member, and a pointer to a member of C cannot
// reach into a nested one, so each side becomes a flat float field with a pair of lambdas. Writing
// paddingLeft changes that side and leaves the other three as they were.
template <class C>
void LayoutGroupFields(ComponentBuilder<C>& b) {
  // The type of b depends on C, so the word template is required; without it the compiler would
  // read the < after Field as a comparison. The float is given explicitly because it cannot be
  // deduced from lambdas.
  b.template Field<float>(
       "paddingLeft", [](const C& c) { return c.padding.left; }, [](C& c, float v) { c.padding.left = v; })
      .template Field<float>(
          "paddingRight", [](const C& c) { return c.padding.right; },
          [](C& c, float v) { c.padding.right = v; })
      .template Field<float>(
          "paddingTop", [](const C& c) { return c.padding.top; }, [](C& c, float v) { c.padding.top = v; })
      .template Field<float>(
          "paddingBottom", [](const C& c) { return c.padding.bottom; },
          [](C& c, float v) { c.padding.bottom = v; })
      .Enum("childAlignment", M<C>(&C::childAlignment), kAlignmentNames)
      .FieldDocs({{"paddingLeft", "Space inside the left edge."},
                  {"paddingRight", "Space inside the right edge."},
                  {"paddingTop", "Space inside the top edge."},
                  {"paddingBottom", "Space inside the bottom edge."},
                  {"childAlignment", "Where the children sit when they do not fill the rectangle."}});
}

// The whole field set of HorizontalLayout and VerticalLayout, which differ in this registration by
// name, id and summary alone. A field added here therefore appears on both.
template <class C>
void LinearFields(ComponentBuilder<C>& b) {
  // GridLayout calls this helper directly instead of LinearFields, because it has a spacing of its
  // own, between columns and rows, and registers none of the child size fields.
  LayoutGroupFields(b);
  b.Field("spacing", M<C>(&C::spacing))
      .Field("childControlWidth", M<C>(&C::childControlWidth))
      .Field("childControlHeight", M<C>(&C::childControlHeight))
      .Field("childForceExpandWidth", M<C>(&C::childForceExpandWidth))
      .Field("childForceExpandHeight", M<C>(&C::childForceExpandHeight))
      .Field("reverseArrangement", M<C>(&C::reverseArrangement))
      .FieldDocs({{"spacing", "The gap between children."},
                  {"childControlWidth", "The group sets the children's widths (from their layout elements)."},
                  {"childControlHeight", "The group sets the children's heights."},
                  {"childForceExpandWidth", "Children share the spare width."},
                  {"childForceExpandHeight", "Children share the spare height."},
                  {"reverseArrangement", "Lays the children out from the last to the first."}});
}

}  // namespace

// Registers the kinds one after another. A field given as a lone member pointer is read and
// written in place; one given with a setter sends writes through it, so the component can react to
// them. The numbers passed to KindId and DeclareBase differ from one another throughout this
// function, and a new kind has to keep it that way. Kinds that use a helper sit in their own
// block, so the name b can be used again for the next.
void RegisterUiComponents() {
  // The scale accessors go through G and S so that their types name LayoutRect even when a base
  // class declares them. anchoredPosition is bound to the 3D accessors, so the field carries a
  // depth besides x and y. rotation exposes a quaternion as a single angle: writing 90 replaces
  // the whole local rotation with 90 degrees about z, so a tilt about x or y is lost by the write.
  ComponentRegistry::Register<LayoutRect>("LayoutRect")
      .KindId(1)
      .ObjectKey("rect")
      .Field("anchorMin", &LayoutRect::anchorMin, &LayoutRect::SetAnchorMin)
      .Field("anchorMax", &LayoutRect::anchorMax, &LayoutRect::SetAnchorMax)
      .Field("pivot", &LayoutRect::pivot, &LayoutRect::SetPivot)
      .Field("sizeDelta", &LayoutRect::sizeDelta, &LayoutRect::SetSizeDelta)
      .Field("anchoredPosition", &LayoutRect::anchoredPosition3D, &LayoutRect::SetAnchoredPosition3D)
      .Field("localScale", G<LayoutRect>(&LayoutRect::localScale), S<LayoutRect>(&LayoutRect::SetLocalScale))
      .Field<float>(
          std::string("rotation"), [](const LayoutRect& r) { return r.localRotation().ZDegrees(); },
          [](LayoutRect& r, float z) { r.SetLocalRotation(Quaternion::Euler(0, 0, z)); })
      .Doc("The placement of a UI object in its parent's rectangle: anchors, pivot, size and offset.",
           {{"localScale", "Scale of the object and its children."},
            {"rotation", "Rotation about the screen's axis, in degrees."}});

  // These fields are plain members without setters, so a write by name stores the value and calls
  // nothing on the canvas.
  Reg<Canvas>("Canvas")
      .KindId(0)
      .Enum("renderMode", &Canvas::renderMode, kRenderModes)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Doc("The root of a UI drawing tree: its objects are drawn in sibling order, in screen or world space.",
           {{"renderMode", "Over the screen, in front of a camera, or placed in the world."},
            {"worldCamera", "The camera of the camera and world modes."},
            {"planeDistance", "How far in front of the camera the camera mode draws."},
            {"sortingOrder", "Canvases with a higher order are drawn on top."}});
  Reg<CanvasScaler>("CanvasScaler")
      .KindId(5)
      .Enum("uiScaleMode", &CanvasScaler::uiScaleMode, kScaleModes)
      .Field("scaleFactor", &CanvasScaler::scaleFactor)
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Enum("screenMatchMode", &CanvasScaler::screenMatchMode, kMatchModes)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .Doc("Scales a canvas to the screen: by a constant factor or from a reference resolution.",
           {{"uiScaleMode", "A constant factor, or scaling with the screen's size."},
            {"scaleFactor", "The factor of the constant mode."},
            {"referenceResolution", "The screen size the layout was made for."},
            {"screenMatchMode", "How width and height of the screen weigh in against the reference."},
            {"matchWidthOrHeight", "0 follows the width, 1 the height, between them a blend."}});
  Reg<CanvasGroup>("CanvasGroup")
      .KindId(20)
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksPointers", &CanvasGroup::blocksPointers)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups)
      .Doc("Opacity and interactivity of a whole subtree.",
           {{"alpha", "Opacity of everything below, 0 to 1."},
            {"interactable", "Whether the controls below react."},
            {"blocksPointers", "Whether the graphics below catch pointers."},
            {"ignoreParentGroups", "Leaves out the settings of groups further up."}});
  Reg<PointerHitTester>("PointerHitTester")
      .KindId(6)
      .Doc("Finds what a pointer hits on its canvas, so the canvas takes pointer events.");
  // The one kind here registered without a KindId.
  Reg<Mask>("Mask")
      .Field("showMaskGraphic", &Mask::showMaskGraphic)
      .Doc("Clips its children to its own graphic's rectangle.");

  {
    auto b = Reg<Image>("Image");
    b.KindId(11);
    GraphicFields(b);
    // The field imageType is bound to the member type, so searching the sources for one name does
    // not find the other. maskable goes through M as an inherited member and is registered for
    // Image alone among the graphics here.
    b.Field("sprite", &Image::sprite)
        .Enum("imageType", &Image::type, kImageTypes)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillCenter", &Image::fillCenter)
        .Field("fillAmount", &Image::fillAmount)
        .Field("maskable", M<Image>(&Image::maskable));
    b.Doc("A sprite drawn into the rectangle: simple, sliced, tiled or filled.",
          {{"imageType", "Simple (stretched), Sliced (nine parts), Tiled, or Filled (fillAmount)."},
           {"fillCenter", "Sliced and tiled: whether the middle is drawn."},
           {"maskable", "Whether masks above clip it."}});
  }
  {
    auto b = Reg<RawImage>("RawImage");
    b.KindId(12);
    GraphicFields(b);
    b.Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
    b.Doc("A texture drawn into the rectangle.", {{"texture", "The texture, or null."}});
  }
  {
    auto b = Reg<TextLabel>("TextLabel");
    b.KindId(7, "Text");
    GraphicFields(b);
    // Direct members again: setting the text by name stores the string and runs no code of the
    // label. The alignment names come from the table that the layout groups use for
    // childAlignment.
    b.Field("text", &TextLabel::text)
        .Field("font", &TextLabel::font)
        .Field("fontSize", &TextLabel::fontSize)
        .Enum("alignment", &TextLabel::alignment, kAlignmentNames)
        .Field("lineSpacing", &TextLabel::lineSpacing)
        .Field("richText", &TextLabel::richText);
    b.Doc("A plain text label in one font.", {{"alignment", "Where the text sits in the rectangle."},
                                              {"lineSpacing", "Line height as a factor of the font's."}});
  }
  {
    auto b = Reg<RichTextLabel>("RichTextLabel");
    b.KindId(8);
    GraphicFields(b);
    b.Field("text", &RichTextLabel::text)
        .Field("font", &RichTextLabel::font)
        .Field("fontSize", &RichTextLabel::fontSize)
        .Enum("alignment", &RichTextLabel::alignment, kAlignmentNames)
        .Field("wordWrapping", &RichTextLabel::wordWrapping);
    b.Doc("A text label of the text package: markup for colour, size and style, word wrapping.",
          {{"text", "The text with its markup (UTF-8)."},
           {"font", "The font, or null for the default."},
           {"fontSize", "The font size."},
           {"alignment", "Where the text sits in the rectangle."},
           {"wordWrapping", "Breaks lines at the rectangle's width."}});
  }

  {
    auto b = Reg<Button>("Button");
    b.KindId(10);
    SelectableFields(b);
    b.Doc("A control that raises its click event when clicked.");
  }
  {
    auto b = Reg<Toggle>("Toggle");
    b.KindId(15);
    SelectableFields(b);
    // Writing isOn by name takes the variant without notification, so applying stored values does
    // not raise onValueChanged; code that wants the event calls SetIsOn. group needs lambdas
    // because the class hands out and accepts a raw pointer while the field holds a Ref. The write
    // goes through SetGroup rather than to the private member, and an empty Ref arrives there as a
    // null pointer.
    b.Field("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify)
        .Field("graphic", &Toggle::graphic)
        .Field<Ref<ToggleGroup>>(
            "group", [](const Toggle& t) { return Ref<ToggleGroup>(t.group()); },
            [](Toggle& t, Ref<ToggleGroup> g) { t.SetGroup(g.get()); });
    b.Doc("An on/off control; in a toggle group, one of a set.",
          {{"isOn", "Whether it is on."},
           {"graphic", "The graphic shown while on."},
           {"group", "The toggle group it belongs to, or null."}});
  }
  Reg<ToggleGroup>("ToggleGroup")
      .KindId(16)
      .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
      .Doc("Keeps at most one of its toggles on.", {{"allowSwitchOff", "Whether all of them may be off."}});
  {
    auto b = Reg<Slider>("Slider");
    b.KindId(19);
    SelectableFields(b);
    // The two rectangles are stored directly, the other fields go through setters. value uses the
    // setter without notification, as isOn of Toggle does, so filling in a slider by name does not
    // look like a user's drag to its listeners.
    b.Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Enum("direction", &Slider::direction, &Slider::SetDirection, kDirections)
        .Field("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Field("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Field("value", &Slider::value, &Slider::SetValueWithoutNotify);
    b.Doc("A value picked by dragging a handle along a track.",
          {{"fillRect", "The rectangle stretched up to the value."},
           {"handleRect", "The handle's rectangle."},
           {"direction", "Which way the value grows."},
           {"minValue", "The value at the start."},
           {"maxValue", "The value at the end."},
           {"wholeNumbers", "Only whole values."},
           {"value", "The value."}});
  }
  {
    auto b = Reg<Scrollbar>("Scrollbar");
    b.KindId(14);
    SelectableFields(b);
    // Unlike the slider's, this direction has no setter and is written in place, while value, size
    // and the step count go through theirs.
    b.Field("handleRect", &Scrollbar::handleRect)
        .Enum("direction", &Scrollbar::direction, kDirections)
        .Field("value", &Scrollbar::value, &Scrollbar::SetValueWithoutNotify)
        .Field("size", &Scrollbar::size, &Scrollbar::SetSize)
        .Field("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps);
    b.Doc("A bar whose handle shows and sets a scroll position.",
          {{"handleRect", "The handle's rectangle."},
           {"direction", "Which way the value grows."},
           {"value", "The position, 0 to 1."},
           {"size", "The handle's share of the bar, 0 to 1."},
           {"numberOfSteps", "Positions it snaps to; 0 for none."}});
  }
  {
    auto b = Reg<TextInputField>("TextInputField");
    b.KindId(9);
    SelectableFields(b);
    // text is private in the class, so the field reads it through text() and writes it through
    // SetTextWithoutNotify. That ends in the same Set as SetText, with notify false, so
    // onValueChanged stays silent. The getter lambda returns a copy of the string, not a reference
    // into the component.
    b.Field("textComponent", &TextInputField::textComponent)
        .Field("placeholder", &TextInputField::placeholder)
        .Field("characterLimit", &TextInputField::characterLimit)
        .Field("readOnly", &TextInputField::readOnly)
        .Field<std::string>(
            "text", [](const TextInputField& f) { return f.text(); },
            [](TextInputField& f, std::string t) { f.SetTextWithoutNotify(t); });
    b.Doc("A text label the user can type into.",
          {{"textComponent", "The label showing the text."},
           {"placeholder", "The graphic shown while the text is empty."},
           {"characterLimit", "The most characters; 0 for no limit."},
           {"readOnly", "Shown but not editable."},
           {"text", "The text."}});
  }
  // No helper is used and interactable is not registered, so unlike the controls above this kind
  // has no such field to set by name. It can stay one chained expression, since no function has to
  // receive the builder by reference.
  Reg<ScrollView>("ScrollView")
      .KindId(13)
      .Field("content", &ScrollView::content)
      .Field("viewport", &ScrollView::viewport)
      .Field("horizontal", &ScrollView::horizontal)
      .Field("vertical", &ScrollView::vertical)
      .Enum("movementType", &ScrollView::movementType, kMovements)
      .Field("elasticity", &ScrollView::elasticity)
      .Field("inertia", &ScrollView::inertia)
      .Field("decelerationRate", &ScrollView::decelerationRate)
      .Field("horizontalScrollbar", &ScrollView::horizontalScrollbar)
      .Field("verticalScrollbar", &ScrollView::verticalScrollbar)
      .Doc("Scrolls a content rectangle inside a viewport by dragging, with inertia and elastic edges.",
           {{"content", "The rectangle that moves."},
            {"viewport", "The rectangle it is seen through (null: the scroll view's own)."},
            {"horizontal", "Whether it scrolls sideways."},
            {"vertical", "Whether it scrolls up and down."},
            {"movementType", "Past the edges: free, springing back (Elastic), or stopped (Clamped)."},
            {"elasticity", "Seconds the elastic edge takes to spring back."},
            {"inertia", "Whether it glides on after a drag."},
            {"decelerationRate", "How much of the gliding speed is left after a second, 0 to 1."},
            {"horizontalScrollbar", "A scrollbar kept in step sideways, or null."},
            {"verticalScrollbar", "A scrollbar kept in step up and down, or null."}});

  {
    auto b = Reg<GridLayout>("GridLayout");
    b.KindId(17);
    // Brings in the padding and childAlignment fields with their texts; the list in Doc below
    // covers the remaining six.
    LayoutGroupFields(b);
    b.Field("cellSize", &GridLayout::cellSize)
        .Field("spacing", &GridLayout::spacing)
        .Enum("startCorner", &GridLayout::startCorner, kCorners)
        .Enum("startAxis", &GridLayout::startAxis, kAxes)
        .Enum("constraint", &GridLayout::constraint, kConstraints)
        .Field("constraintCount", &GridLayout::constraintCount);
    b.Doc("Places its children in a grid of equal cells.",
          {{"cellSize", "The size of every cell."},
           {"spacing", "The gaps between columns and rows."},
           {"startCorner", "The corner the first child goes to."},
           {"startAxis", "Whether children fill rows or columns first."},
           {"constraint", "A free count, or a fixed number of columns or rows."},
           {"constraintCount", "The number of columns or rows of a fixed constraint."}});
  }
  {
    auto b = Reg<HorizontalLayout>("HorizontalLayout");
    b.KindId(29);
    LinearFields(b);
    b.Doc("Places its children side by side.");
  }
  {
    auto b = Reg<VerticalLayout>("VerticalLayout");
    b.KindId(30);
    LinearFields(b);
    b.Doc("Places its children one below the other.");
  }
  Reg<ContentSizeFitter>("ContentSizeFitter")
      .KindId(18)
      .Enum("horizontalFit", &ContentSizeFitter::horizontalFit, kFitModes)
      .Enum("verticalFit", &ContentSizeFitter::verticalFit, kFitModes)
      .Doc("Sizes its rectangle to its content.",
           {{"horizontalFit", "Width: as it is, the content's minimum, or its preferred size."},
            {"verticalFit", "Height: as it is, the content's minimum, or its preferred size."}});
  // The size fields and ignoreLayout are plain members, so a write by name stores the number
  // unchecked by a setter.
  Reg<LayoutElement>("LayoutElement")
      .KindId(25)
      .Field("ignoreLayout", &LayoutElement::ignoreLayout)
      .Field("minWidth", &LayoutElement::minWidth)
      .Field("minHeight", &LayoutElement::minHeight)
      .Field("preferredWidth", &LayoutElement::preferredWidth)
      .Field("preferredHeight", &LayoutElement::preferredHeight)
      .Field("flexibleWidth", &LayoutElement::flexibleWidth)
      .Field("flexibleHeight", &LayoutElement::flexibleHeight)
      .Doc("Size wishes of a UI object for the layout group it is in.");
  Reg<AspectRatioFitter>("AspectRatioFitter")
      .KindId(34)
      .Enum("aspectMode", &AspectRatioFitter::aspectMode, kAspectModes)
      .Field("aspectRatio", &AspectRatioFitter::aspectRatio)
      .Doc("Keeps its rectangle at an aspect ratio.",
           {{"aspectMode", "Which side follows the other, or fitting into or around the parent."}});

  // Scripts look up any image or label as a Graphic, any maskable one as a MaskableGraphic.
  ComponentRegistry::DeclareBase<Graphic>("Graphic", 3);
  // Neither base is registered above as a kind of its own with fields; the concrete kinds carry
  // the shared ones through GraphicFields. A Ref<Graphic> field such as placeholder or
  // targetGraphic can therefore hold an image as well as a label.
  ComponentRegistry::DeclareBase<MaskableGraphic>("MaskableGraphic", 4);
}

}  // namespace engine
