#pragma once
// Turns the scroll-view control on its object into a virtualised list or grid. A script states
// how many data items there are; the list keeps as scene objects only the cells in or near the
// visible window, places them, parks the others in a pool for reuse, and asks the script through
// OnFill to fill each cell that comes into view. The script owns the data and the meaning of each
// index; the list owns layout, reuse and scrolling.
//
// It scrolls along one axis: vertically when the control's vertical flag is set (items fill a row
// left to right, rows run downward), horizontally otherwise (items fill a column top to bottom,
// columns run to the right). Cell positions are anchored 3-D positions inside the content
// rectangle, measured from its top-left corner, x to the right and y upward: the cell template
// and the content rectangle are set up so that a cell at (0, 0, 0) sits in that corner.
//
// The public members below the settings are the list's working state, readable for scripts'
// and tests' sake; only the list writes them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory_resource>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "ui/CellQueue.h"

namespace engine {
class LayoutRect;
class ObjectTemplate;
class SceneObject;
class ScrollView;
}  // namespace engine

namespace brix {

class DynamicScrollViewCell;

class DynamicScrollView : public engine::Behaviour {
  // Shown cells come and go every few frames while the list scrolls; their map nodes are
  // recycled here, so scrolling allocates nothing once the window has been seen. Declared first:
  // it must outlive renderedItemIndexDict.
  std::pmr::unsynchronized_pool_resource dictNodes_;

 public:
  using FillCallback = std::function<void(int32_t index, engine::SceneObject* cell)>;

  DynamicScrollView();
  ~DynamicScrollView() override;
  std::string TypeName() const override { return "DynamicScrollView"; }

  // Settings (the object template may give them values).
  engine::Ref<engine::ObjectTemplate> cellTemplate;
  float itemWidth = 0;            // the cell width in use; InitData computes it
  float itemHeight = 0;           // the cell height in use; InitData computes it
  float overrideItemWidth = -1;   // > 0: replaces the template's width
  float overrideItemHeight = -1;  // > 0: replaces the template's height
  float ySpacing = 0;
  float xSpacing = 0;
  float xStartOffset = 0;         // horizontal: x of the first column, also added to the content width
  bool alignCenter = false;       // vertical: centre the block of columns in the viewport
  int32_t AddWidth = 0;           // horizontal: extra content width at the end
  int32_t additionalRender = 2;   // vertical: extra rows kept shown beyond the viewport
  bool controlCellWidth = false;  // fit the cells to colCount columns / rowCount rows
  int32_t colCount = 1;
  bool widthCtrlHeight = false;    // vertical fitting: the height follows the width in proportion
  bool controlCellHeight = false;  // kept for scripts; the list does not read it
  int32_t rowCount = 1;
  bool heightCtrlWidth = false;  // kept for scripts; the list does not read it
  FillCallback OnFill = [](int32_t, engine::SceneObject*) {};

  // Working state.
  float alignCenterOfXOffset = 0;
  engine::Ref<engine::ScrollView> scrollRect;
  engine::Ref<engine::LayoutRect> contentRectTrans;
  bool isDirty = false;
  engine::Vector3 lastRectTransAnchorPos;
  int32_t dataCount = 0;
  std::pmr::map<int32_t, engine::Ref<DynamicScrollViewCell>> renderedItemIndexDict{&dictNodes_};
  std::vector<int32_t> tmpCacheIdList;
  float scrollViewWidth = 0;
  float scrollViewHeight = 0;
  CellQueue<engine::Ref<DynamicScrollViewCell>> pool;
  engine::Ref<engine::LayoutRect> scrollViewRectTrans;
  int32_t col = 1;
  int32_t row = 1;
  int32_t maxRowInVerticle = 0;
  int32_t maxColInHorizontal = 0;
  bool isHorizontalExpand = false;  // kept; the list does not read it
  float minContentY = 0, maxContentY = 0;
  float currStartRenderY = 0, currEndRenderY = 0;
  float minContentX = 0, maxContentX = 0;
  float currStartRenderX = 0, currEndRenderX = 0;

  void SetCellTemplate(engine::ObjectTemplate* t);
  // Takes effect at the next InitData; 0 or less means the template's size.
  void OverrideItemWidthHeight(float width, float height);
  // Lays the list out for `count` items; the next refresh shows the window. Throws, before it
  // changes anything, without a cell template, without a scroll-view control and content, or
  // when item size plus spacing is not a positive number along an axis.
  // Throws std::length_error when the content would reach MaxContentExtent.
  void InitData(int32_t count, bool toPosZero = true);
  // The content length below which every cell of this pitch (size + spacing) stays within a 32nd
  // of a pitch of its place: 2^27 units for pitches of 128 to 255.
  static double MaxContentExtent(float pitch);
  void ScrollTo(int32_t index) { ScrollToWithDuration(index, 0); }
  // Brings the row (vertical) or column (horizontal) of `index` into view.
  void ScrollToWithDuration(int32_t index, float duration);
  // Moves the content to `anchorPos` (y kept inside the content's range).
  void ScrollTo(engine::Vector2 anchorPos, float duration = 0);
  // Recomputes the window at once; with `dataChanged` every shown cell is filled again.
  void Refresh(bool dataChanged = false);
  // Fills every shown cell again, moving none.
  void JustRefreshRenderedData();
  engine::Vector2 GetItemRect(int32_t index) const;

  bool IsVertical() const;

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void RefreshInternal(bool dataChanged);
  void UpdateVerticalWindow(bool dataChanged);
  void UpdateHorizontalWindow(bool dataChanged);
  // Parks the shown cells whose index lies outside [first, end).
  void ParkOutside(int64_t first, int64_t end);
  void ShowItem(int32_t index, engine::Vector3 position, bool dataChanged);
  void CheckExtent(int32_t count, bool vertical, float w, float h, engine::Vector2 viewSize) const;
  void ParkItem(int32_t index);
  void ParkAll();
  DynamicScrollViewCell* NewCell();
  void Fill(int32_t index, DynamicScrollViewCell* cell);
};

}  // namespace brix
