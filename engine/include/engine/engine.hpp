#pragma once
// The engine: owns the scene objects, the scene build list, time, the random
// source and the routine scheduler, and runs frames in a fixed order:
//
//   1 advance time            5 OnFrame                 9 render
//   2 first-frame calls       6 due routines and calls 10 end-of-frame routines
//   3 physics (3D, then 2D)   7 tweens                 11 deferred destroys, scene load
//   4 pointer (UI, then 3D)   8 OnLateFrame
//
// The subsystems (physics, pointer, cameras, navigation, tweens, back ends)
// live in the folders above this one: each is a service of the engine, made on
// first use, that hooks itself into stages 3, 4, 7 and 9 with AddStageHook.
// Each names its own accessor, e.g. PhysicsWorld::Of(engine), the same as
// engine.Service<PhysicsWorld>().

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/random.hpp"
#include "engine/ref.hpp"
#include "engine/routine_scheduler.hpp"
#include "engine/scene_object.hpp"
#include "engine/time.hpp"

namespace engine {

// A template builds an object tree under a root the engine made for it.
struct Template {
  std::string name;
  std::function<void(SceneObject& root)> build;
};

// One entry of the scene build list.
struct SceneDefinition {
  std::string name;
  std::function<void(Engine& engine)> build;
};

// Hooks of one stage run in the order they were added.
enum class FrameStage { Physics, Physics2D, Pointer, Tweens, Render };

class PreferenceStore;

class Engine {
 public:
  explicit Engine(uint32_t seed = 5489u);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine most recently made and still alive.
  static Engine& Current();
  static bool HasCurrent();

  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  Random& random() { return random_; }
  RoutineScheduler& routines() { return routines_; }

  // The preference store. It keeps values in memory until the app hands the engine
  // one backed by the data folder; pending changes are written at the end of every
  // frame and when the engine shuts down.
  PreferenceStore& preferences();
  void SetPreferences(std::unique_ptr<PreferenceStore> store);

  // --- objects ---
  // A new, active object, at the top or under `parent` (local values zero).
  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Builds a template's tree; its components get OnCreated and OnEnabled (when
  // active) before this returns. Under `parent`, the template's local placement
  // is kept. The root comes back as a reference that reads empty once destroyed:
  //
  //   engine::Ref<engine::SceneObject> shot = Instantiate(bulletTemplate);
  //   shot->transform().SetPosition(muzzle);
  Ref<SceneObject> Instantiate(const Template& source, Transform* parent = nullptr);
  // Same, placed at a world position and rotation.
  Ref<SceneObject> Instantiate(const Template& source, const Vector3& position,
                               const Quaternion& rotation, Transform* parent = nullptr);

  // Destroys at the end of the frame: OnDisabled, then OnDestroyed, then the
  // object and its subtree are gone and references to them read empty.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  // The same through a reference; one that reads empty is let be.
  template <typename T>
  void Destroy(const Ref<T>& object) {
    if (T* o = object.Get()) Destroy(*o);
  }
  // The object's root survives scene loads from now on.
  void MarkSurvivesSceneLoad(SceneObject& object);

  // Lookups among the active objects; the results read empty once destroyed.
  Ref<SceneObject> Find(std::string_view name) const;
  Ref<SceneObject> FindWithTag(std::string_view tag) const;
  std::vector<Ref<SceneObject>> FindAllWithTag(std::string_view tag) const;
  template <typename T>
  Ref<T> FindObjectOfType() const;
  template <typename T>
  std::vector<Ref<T>> FindObjectsOfType() const;
  size_t ObjectCount() const { return objects_.size(); }
  std::vector<SceneObject*> RootObjects() const;

  // --- scenes ---
  void SetBuildList(std::vector<SceneDefinition> scenes);
  size_t SceneCount() const { return buildList_.size(); }
  // Loads at the end of the current frame: everything not marked to survive is
  // destroyed, then the scene is built.
  void LoadScene(int index);
  // Builds scene `index` now (start-up, before the first frame).
  void LoadSceneImmediately(int index);
  int ActiveSceneIndex() const { return activeScene_; }
  const std::string& ActiveSceneName() const;

  // --- frames ---
  void Step(double unscaledDelta);
  // Steps `frames` frames of `delta` seconds each, back to back.
  void RunFrames(int frames, double delta = 1.0 / 60.0);
  int AddStageHook(FrameStage stage, std::function<void()> hook);
  void RemoveStageHook(int id);

  // A per-engine subsystem of type T, made on first use (from this engine when
  // T takes one) and torn down after every object is gone, newest first.
  template <typename T>
  T& Service();

  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Counters for tests and benchmarks.
  size_t FrameListSize() const { return frameList_.size() - frameHoles_; }

 private:
  friend class SceneObject;
  friend class Component;
  friend class Transform;

