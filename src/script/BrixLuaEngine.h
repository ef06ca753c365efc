#pragma once
// The behaviour that owns the one script environment: on its first frame it creates the
// environment, runs the entry chunk "Main" out of the bundles, and from then on calls the
// scripts' OnMonoUpdate every frame and OnMonoLateUpdate after all per-frame updates, with a
// full collection of script garbage every LuaEngineConfig.lua.gc_time seconds of real time (at
// least 10). Placed on a scene object by the scene data; not a singleton, but the host whose
// environment runs is BrixLuaEngine::Inst().
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/TextLabel.h"
#include "luabind/LuaState.h"
#include "script/ComponentKind.h"

namespace brix {

class BrixLuaEngine : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "BrixLuaEngine"; }

  // Component kind ids (ComponentType) to kinds, made on first use from the kinds' declarations
  // (ComponentTypes.cpp) and never changed. The reserved ids (28, 31, 35) have no entry.
  static const std::map<int, ComponentKind>& kComponentTypes();
  static const ComponentKind* FindComponentType(int id);

  // Optional memory read-out, set in the scene data; hidden outside development channels.
  engine::Ref<engine::TextLabel> debugText;

  static BrixLuaEngine* Inst() { return _inst.get(); }
  // No host, or its scene object has been destroyed.
  static bool IsNull() { return Inst() == nullptr; }

  // Whether environments started from here on keep the entries of the API reference. Off: a
  // game never writes its reference (--api-reference builds a state of its own), and building
  // those entries was a fair part of every start. Tests that look at the bindings turn it on.
  static inline bool keepApiReference = false;
  // Where tools that show frame times want the seconds spent in the scripts' per-frame functions
  // added up; null (the default) measures nothing.
  static inline double* scriptSeconds = nullptr;

  // Seconds the scripts may hold one frame before the call running then is stopped with a
  // script error (a loop that never ends would freeze the game); 0: no limit. Read when an
  // environment starts. The player sets it in development mode.
  static inline double scriptTimeLimit = 0;

  // Creates the environment and runs the entry chunk; nothing while an environment runs.
  void StartLuaEngine();
  // Calls the global function `funcName` without arguments when there is one.
  void CallLuaFunction(const std::string& funcName);
  // The global `name` as a function (an empty one when absent or not callable).
  luab::LuaFunction GetLuaFunction(const std::string& name) const;
  // The global at a dotted path converted to T; none when absent. Defined for the types the
  // shell asks for (bool, int, double, std::string) in BrixLuaEngine.cpp.
  template <class T>
  std::optional<T> GetValue(const std::string& name) const;
  void Release();
  void Restart();

  // A running environment with its per-frame functions, held aside while another one starts.
  struct Environment {
    std::unique_ptr<luab::State> lua;
    luab::LuaFunction onMonoUpdate, onMonoLateUpdate;
    float gcTime = 10;
    bool mainFailed = false;
  };
  // Takes the running environment out, open, and leaves the host released; Release closes it.
  Environment TakeEnvironment();
  // Closes the running environment and runs `env` (from TakeEnvironment) again.
  void PutEnvironment(Environment env);
  std::string GetLuaMemory();

  // The running environment, or nullptr.
  luab::State* lua() const { return _lua.get(); }
  float gcTime() const { return _gcTime; }
  double lastGCTime() const { return _lastGCTime; }
  // True when the last start's entry chunk was missing or failed; the host runs on regardless.
  bool mainFailed() const { return _mainFailed; }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnLateFrame() override;
  void OnDestroy() override;

 private:
  void CallTimed(const luab::LuaFunction& f);
  bool DoStringWithException(const std::optional<std::vector<uint8_t>>& chunk, const std::string& chunkName);
  static std::optional<std::string> CustomLuaLoader(std::string& filepath);

  static inline engine::Ref<BrixLuaEngine> _inst;
  std::unique_ptr<luab::State> _lua;
  luab::LuaFunction onMonoUpdate;
  luab::LuaFunction onMonoLateUpdate;
  double _lastGCTime = 0;
  float _gcTime = 10;
  bool _mainFailed = false;
  float total = 0, used = 0, unused = 0, heap = 0, heap_used = 0, lua_ = 0;
};

}  // namespace brix
