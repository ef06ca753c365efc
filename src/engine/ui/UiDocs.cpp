// What the UI, render, sound and animation kinds do, for the components reference. Fields the
// script binding documents under the same name (Image.sprite, TextLabel.text, ...) take that
// text; the others are described here.
#include "engine/ComponentRegistry.h"
#include "engine/ui/UiRegistration.h"

namespace engine {

// Files a summary and field texts under the same kind and field names that RegisterUiComponents
// uses. Those names are plain strings, so the compiler does not notice when one is renamed on one
// side; rename it on both. The wording also stands in the Doc calls of that function, so a changed
// text has to be changed there as well to keep the two alike.
void DocumentUiComponents() {
  using R = ComponentRegistry;
  // The anchors, pivot, size and anchored position are registered fields too, but have no text
  // here because they follow the rule above and take the script binding's. The same goes for other
  // fields left out further down.
  R::Document("LayoutRect",
              "The placement of a UI object in its parent's rectangle: anchors, pivot, size and offset.",
              {{"localScale", "Scale of the object and its children."},
               {"rotation", "Rotation about the screen's axis, in degrees."}});
  R::Document(
      "Canvas",
      "The root of a UI drawing tree: its objects are drawn in sibling order, in screen or world space.",
      {{"renderMode", "Over the screen, in front of a camera, or placed in the world."},
       {"worldCamera", "The camera of the camera and world modes."},
       {"planeDistance", "How far in front of the camera the camera mode draws."},
       {"sortingOrder", "Canvases with a higher order are drawn on top."}});
  // The fields split by uiScaleMode: scaleFactor belongs to ConstantPixelSize, the reference
  // fields to ScaleWithScreenSize. matchWidthOrHeight is the number that goes with the match mode
  // of the same name; 0.5 lies halfway between following the width and following the height.
  R::Document("CanvasScaler",
              "Scales a canvas to the screen: by a constant factor or from a reference resolution.",
              {{"uiScaleMode", "A constant factor, or scaling with the screen's size."},
               {"scaleFactor", "The factor of the constant mode."},
               {"referenceResolution", "The screen size the layout was made for."},
               {"screenMatchMode", "How width and height of the screen weigh in against the reference."},
               {"matchWidthOrHeight", "0 follows the width, 1 the height, between them a blend."}});
  R::Document("CanvasGroup", "Opacity and interactivity of a whole subtree.",
              {{"alpha", "Opacity of everything below, 0 to 1."},
               {"interactable", "Whether the controls below react."},
               {"blocksPointers", "Whether the graphics below catch pointers."},
               {"ignoreParentGroups", "Leaves out the settings of groups further up."}});
  R::Document("PointerHitTester",
              "Finds what a pointer hits on its canvas, so the canvas takes pointer events.");
  R::Document("Mask", "Clips its children to its own graphic's rectangle.", {});
  // The key is the registered name imageType, not the member's name, which is type. The tint,
  // material and raycastTarget fields get their texts in GraphicFields, since four kinds share
  // them.
  R::Document("Image", "A sprite drawn into the rectangle: simple, sliced, tiled or filled.",
              {{"imageType", "Simple (stretched), Sliced (nine parts), Tiled, or Filled (fillAmount)."},
               {"fillCenter", "Sliced and tiled: whether the middle is drawn."},
               {"maskable", "Whether masks above clip it."}});
  R::Document("RawImage", "A texture drawn into the rectangle.", {{"texture", "The texture, or null."}});
  R::Document("TextLabel", "A plain text label in one font.",
              {{"alignment", "Where the text sits in the rectangle."},
               {"lineSpacing", "Line height as a factor of the font's."}});
  // Unlike TextLabel above, this kind describes its text, font and size here, so its entry covers
  // the five fields registered for it alone.
  R::Document("RichTextLabel",
              "A text label of the text package: markup for colour, size and style, word wrapping.",
              {{"text", "The text with its markup (UTF-8)."},
               {"font", "The font, or null for the default."},
               {"fontSize", "The font size."},
               {"alignment", "Where the text sits in the rectangle."},
               {"wordWrapping", "Breaks lines at the rectangle's width."}});
  R::Document("Button", "A control that raises its click event when clicked.");
  R::Document("Toggle", "An on/off control; in a toggle group, one of a set.",
              {{"isOn", "Whether it is on."},
               {"graphic", "The graphic shown while on."},
               {"group", "The toggle group it belongs to, or null."}});
  R::Document("ToggleGroup", "Keeps at most one of its toggles on.",
              {{"allowSwitchOff", "Whether all of them may be off."}});
  // The start is where minValue sits, and direction decides which end that is: from 0 to 10 with
  // RightToLeft, the value 0 is at the right end and 10 at the left.
  R::Document("Slider", "A value picked by dragging a handle along a track.",
              {{"fillRect", "The rectangle stretched up to the value."},
               {"handleRect", "The handle's rectangle."},
               {"direction", "Which way the value grows."},
               {"minValue", "The value at the start."},
               {"maxValue", "The value at the end."},
               {"wholeNumbers", "Only whole values."},
               {"value", "The value."}});
  R::Document("Scrollbar", "A bar whose handle shows and sets a scroll position.",
              {{"handleRect", "The handle's rectangle."},
               {"direction", "Which way the value grows."},
               {"value", "The position, 0 to 1."},
               {"size", "The handle's share of the bar, 0 to 1."},
               {"numberOfSteps", "Positions it snaps to; 0 for none."}});
  // The limit counts code points, not bytes: an accented letter stored as one code point uses up
  // one character, though it takes two bytes in UTF-8.
  R::Document("TextInputField", "A text label the user can type into.",
              {{"textComponent", "The label showing the text."},
               {"placeholder", "The graphic shown while the text is empty."},
               {"characterLimit", "The most characters; 0 for no limit."},
               {"readOnly", "Shown but not editable."},
               {"text", "The text."}});
  // decelerationRate is the share of speed kept per second, so a higher number glides longer: at
  // 0.5 a speed of 100 is down to 50 after one second.
  R::Document("ScrollView",
              "Scrolls a content rectangle inside a viewport by dragging, with inertia and elastic edges.",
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
  // constraintCount has a meaning with FixedColumnCount or FixedRowCount, not with Flexible. With
  // three fixed columns filled row by row, seven children take three rows of 3, 3 and 1.
  R::Document("GridLayout", "Places its children in a grid of equal cells.",
              {{"cellSize", "The size of every cell."},
               {"spacing", "The gaps between columns and rows."},
               {"startCorner", "The corner the first child goes to."},
               {"startAxis", "Whether children fill rows or columns first."},
               {"constraint", "A free count, or a fixed number of columns or rows."},
               {"constraintCount", "The number of columns or rows of a fixed constraint."}});
  R::Document("HorizontalLayout", "Places its children side by side.");
  R::Document("VerticalLayout", "Places its children one below the other.");
  R::Document("ContentSizeFitter", "Sizes its rectangle to its content.",
              {{"horizontalFit", "Width: as it is, the content's minimum, or its preferred size."},
               {"verticalFit", "Height: as it is, the content's minimum, or its preferred size."}});
  // No field texts are given, although seven fields are registered for this kind; the summary is
  // what this call adds.
  R::Document("LayoutElement", "Size wishes of a UI object for the layout group it is in.");
  R::Document("AspectRatioFitter", "Keeps its rectangle at an aspect ratio.",
              {{"aspectMode", "Which side follows the other, or fitting into or around the parent."}});
}

}  // namespace engine
