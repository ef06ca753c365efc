#include "engine/App.h"

#include <algorithm>

#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

namespace engine {
namespace {
App* gCurrent = nullptr;
}

Time& time() {
  static Time t;
  return t;
}

App::App()
    : active_(std::make_unique<Scene>("")), persistent_(std::make_unique<Scene>("DontDestroyOnLoad", true)) {
  previous_ = gCurrent;
  gCurrent = this;
  time() = Time{};
  SceneChanges::Note();
  Log::SetMainThread();
}

App::~App() {
  // Runs while this app is still current, because the hooks it triggers may call App::Current().
  Shutdown();
  gCurrent = previous_;
}

void App::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // Everything still alive is destroyed with its hooks, persistent objects last.
  for (Scene* s : {active_.get(), persistent_.get()}) {
    auto roots = s->roots();
    for (auto& r : roots) DestroyTree(r.get());
  }
  for (auto& t : tasks_) {
    if (t->handle) t->handle.destroy();
    t->handle = nullptr;
  }
  tasks_.clear();
  Prefs::Save();
  graveyard_.clear();
}

App& App::Current() {
  if (!gCurrent) throw MissingObjectError("no app is running");
  return *gCurrent;
}
App* App::Get() { return gCurrent; }

void App::LogCurrentException() {
  try {
    // Rethrows the exception being handled to learn its type, so this must be called from inside a
    // catch block; elsewhere a bare throw terminates the program.
    throw;
  } catch (const std::exception& e) {
    Log::Exception(DemangledName(typeid(e)) + ": " + e.what());
  } catch (...) {
    Log::Exception("unknown failure");
  }
}

// ---------------------------------------------------------------------------------------------
// The frame