  // Lifecycle plumbing.
  void OnAttached(Component& c);
  void Create(Component& c);
  void Refresh(Component& c);
  void HierarchyActiveChanged(SceneObject& object);
  // After a parent change: pending destroy follows the new parent.
  void DestroyMarkChanged(SceneObject& object);
  void AddToFrameList(Component& c);
  void RemoveFromFrameList(Component& c);
  void RemoveFromFirstFrameQueue(Component& c);
  void CompactFrameList();
  void AwakenPending();
  void BeginBuild() { ++buildDepth_; }
  void EndBuild();
  // Holds the build depth raised for one template or scene build, however it ends.
  struct BuildScope {
    explicit BuildScope(Engine& e) : engine(e) { engine.BeginBuild(); }
    ~BuildScope() { engine.EndBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
    Engine& engine;
  };

  void RunFirstFrameCalls();
  void RunFrameCalls(bool late);
  void RunStage(FrameStage stage);
  void ProcessDestroys();
  void DestroyObjectNow(SceneObject& object);
  void DestroyComponentNow(Component& c);
  void Unregister(SceneObject& object);
  void BuildScene(int index);

  TimeState time_;
  Random random_;
  RoutineScheduler routines_;
  Engine* previous_ = nullptr;

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Component*> frameList_;
  size_t frameHoles_ = 0;
  std::vector<Component*> firstFrameQueue_;
  int buildDepth_ = 0;
  std::vector<Ref<Component>> pendingCreation_;
  // The lists of one activation change, kept for the next: one set per depth,
  // since an OnEnabled or OnDisabled call may activate or deactivate again.
  struct ActivationLists {
    std::vector<SceneObject*> changed;
    std::vector<Ref<Component>> components;
  };
  std::vector<std::unique_ptr<ActivationLists>> activationLists_;
  size_t activationDepth_ = 0;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;

  std::vector<SceneDefinition> buildList_;
  int activeScene_ = -1;
  int pendingScene_ = -1;

  struct StageHook {
    int id;
    FrameStage stage;
    std::function<void()> hook;
  };
  // A deque, so that a hook may add hooks (a service made on first use) while
  // the stages run; a removed hook is cleared then, and erased between frames.
  std::deque<StageHook> stageHooks_;
  bool runningStage_ = false;
  int nextHookId_ = 1;
  bool quitRequested_ = false;
  bool tearingDown_ = false;

  struct ServiceEntry {
    const void* key;
    std::shared_ptr<void> instance;
  };
  template <typename T>
  static inline const char serviceKey_ = 0;
  // Where T was found last, in whichever engine: tried first, and taken only
  // when that engine's entry there holds T (services are only ever added).
  template <typename T>
  static inline thread_local size_t serviceHint_ = 0;
  std::vector<ServiceEntry> services_;
  std::unique_ptr<PreferenceStore> preferences_;
};

template <typename T>
T& Engine::Service() {
  const void* key = &serviceKey_<T>;
  size_t& hint = serviceHint_<T>;
  if (hint < services_.size() && services_[hint].key == key) return *static_cast<T*>(services_[hint].instance.get());
  for (size_t i = 0; i < services_.size(); ++i) {
    if (services_[i].key != key) continue;
    hint = i;
    return *static_cast<T*>(services_[i].instance.get());
  }
  std::shared_ptr<T> made;
  if constexpr (std::is_constructible_v<T, Engine&>) made = std::make_shared<T>(*this);
  else made = std::make_shared<T>();
  T& ref = *made;
  services_.push_back({key, std::move(made)});
  hint = services_.size() - 1;
  return ref;
}

template <typename T>
Ref<T> Engine::FindObjectOfType() const {
  for (const auto& o : objects_)
    if (o->ActiveInHierarchy())
      if (Ref<T> t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <typename T>
std::vector<Ref<T>> Engine::FindObjectsOfType() const {
  std::vector<Ref<T>> out;
  for (const auto& o : objects_)
    if (o->ActiveInHierarchy())
      for (auto& t : o->GetComponents<T>()) out.push_back(std::move(t));
  return out;
}

// Shorthands on the current engine, for game code.
inline Ref<SceneObject> Instantiate(const Template& source, Transform* parent = nullptr) {
  return Engine::Current().Instantiate(source, parent);
}
inline Ref<SceneObject> Instantiate(const Template& source, const Vector3& position,
                                    const Quaternion& rotation, Transform* parent = nullptr) {
  return Engine::Current().Instantiate(source, position, rotation, parent);
}
inline void Destroy(SceneObject& object) { Engine::Current().Destroy(object); }
inline void Destroy(Component& component) { Engine::Current().Destroy(component); }
template <typename T>
void Destroy(const Ref<T>& object) {
  Engine::Current().Destroy(object);
}

// Runs frames with a fixed delta and never sleeps: tests, benchmarks, automation.
class HeadlessRunner {
 public:
  explicit HeadlessRunner(Engine& engine, double fixedDelta = 1.0 / 60.0)
      : engine_(engine), fixedDelta_(fixedDelta) {}
  void Run(int frames) { engine_.RunFrames(frames, fixedDelta_); }
  // Runs until `done` answers true or `maxFrames` have passed; returns the frames run.
  int RunUntil(const std::function<bool()>& done, int maxFrames);
  double FixedDelta() const { return fixedDelta_; }

 private:
  Engine& engine_;
  double fixedDelta_;
};

}  // namespace engine
