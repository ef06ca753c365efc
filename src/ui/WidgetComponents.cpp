// The template fields of the widget and effect kinds. A widget adds its fields to Register.
#include "ui/WidgetComponents.h"

#include "engine/ComponentRegistry.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "ui/CSFunctionIconCtrl.h"
#include "ui/CommonButton.h"
#include "ui/DragClickObj.h"
#include "ui/DynamicScrollView.h"
#include "ui/DynamicScrollViewCell.h"
#include "ui/GridLayoutGroupSizeFilter.h"
#include "ui/UIPointHandler.h"

namespace brix {
namespace {

constexpr engine::EnumName kGridFilterTypes[] = {{0, "None"}, {1, "DynamicWidth"}, {2, "dynamicHeight"}};

void Register() {
  using engine::ComponentRegistry;
  using V = DynamicScrollView;
  // The callbacks (OnFill, the relays' handlers) are code, which templates do not hold.
  ComponentRegistry::Register<DynamicScrollView>("DynamicScrollView")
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
      .Field("heightCtrlWidth", &V::heightCtrlWidth);
  ComponentRegistry::Register<DynamicScrollViewCell>("DynamicScrollViewCell")
      .Field("rectTrans", &DynamicScrollViewCell::rectTrans);
  ComponentRegistry::Register<GridLayoutGroupSizeFilter>("GridLayoutGroupSizeFilter")
      .Enum("filterType", &GridLayoutGroupSizeFilter::filterType, kGridFilterTypes)
      .Field("count", &GridLayoutGroupSizeFilter::count)
      .Field("padding", &GridLayoutGroupSizeFilter::padding);
  ComponentRegistry::Register<UIPointHandler>("UIPointHandler");
  ComponentRegistry::Register<DragClickObj>("DragClickObj");
  ComponentRegistry::Register<CommonButton>("CommonButton")
      .Field("btn", &CommonButton::btn)
      .Field("clickerTrans", &CommonButton::clickerTrans)
      .Field("mLabel", &CommonButton::mLabel);
  ComponentRegistry::Register<CSFunctionIconCtrl>("CSFunctionIconCtrl")
      .Field("R_Support_Button", &CSFunctionIconCtrl::R_Support_Button);
}

}  // namespace

void RegisterWidgetComponents() { engine::ComponentRegistry::AddRegistrar(&Register); }

}  // namespace brix