void App::RunFrame(double realDelta) {
  Time& t = time();
  if (realDelta < 0) realDelta = 0;
  t.realtimeSinceStartup += realDelta;
  t.unscaledDeltaTime = static_cast<float>(realDelta);
  t.unscaledTime += realDelta;
  t.deltaTime = std::min(static_cast<float>(realDelta), t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;
  t.frameCount += 1;

  RunPhase(FramePhase::Input);
  RunFirstFrames();
  RunFrameList<false>();
  RunTasks();
  RunPhase(FramePhase::Tweens);
  RunFrameList<true>();
  RunPhase(FramePhase::Render);
  EndOfFrame();
}

void App::RunPhase(FramePhase p) {
  if (removedHooks_ && runningPhases_ == 0) {
    for (auto& phase : hooks_) std::erase_if(phase, [](const Hook& h) { return h.id == 0; });
    removedHooks_ = false;
  }
  std::deque<Hook>& hooks = hooks_[static_cast<size_t>(p)];
  if (hooks.empty()) return;
  ++runningPhases_;
  for (size_t i = 0; i < hooks.size(); ++i)
    if (hooks[i].id != 0) Guard(hooks[i].fn);
  --runningPhases_;
}

int App::AddPhaseHook(FramePhase phase, std::function<void()> fn) {
  hooks_[static_cast<size_t>(phase)].push_back({nextHookId_, std::move(fn)});
  return nextHookId_++;
}

void App::RemovePhaseHook(int id) {
  // The hook may be the one running now: it stays in place until no phase runs.
  for (auto& phase : hooks_)
    for (Hook& h : phase)
      if (h.id == id && id != 0) {
        h.id = 0;
        removedHooks_ = true;
      }
}

void App::RunFirstFrames() {
  // Behaviours that become live during this step have their first frame in it too.
  for (int round = 0; !firstFrameQueue_.empty() && round < 64; ++round) {
    auto queue = std::move(firstFrameQueue_);
    firstFrameQueue_.clear();
    for (auto& r : queue) {
      Behaviour* b = r.get();
      if (!b) continue;
      // Cleared even when the behaviour is skipped below, so one disabled before its first frame
      // can be queued again.
      b->startQueued_ = false;
      if (!b->live_ || b->started_) continue;
      b->started_ = true;
      Guard([b] { b->OnFirstFrame(); });
      if (b->live_) AddToFrameLists(b);
    }
  }
}

template <bool kLate>
void App::RunFrameList() {
  // Entries added during the pass wait for the next one; removed entries leave a hole. The
  // behaviours of a kind sit packed in its pool in the order they were made, so the pass reads
  // each pool mostly in order.
  FrameList& list = kLate ? lateList_ : frameList_;
  list.running = true;
  Behaviour* const* items = list.items.data();
  const size_t n = list.items.size();
  const auto call = [](Behaviour* b) {
    if constexpr (kLate)
      b->OnLateFrame();
    else
      b->OnFrame();
  };
  // A list longer than the caches waits on each behaviour's first line. The hardware's own
  // fetching ahead keeps up with one pool read in order, but often not with the several pools a
  // list of mixed kinds walks side by side; asking for the behaviour far enough ahead that the
  // request has come back from memory when the call gets there (a few hundred nanoseconds at
  // empty steps) overlaps the waits, and the lines asked for fit the first-level cache meanwhile.
  constexpr size_t kAhead = 256;
  size_t i = 0;
  while (i < n) {
    try {
      for (; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(items[i + kAhead]);
        if (Behaviour* b = items[i]) call(b);
      }
    } catch (...) {
      LogCurrentException();
      ++i;
    }
  }
  list.running = false;
  if (!list.added.empty()) {
    list.items.insert(list.items.end(), list.added.begin(), list.added.end());
    list.added.clear();
  }
}

void App::AddTo(FrameList& list, int32_t& slot, Behaviour* b) {
  if (slot >= 0) return;
  auto& into = list.running ? list.added : list.items;
  into.push_back(b);
  slot = static_cast<int32_t>(list.items.size() + list.added.size() - 1);
}

void App::RemoveFrom(FrameList& list, int32_t& slot) {
  if (slot < 0) return;
  const auto at = static_cast<size_t>(slot);
  (at < list.items.size() ? list.items[at] : list.added[at - list.items.size()]) = nullptr;
  slot = -1;
  ++list.holes;
}

void App::Compact(FrameList& list, bool late) {
  // Once more than a quarter of the list are holes: a compaction then costs at most four steps
  // for each removal since the last one, and a pass steps over few holes.
  if (list.holes * 4 <= list.items.size()) return;
  std::erase(list.items, nullptr);
  for (size_t i = 0; i < list.items.size(); ++i)
    (late ? list.items[i]->lateSlot_ : list.items[i]->frameSlot_) = static_cast<int32_t>(i);
  list.holes = 0;
}

void App::AddToFrameLists(Behaviour* b) {
  if (!b->noFrameHook_) AddTo(frameList_, b->frameSlot_, b);
  if (!b->noLateHook_) AddTo(lateList_, b->lateSlot_, b);
}

void App::BehaviourBecameLive(Behaviour* b) {
  SceneChanges::Note();
  if (b->started_) {
    AddToFrameLists(b);
  } else if (!b->startQueued_) {
    b->startQueued_ = true;
    firstFrameQueue_.emplace_back(b);
  }
}

void App::BehaviourStoppedLive(Behaviour* b) {
  SceneChanges::Note();
  RemoveFrom(frameList_, b->frameSlot_);
  RemoveFrom(lateList_, b->lateSlot_);
}

void App::BehaviourHasNoFrameHook(Behaviour* b, bool late) {
  if (late) {
    b->noLateHook_ = true;
    RemoveFrom(lateList_, b->lateSlot_);
  } else {
    b->noFrameHook_ = true;
    RemoveFrom(frameList_, b->frameSlot_);
  }
}

void App::RunCreate(Behaviour* b) {
  if (b->created_) return;
  // Set first, so a hook that throws or re-enters is not run a second time.
  b->created_ = true;
  Guard([b] { b->OnCreate(); });
}

// ---------------------------------------------------------------------------------------------
// Destruction and scenes

void App::Destroy(Object* o, float delay) {
  if (!o || o->destroyed_) return;
  o->destroyPending_ = true;
  // Due times use game time: at time 10 a delay of 2 is due at 12, and a time scale of 0 holds it
  // back. A negative delay counts as 0.
  destroyQueue_.push_back({Ref<Object>(o), time().time + std::max(0.f, delay)});
}

void App::DisableBehaviour(Behaviour* b) {
  if (!b->live_) return;
  b->live_ = false;
  BehaviourStoppedLive(b);
  App::Guard([b] { b->OnDisable(); });
}

void App::DestroyComponent(Component* c) {
  if (c->IsDestroyed()) return;
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    DisableBehaviour(b);
    CancelTasksOf(b);
    if (b->created_) App::Guard([b] { b->OnDestroy(); });
  }
}

