#pragma once
// The full-screen loading overlay, built once from the built-in object template "LoadingCanvas"
// (the bundles may not be ready when it is first needed) and kept for the whole run under the
// singleton's own object. Show and hide switch the canvas on the overlay's root.
#include "core/BrixSingleton.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace brix {

class CSLoading : public BrixSingleton<CSLoading> {
 public:
  static constexpr const char* kTemplateName = "LoadingCanvas";

  engine::Ref<engine::SceneObject> loadingObj;  // the overlay, once copied from its template
  engine::Ref<engine::Canvas> loadingCanvas;    // the canvas on its root

  void ShowLoading();
  void HideLoading();

 protected:
  void InitOnCreate() override;

 private:
  void SwitchCanvas(bool on);
};

}  // namespace brix
