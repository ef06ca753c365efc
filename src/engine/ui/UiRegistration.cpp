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

constexpr EnumName kRenderModes[] = {{0, "ScreenSpaceOverlay"}, {1, "ScreenSpaceCamera"}, {2, "WorldSpace"}};
constexpr EnumName kScaleModes[] = {{0, "ConstantPixelSize"}, {1, "ScaleWithScreenSize"}};
constexpr EnumName kMatchModes[] = {{0, "MatchWidthOrHeight"}, {1, "Expand"}, {2, "Shrink"}};
constexpr EnumName kImageTypes[] = {{0, "Simple"}, {1, "Sliced"}, {2, "Tiled"}, {3, "Filled"}};
constexpr EnumName kDirections[] = {
    {0, "LeftToRight"}, {1, "RightToLeft"}, {2, "BottomToTop"}, {3, "TopToBottom"}};
constexpr EnumName kMovements[] = {{0, "Unrestricted"}, {1, "Elastic"}, {2, "Clamped"}};
constexpr EnumName kCorners[] = {{0, "UpperLeft"}, {1, "UpperRight"}, {2, "LowerLeft"}, {3, "LowerRight"}};
constexpr EnumName kAxes[] = {{0, "Horizontal"}, {1, "Vertical"}};
constexpr EnumName kConstraints[] = {{0, "Flexible"}, {1, "FixedColumnCount"}, {2, "FixedRowCount"}};
constexpr EnumName kFitModes[] = {{0, "Unconstrained"}, {1, "MinSize"}, {2, "PreferredSize"}};
constexpr EnumName kAspectModes[] = {{0, "None"},
                                     {1, "WidthControlsHeight"},
                                     {2, "HeightControlsWidth"},
                                     {3, "FitInParent"},
                                     {4, "EnvelopeParent"}};

// Members declared on a base class, seen as members of the registered kind.
template <class C, class T, class B>
T C::*M(T B::*m) {
  return m;
}
template <class C, class R, class B>
auto G(R (B::*g)() const) -> R (C::*)() const {
  return g;
}
template <class C, class V, class B>
auto S(void (B::*s)(V)) -> void (C::*)(V) {
  return s;
}

template <class C>
ComponentBuilder<C> Reg(std::string name) {
  return RegisterBehaviour<C>(std::move(name));
}

template <class C>
void GraphicFields(ComponentBuilder<C>& b) {
  b.Field("color", M<C>(&C::color))
      .Field("material", M<C>(&C::material))
      .Field("raycastTarget", M<C>(&C::raycastTarget))
      .FieldDocs({{"color", "The tint, multiplied into what it draws."},
                  {"material", "A material drawing it differently (a grey-scale one, say), or null."},
                  {"raycastTarget", "Whether pointers hit it (and stop at it)."}});
}

template <class C>
void SelectableFields(ComponentBuilder<C>& b) {
  b.Field("interactable", M<C>(&C::interactable))
      .Field("targetGraphic", M<C>(&C::targetGraphic))
      .FieldDocs({{"interactable", "Whether it reacts to pointers; false also greys it."},
                  {"targetGraphic", "The graphic tinted by its state (normal, pressed, disabled)."}});
}