void App::DestroyTree(SceneObject* o) {
  if (o->destroyed_) return;
  auto self = std::static_pointer_cast<SceneObject>(o->shared_from_this());
  o->destroyed_ = true;
  // Children first, so a parent's destroy hook still sees nothing half-gone above it.
  auto children = o->children();
  for (auto& ch : children) DestroyTree(ch.get());
  o->activeInHierarchy_ = false;
  for (auto& c : std::vector<std::shared_ptr<Component>>(o->components_)) {
    DestroyComponent(c.get());
    c->destroyed_ = true;
    Keep(c);
  }
  o->Detach();
  Keep(self);
}

void App::DestroyImmediate(Object* o) {
  if (!o || o->destroyed_) return;
  if (auto* so = dynamic_cast<SceneObject*>(o)) {
    DestroyTree(so);
    return;
  }
  auto* c = dynamic_cast<Component*>(o);
  if (!c || dynamic_cast<Transform*>(c) == c->sceneObject()->transform()) {
    if (c) Log::Error("a Transform cannot be removed from its scene object");
    return;
  }
  auto keep = c->shared_from_this();
  DestroyComponent(c);
  c->destroyed_ = true;
  auto& list = c->sceneObject()->components_;
  std::erase_if(list, [c](const auto& p) { return p.get() == c; });
  SceneChanges::Note();
  Keep(keep);
}

void App::RegisterScene(const std::string& name, SceneBuilder builder) {
  builders_[name] = std::move(builder);
}
void App::SetSceneFileLoader(SceneFileLoader loader) { sceneFileLoader_ = std::move(loader); }

bool App::LoadScene(const std::string& name) {
  // With a loader present an unknown name passes here and can fail later in SwitchScene. A second
  // request in the same frame replaces the first.
  if (builders_.count(name) == 0 && !sceneFileLoader_) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been added to the build");
    return false;
  }
  pendingScene_ = name;
  return true;
}

void App::SwitchScene(const std::string& name) {
  // The new scene is read before the old one goes: one that cannot be loaded leaves the screen
  // as it was instead of empty.
  SceneBuilder builder;
  if (auto it = builders_.find(name); it != builders_.end())
    builder = it->second;
  else if (sceneFileLoader_)
    builder = sceneFileLoader_(name);
  if (!builder) {
    Log::Error("Scene '" + name + "' couldn't be loaded; the scene '" + active_->name() + "' stays");
    return;
  }
  auto old = std::move(active_);
  auto roots = old->roots();
  for (auto& r : roots) DestroyTree(r.get());
  active_ = std::make_unique<Scene>(name);
  old.reset();
  Guard(builder);
}

void App::EndOfFrame() {
  RunPhase(FramePhase::EndOfFrame);
  // Due destructions run in the order they were asked for; one that a destroy hook asks for on
  // the way runs in this pass too, after them.
  const double now = time().time;
  for (std::vector<Ref<Object>> due; !destroyQueue_.empty(); due.clear()) {
    auto firstDue = std::stable_partition(destroyQueue_.begin(), destroyQueue_.end(),
                                          [now](const Delayed& d) { return d.at > now; });
    for (auto it = firstDue; it != destroyQueue_.end(); ++it) due.push_back(std::move(it->target));
    destroyQueue_.erase(firstDue, destroyQueue_.end());
    if (due.empty()) break;
    for (const auto& r : due)
      if (Object* o = r.get()) DestroyImmediate(o);
  }
  if (!pendingScene_.empty()) {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    SwitchScene(name);
  }
  Compact(frameList_, false);
  Compact(lateList_, true);
  std::erase_if(tasks_, [](const auto& t) { return t->done || t->cancelled; });
  Prefs::Save();
  graveyard_.clear();
}

