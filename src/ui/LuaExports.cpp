// The widgets and effects as scripts see them, each as a global of its own name. A widget adds
// its registration function here and its name to the export list (script/LuaGenConfig.cpp).
#include "ui/LuaExports.h"

#include "engine/SceneObject.h"
#include "engine/assets/ObjectTemplate.h"
#include "luabind/ExportClass.h"
#include "ui/DragClickObj.h"
#include "ui/DynamicScrollView.h"
#include "ui/UIPointHandler.h"

namespace brix {
namespace {

using luab::ExportClass;

void RegisterDynamicScrollView(luab::State& s) {
  using V = DynamicScrollView;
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
      .Method("SetCellTemplate", &V::SetCellTemplate, "Sets the cell template.")
      .Method("OverrideItemWidthHeight", &V::OverrideItemWidthHeight,
              "Cell size for the next InitData; 0 or less: the template's.")
      .Method("InitData",
              luab::Overload(
                  +[](V& v, int32_t count) { v.InitData(count); },
                  +[](V& v, int32_t count, bool toPosZero) { v.InitData(count, toPosZero); }),
              "InitData(count[, toPosZero = true]): lays the list out for count items.")
      .Method(
          "ScrollTo",
          luab::Overload(
              +[](V& v, int32_t index) { v.ScrollTo(index); },
              +[](V& v, engine::Vector2 p) { v.ScrollTo(p); },
              +[](V& v, engine::Vector2 p, float duration) { v.ScrollTo(p, duration); }),
          "ScrollTo(index) brings an item's row into view; ScrollTo(position[, seconds]) moves the content.")
      .Method("ScrollToWithDuration", &V::ScrollToWithDuration,
              "Brings an item's row (column) into view over seconds.")
      .Method("Refresh",
              luab::Overload(
                  +[](V& v) { v.Refresh(); }, +[](V& v, bool dataChanged) { v.Refresh(dataChanged); }),
              "Refresh([dataChanged = false]): recomputes the window now; true fills every shown cell again.")
      .Method("JustRefreshRenderedData", &V::JustRefreshRenderedData, "Fills every shown cell again.")
      .Method("GetItemRect", &V::GetItemRect, "(itemWidth, itemHeight) of an item.");
}

// Relays have no component kind id: scripts find them on an object through these two.
template <class T>
T* Find(engine::SceneObject* o) {
  return o ? o->GetComponent<T>() : nullptr;
}
template <class T>
T* Add(engine::SceneObject* o) {
  if (!o) throw std::invalid_argument("no scene object to add the relay to");
  return o->AddComponent<T>();
}

void RegisterUIPointHandler(luab::State& s) {
  using H = UIPointHandler;
  ExportClass<H>(s, "UIPointHandler", "Passes the pointer events of its UI object on to script functions.")
      .Base<engine::Behaviour>()
      .Static("Get", &Find<H>, "The relay on a scene object, or nil.")
      .Static("Add", &Add<H>, "Adds a relay to a scene object.")
      .Property("onClick", &H::onClick, "function(event) on a click.")
      .Property("onDown", &H::onDown, "function(event) on a press.")
      .Property("onUp", &H::onUp, "function(event) on a release.")
      .Property("onEnter", &H::onEnter, "function(event) when the pointer comes onto it.")
      .Property("onExit", &H::onExit, "function(event) when the pointer leaves it.")
      .Property("onMove", &H::onMove, "function(event) when the pointer moves over it.")
      .Method("OnPointerClick", &H::OnPointerClick, "Relays a click event record.")
      .Method("OnPointerDown", &H::OnPointerDown, "Relays a press event record.")
      .Method("OnPointerUp", &H::OnPointerUp, "Relays a release event record.")
      .Method("OnPointerEnter", &H::OnPointerEnter, "Relays an enter event record.")
      .Method("OnPointerExit", &H::OnPointerExit, "Relays an exit event record.")
      .Method("OnPointerMove", &H::OnPointerMove, "Relays a move event record.");
}

void RegisterDragClickObj(luab::State& s) {
  ExportClass<DragClickObj>(s, "DragClickObj", "Reports a click with its screen and local position.")
      .Base<engine::Behaviour>()
      .Property("onClickPos", &DragClickObj::onClickPos, "function(screenX, screenY, localX, localY).")
      .Method("OnPointerClick", &DragClickObj::OnPointerClick, "Handles a click event record.");
}

}  // namespace

void AddUiLuaExports(luab::Registrars& out) {
  out["DynamicScrollView"] = &RegisterDynamicScrollView;
  out["UIPointHandler"] = &RegisterUIPointHandler;
  out["DragClickObj"] = &RegisterDragClickObj;
}

}  // namespace brix