template <class C>
void LayoutGroupFields(ComponentBuilder<C>& b) {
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

template <class C>
void LinearFields(ComponentBuilder<C>& b) {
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

void RegisterUiComponents() {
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
          [](LayoutRect& r, float z) { r.SetLocalRotation(Quaternion::Euler(0, 0, z)); });

  Reg<Canvas>("Canvas")
      .KindId(0)
      .Enum("renderMode", &Canvas::renderMode, kRenderModes)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortingOrder", &Canvas::sortingOrder);
  Reg<CanvasScaler>("CanvasScaler")
      .KindId(5)
      .Enum("uiScaleMode", &CanvasScaler::uiScaleMode, kScaleModes)
      .Field("scaleFactor", &CanvasScaler::scaleFactor)
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Enum("screenMatchMode", &CanvasScaler::screenMatchMode, kMatchModes)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
  Reg<CanvasGroup>("CanvasGroup")
      .KindId(20)
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksPointers", &CanvasGroup::blocksPointers)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  Reg<PointerHitTester>("PointerHitTester").KindId(6);
  Reg<Mask>("Mask").Field("showMaskGraphic", &Mask::showMaskGraphic);

  {
    auto b = Reg<Image>("Image");
    b.KindId(11);
    GraphicFields(b);
    b.Field("sprite", &Image::sprite)
        .Enum("imageType", &Image::type, kImageTypes)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillCenter", &Image::fillCenter)
        .Field("fillAmount", &Image::fillAmount)
        .Field("maskable", M<Image>(&Image::maskable));
  }
  {
    auto b = Reg<RawImage>("RawImage");
    b.KindId(12);
    GraphicFields(b);
    b.Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
  }
  {
    auto b = Reg<TextLabel>("TextLabel");
    b.KindId(7, "Text");
    GraphicFields(b);
    b.Field("text", &TextLabel::text)
        .Field("font", &TextLabel::font)
        .Field("fontSize", &TextLabel::fontSize)
        .Enum("alignment", &TextLabel::alignment, kAlignmentNames)
        .Field("lineSpacing", &TextLabel::lineSpacing)
        .Field("richText", &TextLabel::richText);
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
  }

  {
    auto b = Reg<Button>("Button");
    b.KindId(10);
    SelectableFields(b);
  }
  {
    auto b = Reg<Toggle>("Toggle");
    b.KindId(15);
    SelectableFields(b);
    b.Field("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify)
        .Field("graphic", &Toggle::graphic)
        .Field<Ref<ToggleGroup>>(
            "group", [](const Toggle& t) { return Ref<ToggleGroup>(t.group()); },
            [](Toggle& t, Ref<ToggleGroup> g) { t.SetGroup(g.get()); });
  }
  Reg<ToggleGroup>("ToggleGroup").KindId(16).Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
  {
    auto b = Reg<Slider>("Slider");
    b.KindId(19);
    SelectableFields(b);
    b.Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Enum("direction", &Slider::direction, &Slider::SetDirection, kDirections)
        .Field("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Field("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Field("value", &Slider::value, &Slider::SetValueWithoutNotify);
  }
  {
    auto b = Reg<Scrollbar>("Scrollbar");
    b.KindId(14);
    SelectableFields(b);
    b.Field("handleRect", &Scrollbar::handleRect)
        .Enum("direction", &Scrollbar::direction, kDirections)
        .Field("value", &Scrollbar::value, &Scrollbar::SetValueWithoutNotify)
        .Field("size", &Scrollbar::size, &Scrollbar::SetSize)
        .Field("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps);
  }
  {
    auto b = Reg<TextInputField>("TextInputField");
    b.KindId(9);
    SelectableFields(b);
    b.Field("textComponent", &TextInputField::textComponent)
        .Field("placeholder", &TextInputField::placeholder)
        .Field("characterLimit", &TextInputField::characterLimit)
        .Field("readOnly", &TextInputField::readOnly)
        .Field<std::string>(
            "text", [](const TextInputField& f) { return f.text(); },
            [](TextInputField& f, std::string t) { f.SetTextWithoutNotify(t); });
  }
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
      .Field("verticalScrollbar", &ScrollView::verticalScrollbar);

  {
    auto b = Reg<GridLayout>("GridLayout");
    b.KindId(17);
    LayoutGroupFields(b);
    b.Field("cellSize", &GridLayout::cellSize)
        .Field("spacing", &GridLayout::spacing)
        .Enum("startCorner", &GridLayout::startCorner, kCorners)
        .Enum("startAxis", &GridLayout::startAxis, kAxes)
        .Enum("constraint", &GridLayout::constraint, kConstraints)
        .Field("constraintCount", &GridLayout::constraintCount);
  }
  {
    auto b = Reg<HorizontalLayout>("HorizontalLayout");
    b.KindId(29);
    LinearFields(b);
  }
  {
    auto b = Reg<VerticalLayout>("VerticalLayout");
    b.KindId(30);
    LinearFields(b);
  }
  Reg<ContentSizeFitter>("ContentSizeFitter")
      .KindId(18)
      .Enum("horizontalFit", &ContentSizeFitter::horizontalFit, kFitModes)
      .Enum("verticalFit", &ContentSizeFitter::verticalFit, kFitModes);
  Reg<LayoutElement>("LayoutElement")
      .KindId(25)
      .Field("ignoreLayout", &LayoutElement::ignoreLayout)
      .Field("minWidth", &LayoutElement::minWidth)
      .Field("minHeight", &LayoutElement::minHeight)
      .Field("preferredWidth", &LayoutElement::preferredWidth)
      .Field("preferredHeight", &LayoutElement::preferredHeight)
      .Field("flexibleWidth", &LayoutElement::flexibleWidth)
      .Field("flexibleHeight", &LayoutElement::flexibleHeight);
  Reg<AspectRatioFitter>("AspectRatioFitter")
      .KindId(34)
      .Enum("aspectMode", &AspectRatioFitter::aspectMode, kAspectModes)
      .Field("aspectRatio", &AspectRatioFitter::aspectRatio);

  // Scripts look up any image or label as a Graphic, any maskable one as a MaskableGraphic.
  ComponentRegistry::DeclareBase<Graphic>("Graphic", 3);
  ComponentRegistry::DeclareBase<MaskableGraphic>("MaskableGraphic", 4);

  DocumentUiComponents();
}

}  // namespace engine
