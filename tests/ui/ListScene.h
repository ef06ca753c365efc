#pragma once
// A DynamicScrollView on a viewport of a given size, with a cell template of a given size, for
// the list's tests and benchmark. The content rectangle hangs from the viewport's top-left
// corner and the cells from the content's, so an anchored position is an offset from there.
#include <memory>
#include <string>
#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/SceneObject.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiObject.h"
#include "ui/DynamicScrollView.h"
#include "ui/DynamicScrollViewCell.h"
#include "ui/WidgetComponents.h"

namespace uitest {

inline std::shared_ptr<engine::ObjectTemplate> CellTemplate(engine::Vector2 size) {
  brix::RegisterWidgetComponents();
  std::string json = R"({"name": "Cell", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
      "sizeDelta": [)" +
                     std::to_string(size.x) + ", " + std::to_string(size.y) +
                     R"(]}, "components": [{"type": "DynamicScrollViewCell"}]})";
  return std::make_shared<engine::ObjectTemplate>(engine::ComponentRegistry::Parse(json, "Cell"));
}

struct ListScene {
  engine::SceneObject* root = nullptr;
  engine::ScrollView* scroll = nullptr;
  engine::LayoutRect* content = nullptr;
  brix::DynamicScrollView* list = nullptr;
  std::shared_ptr<engine::ObjectTemplate> cell;

  // Under `canvas` (with an image that takes the pointer), or a root of the scene.
  ListScene(engine::Vector2 viewSize, engine::Vector2 cellSize, bool vertical = true,
            engine::SceneObject* canvas = nullptr) {
    root = engine::SceneObject::Create("List", canvas);
    engine::EnsureLayoutRect(root)->SetSizeDelta(viewSize);
    if (canvas) root->AddComponent<engine::Image>();
    content = engine::EnsureLayoutRect(engine::SceneObject::Create("Content", root));
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({0, 1});
    content->SetPivot({0, 1});
    scroll = root->AddComponent<engine::ScrollView>();
    scroll->content = content;
    scroll->vertical = vertical;
    scroll->horizontal = !vertical;
    scroll->movementType = engine::ScrollMovement::Unrestricted;  // the tests place the content
    scroll->inertia = false;
    list = root->AddComponent<brix::DynamicScrollView>();
    cell = CellTemplate(cellSize);
    list->SetCellTemplate(cell.get());
  }

  // The shown indices, ascending.
  std::vector<int> Shown() const {
    std::vector<int> out;
    for (const auto& [index, c] : list->renderedItemIndexDict) out.push_back(index);
    return out;
  }
  engine::LayoutRect* CellRect(int index) const {
    return list->renderedItemIndexDict.at(index)->rectTrans.get();
  }
  void MoveContent(engine::Vector2 p) { content->SetAnchoredPosition(p); }
};

inline std::vector<int> Range(int first, int last) {
  std::vector<int> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}

}  // namespace uitest