void App::Quit(int code) {
  device().quitRequested = true;
  device().quitCode = code;
}
bool App::quitRequested() const { return device().quitRequested; }

// ---------------------------------------------------------------------------------------------
// Frame tasks

TaskRef App::StartTask(Behaviour* host, Task task) {
  auto h = task.Release();
  if (!h) return {};
  auto state = h.promise().state;
  state->handle = h;
  state->host = Ref<Behaviour>(host);
  if (!host || !host->sceneObject() || !host->sceneObject()->activeInHierarchy()) {
    Log::Error("a frame task cannot start on an inactive or missing object");
    h.destroy();
    state->handle = nullptr;
    state->cancelled = true;
    return TaskRef(state);
  }
  host->tasks_ += 1;
  // Listed before the first step, so that step can cancel its own task through the host.
  tasks_.push_back(state);
  Resume(state);
  return TaskRef(state);
}

void App::TaskEnded(Behaviour* b) { b->tasks_ -= 1; }

void App::Resume(const std::shared_ptr<TaskState>& t) {
  if (t->done || t->cancelled || !t->handle) return;
  t->wait = TaskState::Wait::None;
  // Tells CancelTasksOf that the coroutine is executing; destroying one that is not suspended is
  // undefined, so it only marks the task and the destroy below follows.
  t->running = true;
  t->handle.resume();
  t->running = false;
  auto h = t->handle;
  if (h.done() || t->cancelled) {
    if (h.done()) {
      t->done = true;
      if (t->error) {
        try {
          std::rethrow_exception(t->error);
        } catch (...) {
          LogCurrentException();
        }
      }
    }
    t->handle = nullptr;
    if (Behaviour* b = t->host.get()) b->tasks_ -= 1;
    h.destroy();
  }
}

void App::CancelTasksOf(Behaviour* host) {
  if (host->tasks_ == 0) return;
  for (auto& t : tasks_) {
    if (t->done || t->cancelled || !t->host.Is(host)) continue;
    t->cancelled = true;
    host->tasks_ -= 1;
    if (!t->running && t->handle) {
      auto h = t->handle;
      t->handle = nullptr;
      h.destroy();
    }
  }
}

static bool Ready(const TaskState& t, const Time& now) {
  // Holds a next-frame or timed wait over to a later frame: with frame 10 stored, a wait of 0
  // seconds is not ready until frame 11. Until and OtherTask waits skip this test.
  if (t.frame >= now.frameCount && (t.wait == TaskState::Wait::Frame || t.wait == TaskState::Wait::GameTime ||
                                    t.wait == TaskState::Wait::RealTime))
    return false;
  switch (t.wait) {
    case TaskState::Wait::None:
    case TaskState::Wait::Frame:
      return true;
    case TaskState::Wait::GameTime:
      return now.time >= t.until;
    case TaskState::Wait::RealTime:
      return now.realtimeSinceStartup >= t.until;
    case TaskState::Wait::Until:
      return t.condition();
    case TaskState::Wait::OtherTask:
      return !t.other || t.other->done || t.other->cancelled;
  }
  return true;
}

void App::RunTasks() {
  const Time& now = time();
  const size_t n = tasks_.size();  // tasks started during this pass already ran their first step
  for (size_t i = 0; i < n; ++i) {
    // A copy of the pointer, since Resume may start tasks and make tasks_ reallocate.
    auto t = tasks_[i];
    if (t->done || t->cancelled || t->running) continue;
    bool ready = false;
    try {
      ready = Ready(*t, now);
    } catch (...) {
      LogCurrentException();
      ready = true;  // a failing condition no longer holds the task
    }
    if (ready) Resume(t);
  }
}

}  // namespace engine
