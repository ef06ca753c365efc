/*
 * Holds the host types scripts may reach, and the members kept from them, as tables that are built
 * on first use and then stay unchanged. LuaCallHost is a fixed table, while ExportedTypes starts
 * from a fixed one and appends the script classes found in the component registry, leaving out
 * names that either table already has. Because that merge happens once, a component kind
 * registered after the first ExportedTypes call does not join the list. IsBlackListed answers by
 * scanning the rows of BlackList.
 */
#include "script/LuaGenConfig.h"

#include <deque>

#include "engine/ComponentRegistry.h"
#include "script/ComponentType.h"

namespace brix {
namespace {
// Used as the missing text of an entry, which marks the type as skipped and says why.
constexpr const char* kAsTables = "lists cross as Lua tables";
constexpr const char* kAsFunctions = "callbacks cross as Lua functions";
}  // namespace

const std::vector<LuaGenHostType>& LuaGenConfig::LuaCallHost() {
  static const std::vector<LuaGenHostType> list = {
      {"object", "the host language has no common root object"},
      {"Engine.Object"},
      {"Engine.Prefs"},
      {"Engine.Vector2"},
      {"Engine.Vector3"},
      {"Engine.Vector4"},
      {"Engine.Quaternion"},
      {"Engine.Color"},
      {"Engine.ByteColor"},
      {"Engine.Time"},
      {"Engine.SceneObject"},
      {"Engine.Component"},
      {"Engine.Behaviour"},
      {"Engine.Transform"},
      {"Engine.Resources"},
      {"Engine.TextAsset"},
      {"Engine.CurveKey"},
      {"Engine.AnimationCurve"},
      {"Engine.AnimationClip"},
      {"Engine.ScriptBehaviour"},
      {"Engine.Math"},
      {"list of integers", kAsTables},
      {"callback (string)", kAsFunctions},
      {"callback (bool)", kAsFunctions},
      {"callback (int)", kAsFunctions},
      {"callback (64-bit int)", kAsFunctions},
      {"callback (float)", kAsFunctions},
      {"callback (int, scene object)", kAsFunctions},
      {"Engine.Log"},
      {"Engine.LayoutRect"},
      {"Engine.Image"},
      {"Engine.TextLabel"},
      {"Engine.RawImage"},
      {"Engine.Button"},
      {"Engine.AnimationPlayer"},
      {"Engine.AnimationController"},
      {"DynamicScrollView"},
      {"TypeTextComponent"},
      {"SceneObjectLuaBridge"},
      {"Engine.LayoutElement"},
      {"list of strings", kAsTables},
      {"TypeTextComponent"},
      {"Engine.SoundClip"},
      {"BrixLocalSave"},
      {"Engine.File"},
      {"Engine.SpriteRenderer"},
      {"BrixAD"},
      {"UIPointHandler"},
      {"Engine.PointerEvent"},
      {"DragClickObj"},
      {"Engine.Camera"},
      {"Engine.Mask"},
      {"Engine.AspectRatioFitter"},
      {"Engine.Font"},
      {"ShatterImage"},
      {"IconAnimator"},
      {"GrayscaleController"},
  };
  return list;
}

const std::vector<LuaGenHostType>& LuaGenConfig::ExportedTypes() {
  static const std::vector<LuaGenHostType> list = {
      {"BrixResMgr"},
      {"BrixVersionManagerUI"},
      {"AppConfig"},
      {"GlobalLoginData"},
      {"BrixEventParam"},
      {"BrixIntEventParam"},
      {"BrixChain"},
      {"BrixChainExecutor"},
      {"TypeTextComponentUtility"},
      {"BrixUIManager"},
      {"BadWordsDetection"},
      {"BrixUtils"},
      {"LuaInterface"},
      {"ComponentType"},
      // The game's scripts also read texts, send events and start the host again.
      {"BrixGameConfig"},
      {"BrixEventManager"},
      {"BrixLuaEngine"},
  };
  static const std::vector<LuaGenHostType> withKinds = [] {
    std::vector<LuaGenHostType> out = list;
    // A deque keeps its strings in place when it grows at the end, so the pointers taken with
    // c_str stay valid; a vector could move them. It is static because the entries outlive this
    // lambda.
    static std::deque<std::string> names;  // the entries point into it
    // Has to come before the loop over the registry, so that the kinds it registers are seen
    // there.
    RegisterKindsWithIds();
    // Searches out as it stands at the moment of the call, so two kinds with the same scriptClass
    // give one entry. An entry with a missing text counts as listed too.
    auto listed = [&out](const std::string& name) {
      const std::vector<LuaGenHostType>* lists[] = {&LuaCallHost(), &out};
      for (const auto* l : lists)
        for (const LuaGenHostType& t : *l)
          if (name == t.name) return true;
      return false;
    };
    for (const engine::ComponentInfo* kind : engine::ComponentRegistry::All())
      if (!kind->scriptClass.empty() && !listed(kind->scriptClass))
        out.push_back({names.emplace_back(kind->scriptClass).c_str()});
    return out;
  }();
  return withKinds;
}

const std::vector<std::vector<std::string>>& LuaGenConfig::BlackList() {
  // Members this engine has only for the scene data. (It has none that exist only in an editor
  // or on some platforms, so no rows for those.)
  static const std::vector<std::vector<std::string>> rows = {
      {"SceneObjectLuaBridge", "Links"},
  };
  return rows;
}

bool LuaGenConfig::IsBlackListed(std::string_view type, std::string_view member) {
  // Both names must match exactly, including case; cells after the second are not compared.
  for (const auto& row : BlackList())
    if (row.size() >= 2 && row[0] == type && row[1] == member) return true;
  return false;
}

}  // namespace brix
