/*
 * Shows a long list with a small set of reused cells, laid out in a grid that scrolls along one
 * axis. InitData fits the item size, checks the layout, sizes the content and parks the old cells;
 * it places none itself but marks the list dirty. The next OnFrame or Refresh turns the content's
 * position into a range of item indexes, parks the shown cells outside it and takes pooled or new
 * ones for indexes that came into it, filling them through OnFill. renderedItemIndexDict holds the
 * cells in use by item index, pool the parked ones.
 */
#include "ui/DynamicScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/tween/Tween.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiObject.h"
#include "ui/DynamicScrollViewCell.h"

namespace brix {

using engine::LayoutRect;
using engine::RectAxis;
using engine::Vector2;
using engine::Vector3;

namespace {

// Parking moves a cell to this x and leaves it active, so reuse needs just a new position and a
// fill.
constexpr float kParkedX = 20000;
constexpr float kMoveThreshold = 10;

// A float to a 32-bit integer, dropping the fraction. Values outside the range (a content pulled
// very far, a script's huge setting) saturate instead of being undefined; NaN gives 0.
int32_t Trunc(float v) {
  if (std::isnan(v)) return 0;
  // The bound is 2^31 because the largest int32_t, one less, has no exact float.
  if (v >= 2147483648.f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// `count` of `per` items, saturating; per is at least 1.
int64_t Times(int64_t count, int64_t per) {
  if (count <= 0) return 0;
  // Dividing the limit instead of multiplying first finds the overflow without causing it.
  return count > std::numeric_limits<int64_t>::max() / per ? std::numeric_limits<int64_t>::max()
                                                           : count * per;
}

// Every division below is by an item size plus its spacing; the layout only makes sense when
// that pitch is a positive number.
void CheckPitch(const char* axis, float size, float spacing) {
  // Negative spacing passes while the sum stays positive: 100 with -20 gives a pitch of 80. A NaN
  // sum fails the comparison and is refused, as is the infinite width that a colCount of 0 can
  // lead to.
  float pitch = size + spacing;
  if (pitch > 0 && std::isfinite(pitch)) return;
  throw std::invalid_argument(engine::Format(
      "DynamicScrollView.InitData: the item {0} plus the spacing must be greater than 0 (item {0} {1}, "
      "spacing {2})",
      axis, size, spacing));
}

}  // namespace

DynamicScrollView::DynamicScrollView() = default;
DynamicScrollView::~DynamicScrollView() = default;

// Without a scroll view on the object the references stay empty and InitData throws.
void DynamicScrollView::OnCreate() {
  scrollRect = sceneObject()->GetComponent<engine::ScrollView>();
  if (auto* s = scrollRect.get()) contentRectTrans = s->content;
  scrollViewRectTrans = engine::LayoutRectOf(this);
}

bool DynamicScrollView::IsVertical() const {
  auto* s = scrollRect.get();
  return s && s->vertical;
}

void DynamicScrollView::SetCellTemplate(engine::ObjectTemplate* t) { cellTemplate = t; }

void DynamicScrollView::OverrideItemWidthHeight(float width, float height) {
  overrideItemWidth = width;
  overrideItemHeight = height;
}

// A pitch of 100 gives 100 / 16 = 6.25, so k is 2 and the limit is 2^26 = 67108864; floats just
// below it are 4 apart, so rounding is off by at most 2. The floor of 1e-3 keeps the logarithm
// defined, and the cap of 62 lets callers cast the result to int64_t.
double DynamicScrollView::MaxContentExtent(float pitch) {
  // Positions are floats: a float below 2^(k + 24) is a multiple of at most 2^k, so with
  // 2^k <= pitch / 16 no cell is further than a 32nd of its pitch from its place. Past that, cells
  // far down a long list drift apart and overlap.
  const int k = static_cast<int>(std::floor(std::log2(std::max(pitch, 1e-3f) / 16.f)));
  return std::ldexp(1.0, std::min(k + 24, 62));
}

// Takes the candidate sizes as arguments because InitData stores them in the members after this
// check has passed.
void DynamicScrollView::CheckExtent(int32_t count, bool vertical, float w, float h, Vector2 viewSize) const {
  const float pitch = vertical ? h + ySpacing : w + xSpacing;
  const float crossPitch = vertical ? w + xSpacing : h + ySpacing;
  const float across = (vertical ? viewSize.x : viewSize.y) - (vertical ? w : h);
  // The first item of a line needs no spacing before it, so the pitch divides what is left of the
  // view: 320 wide with items of 100 plus 10 gives 220 / 110 = 2, plus 1 makes 3. An item wider
  // than the view still gets a line of its own.
  const int64_t perLine = int64_t{std::max(0, Trunc(across / crossPitch))} + 1;
  const int64_t lines = count / perLine + (count % perLine != 0 ? 1 : 0);
  const double extras = vertical ? 0.0 : double{xStartOffset} + AddWidth;
  const double extent = double{pitch} * static_cast<double>(lines) + extras;
  const double longest = MaxContentExtent(pitch);
  if (extent < longest) return;
  // Rounding up and taking 1 off gives the most lines strictly below the limit: with pitch 100 and
  // no extras, 671089 - 1 = 671088 lines.
  const int64_t most =
      std::max<int64_t>(0, static_cast<int64_t>(std::ceil((longest - extras) / pitch)) - 1) * perLine;
  throw std::length_error(engine::Format(
      "DynamicScrollView.InitData: {0} items need {1} units of content, more than the {2} in which a list "
      "keeps its cells in place; at this cell size a list holds at most {3} items",
      count, static_cast<int64_t>(extent), static_cast<int64_t>(longest), most));
}

void DynamicScrollView::InitData(int32_t count, bool toPosZero) {
  engine::ObjectTemplate* tpl = cellTemplate.get();
  if (!tpl) throw std::runtime_error("DynamicScrollView.InitData: no cellTemplate is set");
  LayoutRect* content = contentRectTrans.get();
  LayoutRect* view = scrollViewRectTrans.get();
  if (!scrollRect || !content || !view)
    throw std::runtime_error(
        "DynamicScrollView.InitData: needs a scroll-view control with a content rectangle on its object");
  const bool vertical = IsVertical();

  // The item size and the fitting are worked out first, so that a refused layout changes nothing.
  Vector2 templateSize = tpl->StoredRootSize();
  float w = templateSize.x, h = templateSize.y;
  if (overrideItemWidth > 0) w = overrideItemWidth;
  if (overrideItemHeight > 0) h = overrideItemHeight;
  Vector2 viewSize = view->size();
  if (vertical && controlCellWidth) {
    // The 2 units held back keep rounding from costing a column: a 320 wide view with 3 columns
    // and spacing 10 gives 99.33, and the column count below then divides to 2.02 rather than
    // exactly 2.
    float fitted =
        (viewSize.x - xSpacing * static_cast<float>(colCount - 1) - 2) / static_cast<float>(colCount);
    if (widthCtrlHeight) h = fitted * h / w;
    w = fitted;
  } else if (!vertical && controlCellWidth) {
    float fitted =
        (viewSize.y - ySpacing * static_cast<float>(rowCount - 1) - 2) / static_cast<float>(rowCount);
    // Uses the old h for the aspect ratio, so it must come before h is replaced.
    w = fitted * w / h;
    h = fitted;
  }
  CheckPitch("width", w, xSpacing);
  CheckPitch("height", h, ySpacing);
  CheckExtent(count, vertical, w, h, viewSize);

  itemWidth = w;
  itemHeight = h;
  scrollViewWidth = viewSize.x;
  scrollViewHeight = viewSize.y;
  dataCount = count;
  // Cells appear on the next OnFrame or Refresh, not during this call.
  isDirty = true;

  if (vertical) {
    // The 1 is added in 64 bits because Trunc may have saturated at the int32_t maximum.
    col = ToInt32(int64_t{std::max(0, Trunc((scrollViewWidth - itemWidth) / (itemWidth + xSpacing)))} + 1);
    if (alignCenter) {
      float useSize = itemWidth * static_cast<float>(col) + xSpacing * static_cast<float>(col - 1);
      // Three columns of 100 with spacing 10 use 320; in a view of 340 the 20 left over shift the
      // cells right by 10.
      float spaceSize = scrollViewWidth - useSize;
      if (spaceSize > 0)
        alignCenterOfXOffset = spaceSize * 0.5f;
      else
        engine::Log::ErrorF(
            "逻辑错误，Item列占用已经超过ScrollView宽度, useSize: {0}, spaceSize: {1}, scrollViewWidth: {2}, "
            "itemWidth: {3}",
            useSize, spaceSize, scrollViewWidth, itemWidth);
    }
    int32_t rows = count / col + (count % col != 0 ? 1 : 0);
    // The last row has no spacing after it: 4 rows of 100 plus 10 give 430.
    float contentHeight = (itemHeight + ySpacing) * static_cast<float>(rows) - ySpacing;
    content->SetSizeWithCurrentAnchors(RectAxis::Vertical, contentHeight);
    content->SetSizeWithCurrentAnchors(RectAxis::Horizontal, scrollViewWidth);
    minContentY = 0;
    // Whole rows that fit, plus one for a row cut by the edge: 500 / 110 gives 4, plus 1 makes 5.
    maxRowInVerticle = ToInt32(int64_t{Trunc(scrollViewHeight / (itemHeight + ySpacing))} + 1);
    maxContentY = contentHeight - scrollViewHeight;
  } else {
    row = ToInt32(int64_t{std::max(0, Trunc((scrollViewHeight - itemHeight) / (itemHeight + ySpacing)))} + 1);
    int32_t columns = count / row + (count % row != 0 ? 1 : 0);
    float contentWidth = xStartOffset + ((itemWidth + xSpacing) * static_cast<float>(columns) - xSpacing) +
                         static_cast<float>(AddWidth);
    content->SetSizeWithCurrentAnchors(RectAxis::Horizontal, contentWidth);
    content->SetSizeWithCurrentAnchors(RectAxis::Vertical, scrollViewHeight);
    minContentX = 0;
    maxColInHorizontal = ToInt32(int64_t{Trunc(scrollViewWidth / (itemWidth + xSpacing))} + 1);
    maxContentX = contentWidth - scrollViewWidth;
  }

  // ShowItem leaves a cell that is already shown where it is, so cells of the old layout must go
  // back to the pool to be placed and filled anew.
  ParkAll();

  if (toPosZero) {
    scrollRect->SetEnabled(false);
    scrollRect->SetEnabled(true);
    content->SetAnchoredPosition3D({0, 0, 0});
  }
}

void DynamicScrollView::OnFrame() {
  if (dataCount <= 0) return;
  LayoutRect* content = contentRectTrans.get();
  if (!content) return;
  Vector3 pos = content->anchoredPosition3D();
  float moved = IsVertical() ? pos.y - lastRectTransAnchorPos.y : pos.x - lastRectTransAnchorPos.x;
  // The noted position changes only when the threshold is passed, so slow scrolling adds up: at 4
  // units a frame the third frame reaches 12 and refreshes.
  if (std::fabs(moved) > kMoveThreshold) {
    lastRectTransAnchorPos = pos;
    isDirty = true;
  }
  RefreshInternal(false);
}

// Passing true also fills the cells that stay in view again; with false, just the newly shown ones
// are filled.
void DynamicScrollView::Refresh(bool dataChanged) {
  isDirty = true;
  RefreshInternal(dataChanged);
}

void DynamicScrollView::RefreshInternal(bool dataChanged) {
  if (!isDirty) return;
  // Cleared before the cells are filled, so a flag set again by OnFill's InitData call lasts until
  // the next pass.
  isDirty = false;
  tmpCacheIdList.clear();
  if (!contentRectTrans) return;
  if (IsVertical())
    UpdateVerticalWindow(dataChanged);
  else
    UpdateHorizontalWindow(dataChanged);
  for (int32_t index : tmpCacheIdList) ParkItem(index);
  tmpCacheIdList.clear();
}

void DynamicScrollView::UpdateVerticalWindow(bool dataChanged) {
  float y = contentRectTrans->anchoredPosition().y;
  currStartRenderY = y;
  currEndRenderY = y + scrollViewHeight;
  const float pitchY = itemHeight + ySpacing;
  // Starts one row above the first visible one, which covers scrolling below the refresh
  // threshold. At y 350 and pitch 110 that is 3 - 1 = row 2; a content pulled past the top counts
  // as y 0.
  int64_t firstRow = std::max<int64_t>(0, int64_t{Trunc(std::max(y, 0.f) / pitchY)} - 1);
  int64_t first = firstRow * col;
  // One past the last index. With firstRow 2, 5 rows in view, no additionalRender and 3 columns it
  // is (2 + 5 + 1) * 3 = 24, so rows 2 to 7 are shown.
  int64_t end = Times(firstRow + maxRowInVerticle + additionalRender + 1, col);
  ParkOutside(first, end);
  const float pitchX = itemWidth + xSpacing;
  for (int64_t index = first; index < dataCount && index < end; ++index) {
    float x = pitchX * static_cast<float>(index % col);
    if (alignCenter) x += alignCenterOfXOffset;
    float cy = -pitchY * static_cast<float>(index / col);
    ShowItem(static_cast<int32_t>(index), {x, cy, 0}, dataChanged);
  }
}

void DynamicScrollView::UpdateHorizontalWindow(bool dataChanged) {
  float x = contentRectTrans->anchoredPosition().x;
  currStartRenderX = x;
  currEndRenderX = x + scrollViewWidth;
  const float pitchX = itemWidth + xSpacing;
  // The content moves to negative x as the list scrolls forward, hence the sign change; a positive
  // x, pulled past the start, counts as 0.
  int64_t firstCol = std::max<int64_t>(0, int64_t{Trunc(std::fabs(std::min(x, 0.f)) / pitchX)} - 1);
  int64_t first = firstCol * row;
  int64_t end = Times(firstCol + maxColInHorizontal + 2, row);
  ParkOutside(first, end);
  const float pitchY = itemHeight + ySpacing;
  for (int64_t index = first; index < dataCount && index < end; ++index) {
    float cx = xStartOffset + pitchX * static_cast<float>(index / row);
    float cy = -pitchY * static_cast<float>(index % row);
    ShowItem(static_cast<int32_t>(index), {cx, cy, 0}, dataChanged);
  }
}

// Runs before the new cells are shown, so those leaving the window can be reused in the same pass.
void DynamicScrollView::ParkOutside(int64_t first, int64_t end) {
  auto& dict = renderedItemIndexDict;
  auto below = dict.lower_bound(ToInt32(first));
  for (auto it = dict.begin(); it != below; ++it) tmpCacheIdList.push_back(it->first);
  // An end past the int32_t range lies beyond any index; clamped, it would wrongly take in the
  // largest one.
  if (end <= std::numeric_limits<int32_t>::max())
    for (auto it = dict.lower_bound(ToInt32(end)); it != dict.end(); ++it)
      tmpCacheIdList.push_back(it->first);
  // Indexes are collected first because ParkItem erases from the map being walked.
  for (int32_t index : tmpCacheIdList) ParkItem(index);
}

void DynamicScrollView::ShowItem(int32_t index, Vector3 position, bool dataChanged) {
  auto it = renderedItemIndexDict.find(index);
  if (it != renderedItemIndexDict.end()) {
    if (dataChanged) Fill(index, it->second.get());
    return;
  }
  DynamicScrollViewCell* cell = nullptr;
  while (!cell && !pool.empty()) cell = pool.pop().get();  // a cell a script destroyed is gone
  if (!cell) cell = NewCell();
  // Entered in the map before Fill, so a callback that parks the list finds this cell too.
  renderedItemIndexDict.emplace(index, cell);
  cell->UpdatePosition(position);
  Fill(index, cell);
}

DynamicScrollViewCell* DynamicScrollView::NewCell() {
  engine::SceneObject* o = cellTemplate->Instantiate(contentRectTrans->sceneObject());
  auto* cell = o->GetComponent<DynamicScrollViewCell>();
  // A template without the cell component still works; it gets one here.
  if (!cell) cell = o->AddComponent<DynamicScrollViewCell>();
  o->transform()->SetLocalScale({1, 1, 1});
  LayoutRect* rect = engine::EnsureLayoutRect(o);
  rect->SetSizeWithCurrentAnchors(RectAxis::Horizontal, itemWidth);
  rect->SetSizeWithCurrentAnchors(RectAxis::Vertical, itemHeight);
  cell->SetRectTrans(rect);
  o->SetActive(true);
  return cell;
}

void DynamicScrollView::Fill(int32_t index, DynamicScrollViewCell* cell) {
  if (OnFill && cell) OnFill(index, cell->sceneObject());
}

void DynamicScrollView::ParkItem(int32_t index) {
  auto it = renderedItemIndexDict.find(index);
  if (it == renderedItemIndexDict.end()) return;
  // The reference is moved out first because erasing the entry destroys it. One whose cell is gone
  // is pooled as well, and ShowItem skips it.
  engine::Ref<DynamicScrollViewCell> cell = std::move(it->second);
  renderedItemIndexDict.erase(it);
  if (auto* c = cell.get()) c->UpdatePosition({kParkedX, 0, 0});
  pool.push(std::move(cell));
}

void DynamicScrollView::ParkAll() {
  tmpCacheIdList.clear();
  for (const auto& [index, cell] : renderedItemIndexDict) tmpCacheIdList.push_back(index);
  for (int32_t index : tmpCacheIdList) ParkItem(index);
}

// Does nothing when the item was fully in view at the last refresh. Needs InitData first, since
// col or row is the divisor.
void DynamicScrollView::ScrollToWithDuration(int32_t index, float duration) {
  LayoutRect* content = contentRectTrans.get();
  if (!content) return;
  if (IsVertical()) {
    float pitch = itemHeight + ySpacing;
    float top = pitch * static_cast<float>(index / col);
    if (currStartRenderY <= top && top <= currEndRenderY - pitch) return;
    // Puts the item's top edge at mid-view: index 30 in 3 columns at pitch 110 has top 1100, and a
    // 500 high view gives 850. The lower bound is applied last, so content shorter than the view,
    // whose maxContentY is negative, goes to 0.
    float target = std::max(minContentY, std::min(top - scrollViewHeight * 0.5f, maxContentY));
    engine::Tweens::MoveAnchored3D(content, {0, target, 0}, duration);
  } else {
    float pitch = itemWidth + xSpacing;
    float left = pitch * static_cast<float>(index / row);
    // Works with the distance scrolled, which is the negated content x; the target is negated back
    // for the tween.
    float s = -currStartRenderX;
    if (s <= left && left <= s + scrollViewWidth - pitch) return;
    float target = std::max(minContentX, std::min(left - scrollViewWidth * 0.5f, maxContentX));
    engine::Tweens::MoveAnchored3D(content, {-target, 0, 0}, duration);
  }
}

void DynamicScrollView::ScrollTo(Vector2 anchorPos, float duration) {
  LayoutRect* content = contentRectTrans.get();
  if (!content) return;
  // Only y is clamped; x is passed on as given.
  float y = std::max(minContentY, std::min(anchorPos.y, maxContentY));
  if (duration > 0)
    engine::Tweens::MoveAnchored(content, {anchorPos.x, y}, duration);
  else
    content->SetAnchoredPosition({anchorPos.x, y});
}

// Fills the shown cells again without moving them or working out the window.
void DynamicScrollView::JustRefreshRenderedData() {
  // OnFill may change the list (a script may even lay it out again), so it walks a copy.
  std::vector<std::pair<int32_t, engine::Ref<DynamicScrollViewCell>>> shown(renderedItemIndexDict.begin(),
                                                                            renderedItemIndexDict.end());
  for (auto& [index, cell] : shown) Fill(index, cell.get());
}

engine::Vector2 DynamicScrollView::GetItemRect(int32_t) const { return {itemWidth, itemHeight}; }

}  // namespace brix
