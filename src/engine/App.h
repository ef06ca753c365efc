#pragma once
// The frame loop. One frame:
//   time step -> input -> first-frame steps -> per-frame steps -> frame tasks -> tweens
//   -> after-update steps -> render -> end-of-frame work (destruction, scene switch, preferences)
// Exactly one App exists at a time; it owns every scene and scene object.
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace engine {

enum class FramePhase { Input, Tweens, Render, EndOfFrame };
inline constexpr size_t kFramePhases = 4;

class App {
 public:
  App();
  virtual ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The running app; throws when there is none.
  static App& Current();
  static App* Get();

  // Runs one frame whose real duration was `realDelta` seconds.
  void RunFrame(double realDelta);

  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }

  // Scenes by name: a builder registered from code, else the scene-file loader.
  using SceneBuilder = std::function<void()>;
  void RegisterScene(const std::string& name, SceneBuilder builder);
  // The loader reads and checks a scene's file and returns what builds it, or null (after its
  // message) when there is no such scene or it cannot be read; the active scene then stays.
  using SceneFileLoader = std::function<SceneBuilder(const std::string& name)>;
  void SetSceneFileLoader(SceneFileLoader loader);
  // Replaces the active scene at the end of this frame. Returns false (and logs) for an unknown name.
  bool LoadScene(const std::string& name);

  // Destruction at the end of the frame, or after `delay` seconds of game time.
  void Destroy(Object* o, float delay = 0);
  // Destruction now; the memory is released at the end of the frame.
  void DestroyImmediate(Object* o);

  // Every component of a kind in the loaded scenes.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* s : {persistent_.get(), active_.get()})
      for (const auto& r : s->roots())
        for (auto* t : r->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }

  int AddPhaseHook(FramePhase phase, std::function<void()> fn);
  void RemovePhaseHook(int id);
  // Keeps `owner` alive until the app ends, as a hook's captures are, without a call per frame.
  void KeepUntilEnd(std::shared_ptr<const void> owner) { keptUntilEnd_.push_back(std::move(owner)); }

  // Destroys every object (with its hooks) and ends every task; the destructor calls it too.
  void Shutdown();

  // Asks the loop to end; the player exits with `code`.
  void Quit(int code = 0);
  bool quitRequested() const;

  // Frame-loop internals used by behaviours and tasks.
  void BehaviourBecameLive(Behaviour* b);
  void BehaviourStoppedLive(Behaviour* b);
  // The base OnFrame / OnLateFrame ran: the behaviour's kind has no such step.
  void BehaviourHasNoFrameHook(Behaviour* b, bool late);
  void RunCreate(Behaviour* b);
  void DestroyTree(SceneObject* o);
  TaskRef StartTask(Behaviour* host, Task task);
  void CancelTasksOf(Behaviour* host);
  void TaskEnded(Behaviour* host);
  void Resume(const std::shared_ptr<TaskState>& t);
  // Calls a hook, logging whatever it throws at exception level.
  template <class F>
  static void Guard(F&& f) noexcept {
    try {
      f();
    } catch (...) {
      LogCurrentException();
    }
  }
  static void LogCurrentException();

 private:
  void DisableBehaviour(Behaviour* b);
  void DestroyComponent(Component* c);
  void RunFirstFrames();
  template <bool kLate>
  void RunFrameList();
  void RunTasks();
  void RunPhase(FramePhase p);
  void EndOfFrame();
  void SwitchScene(const std::string& name);
  void Keep(std::shared_ptr<Object> o) { graveyard_.push_back(std::move(o)); }

  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::map<std::string, SceneBuilder> builders_;
  SceneFileLoader sceneFileLoader_;
  std::string pendingScene_;

  // Live behaviours in the order they became live, one list per hook; a removed one leaves a
  // null hole, compacted at the end of a frame. While a pass runs over a list, behaviours added
  // to it wait in `added` (their slots count on from the end of `items`), so the pass never sees
  // `items` move and needs no check per call beyond the hole.
  struct FrameList {
    std::vector<Behaviour*> items;
    std::vector<Behaviour*> added;
    size_t holes = 0;
    bool running = false;
  };
  void AddTo(FrameList& list, int32_t& slot, Behaviour* b);
  void RemoveFrom(FrameList& list, int32_t& slot);
  void Compact(FrameList& list, bool late);
  void AddToFrameLists(Behaviour* b);
  FrameList frameList_;
  FrameList lateList_;
  std::vector<Ref<Behaviour>> firstFrameQueue_;
  std::vector<std::shared_ptr<TaskState>> tasks_;
  struct Delayed {
    Ref<Object> target;
    double at;
  };
  std::vector<Delayed> destroyQueue_;
  std::vector<std::shared_ptr<Object>> graveyard_;
  struct Hook {
    int id;
    std::function<void()> fn;
  };
  // One deque per phase, so hooks added while one runs leave the running one where it is and a
  // phase without hooks costs nothing; removed hooks lose their id at once and leave their deque
  // when no phase is running.
  std::array<std::deque<Hook>, kFramePhases> hooks_;
  std::vector<std::shared_ptr<const void>> keptUntilEnd_;
  int runningPhases_ = 0;
  bool removedHooks_ = false;
  int nextHookId_ = 1;
  App* previous_ = nullptr;
  bool shutDown_ = false;
};

}  // namespace engine
