/*
 * Copies the script host's memory text into a label each frame, on an object marked to outlive
 * scene loads.
 */
#include "script/LuaMemoryDebuger.h"

#include "core/AppConfig.h"
#include "engine/SceneObject.h"
#include "script/BrixLuaEngine.h"

namespace brix {

void LuaMemoryDebuger::OnCreate() {
  sceneObject()->MarkSurvivesSceneLoad();
  AppConfig* config = AppConfig::Inst();
  // A missing config counts as not being a development channel.
  if (!config || !config->IsDevelopmentChannel()) sceneObject()->SetActive(false);
}

void LuaMemoryDebuger::OnFrame() {
  if (BrixLuaEngine::IsNull()) return;
  if (mText) mText->text = BrixLuaEngine::Inst()->GetLuaMemory();
}

}  // namespace brix
