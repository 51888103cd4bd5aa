#include "engine/engine.hpp"

#include <algorithm>
#include <exception>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/log.hpp"
#include "engine/preferences.hpp"

namespace engine {

namespace {
Engine* g_current = nullptr;

// Runs one lifecycle call; an exception ends only that call.
template <typename F>
void SafeCall(Component& c, const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in ") + what + " of " + c.Describe() + ": " + e.what());
  } catch (...) {
    Log::Error(std::string("Exception in ") + what + " of " + c.Describe() + ": unknown exception");
  }
}

// The scene let go leaves free heap behind, as high as the busiest scene yet
// reached, and glibc hands back free pages inside the heap only when asked: a
// long session would keep every scene's high-water mark. Scene loads are rare,
// so the walk over the heap costs nothing a player notices.
void HandBackFreeHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Runs a template's or a scene's builder; whatever it throws ends only the build.
template <typename F>
void GuardBuild(const std::string& what, F&& build) {
  try {
    build();
  } catch (const std::exception& e) {
    Log::Error("Exception while building " + what + ": " + e.what());
  } catch (...) {
    Log::Error("Exception while building " + what + ": unknown exception");
  }
}

void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) {
  out.push_back(&root);
  for (Transform* child : root.transform().Children()) CollectSubtree(child->sceneObject(), out);
}
}  // namespace

Engine::Engine(uint32_t seed) : random_(seed), routines_(time_), previous_(g_current) {
  g_current = this;
}

Engine::~Engine() {
  tearingDown_ = true;
  // OnDestroyed may make new objects; a few rounds clear those too.
  for (int round = 0; round < 8 && !objects_.empty(); ++round) {
    for (SceneObject* root : RootObjects()) Destroy(*root);
    ProcessDestroys();
  }
  routines_.StopAll();
  if (preferences_) preferences_->Flush();
  // Services go last, newest first: every component that used one is gone.
  while (!services_.empty()) services_.pop_back();
  g_current = previous_;
}

Engine& Engine::Current() {
  if (!g_current) std::terminate();  // game code runs only inside an engine
  return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

PreferenceStore& Engine::preferences() {
  if (!preferences_) preferences_ = std::make_unique<PreferenceStore>();
  return *preferences_;
}

void Engine::SetPreferences(std::unique_ptr<PreferenceStore> store) {
  preferences_ = std::move(store);
}

// --- objects ----------------------------------------------------------------

SceneObject& Engine::CreateObject(std::string name, Transform* parent) {
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& o = *owned;
  o.registryIndex_ = objects_.size();
  objects_.push_back(std::move(owned));
  if (parent) o.transform().SetParent(parent, false);
  return o;
}

Ref<SceneObject> Engine::Instantiate(const Template& source, Transform* parent) {
  BuildScope build(*this);
  SceneObject& root = CreateObject(source.name);
  if (source.build)
    GuardBuild("template '" + source.name + "'", [&] { source.build(root); });
  if (parent) root.transform().SetParent(parent, false);
  return Ref<SceneObject>(root);
}

Ref<SceneObject> Engine::Instantiate(const Template& source, const Vector3& position,
                                     const Quaternion& rotation, Transform* parent) {
  BuildScope build(*this);
  Ref<SceneObject> root = Instantiate(source, parent);
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  return root;
}

void Engine::EndBuild() {
  if (--buildDepth_ == 0) AwakenPending();
}

void Engine::AwakenPending() {
  // Creation order: every component in the order it was added. OnCreated may
  // instantiate more; those wake inside their own Instantiate call.
  std::vector<Ref<Component>> pending;
  pending.swap(pendingCreation_);
  for (auto& ref : pending) {
    Component* c = ref.Get();
    if (!c || c->created_ || c->destroyed_) continue;
    if (!c->sceneObject().ActiveInHierarchy()) continue;  // wakes when first activated
    Create(*c);
  }
}

void Engine::OnAttached(Component& c) {
  if (buildDepth_ > 0) {
    pendingCreation_.emplace_back(&c);
    return;
  }
  if (c.sceneObject().ActiveInHierarchy()) Create(c);
}

void Engine::Create(Component& c) {
  c.created_ = true;
  SafeCall(c, "OnCreated", [&] { c.OnCreated(); });
  Refresh(c);
}

void Engine::Refresh(Component& c) {
  const bool want =
      c.created_ && c.enabled_ && !c.destroyed_ && c.sceneObject().ActiveInHierarchy();
  if (want == c.live_) return;
  c.live_ = want;
  if (want) {
    // Listed before the call, so a component that disables itself in OnEnabled
    // leaves the lists again cleanly.
    if (!c.started_) {
      c.firstFrameIndex_ = static_cast<int32_t>(firstFrameQueue_.size());
      firstFrameQueue_.push_back(&c);
    } else if (c.receivesFrameCalls_) {
      AddToFrameList(c);
    }
    SafeCall(c, "OnEnabled", [&] { c.OnEnabled(); });
  } else {
    RemoveFromFirstFrameQueue(c);
    RemoveFromFrameList(c);
    SafeCall(c, "OnDisabled", [&] { c.OnDisabled(); });
  }
}

void Engine::HierarchyActiveChanged(SceneObject& object) {
  const Transform* parent = object.transform().Parent();
  const bool active = object.activeSelf_ && (!parent || parent->sceneObject().activeInHierarchy_);
  if (active == object.activeInHierarchy_) return;

  // Flip the flags of the whole affected subtree first, then deliver the calls.
  if (activationDepth_ == activationLists_.size()) activationLists_.push_back(std::make_unique<ActivationLists>());
  ActivationLists& lists = *activationLists_[activationDepth_];
  struct Depth {
    Engine& e;
    ActivationLists& lists;
    ~Depth() {
      lists.changed.clear();
      lists.components.clear();
      --e.activationDepth_;
    }
  } depth{*this, lists};
  ++activationDepth_;
  std::vector<SceneObject*>& changed = lists.changed;
  auto flip = [&](auto&& self, SceneObject& o) -> void {
    const bool now = active && o.activeSelf_;
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    changed.push_back(&o);
    for (Transform* child : o.transform().Children()) self(self, child->sceneObject());
  };
  flip(flip, object);

  std::vector<Ref<Component>>& components = lists.components;
  for (SceneObject* o : changed)
    for (auto& c : o->components_) components.emplace_back(c.get());

  for (auto& ref : components) {
    Component* c = ref.Get();
    if (!c || c->destroyed_) continue;
    if (active) {
      if (!c->created_) {
        if (!c->sceneObject().ActiveInHierarchy()) continue;
        if (buildDepth_ > 0) pendingCreation_.push_back(ref);  // wakes when the build ends
        else Create(*c);
      } else {
        Refresh(*c);
      }
    } else {
      // An earlier OnDisabled may have made the object active again; then this
      // component stays as it is, routines and all.
      if (c->sceneObject().ActiveInHierarchy()) continue;
      Refresh(*c);
      if (!c->live_) routines_.StopOwnedOfKind(c, RoutineKind::Routine);
    }
  }
}

void Engine::AddToFrameList(Component& c) {
  if (c.frameIndex_ >= 0) return;
  c.frameIndex_ = static_cast<int32_t>(frameList_.size());
  frameList_.push_back(&c);
}

void Engine::RemoveFromFrameList(Component& c) {
  if (c.frameIndex_ < 0) return;
  frameList_[static_cast<size_t>(c.frameIndex_)] = nullptr;
  c.frameIndex_ = -1;
  ++frameHoles_;
}

void Engine::RemoveFromFirstFrameQueue(Component& c) {
  if (c.firstFrameIndex_ < 0) return;
  firstFrameQueue_[static_cast<size_t>(c.firstFrameIndex_)] = nullptr;
  c.firstFrameIndex_ = -1;
}

void Engine::CompactFrameList() {
  if (frameHoles_ == 0) return;
  size_t out = 0;
  for (Component* c : frameList_) {
    if (!c) continue;
    c->frameIndex_ = static_cast<int32_t>(out);
    frameList_[out++] = c;
  }
  frameList_.resize(out);
  frameHoles_ = 0;
}

void Engine::Destroy(SceneObject& object) {
  if (object.destroyRequested_) return;
  object.destroyRequested_ = true;
  if (object.destroyPending_) {
    // Already going with an ancestor; queued as well, in case it leaves it.
    destroyQueue_.emplace_back(&object);
    return;
  }
  std::vector<SceneObject*> subtree;
  CollectSubtree(object, subtree);
  for (SceneObject* o : subtree) o->destroyPending_ = true;
  destroyQueue_.emplace_back(&object);
}

void Engine::Destroy(Component& component) {
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  componentDestroyQueue_.emplace_back(&component);
}

void Engine::DestroyMarkChanged(SceneObject& object) {
  const Transform* parent = object.transform().Parent();
  const bool pending =
      object.destroyRequested_ || (parent && parent->sceneObject().destroyPending_);
  if (pending == object.destroyPending_) return;
  // A child taken from under an object that is going is no longer going; one
  // put under it goes with it.
  auto mark = [](auto&& self, SceneObject& o, bool inherited) -> void {
    o.destroyPending_ = o.destroyRequested_ || inherited;
    for (Transform* child : o.transform().Children())
      self(self, child->sceneObject(), o.destroyPending_);
  };
  mark(mark, object, parent && parent->sceneObject().destroyPending_);
}

void Engine::MarkSurvivesSceneLoad(SceneObject& object) {
  object.transform().Root().sceneObject().survivesLoad_ = true;
}

Ref<SceneObject> Engine::Find(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->ActiveInHierarchy() && o->Name() == name) return o.get();
  return nullptr;
}

Ref<SceneObject> Engine::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o->ActiveInHierarchy() && o->CompareTag(tag)) return o.get();
  return nullptr;
}

std::vector<Ref<SceneObject>> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<Ref<SceneObject>> out;
  for (const auto& o : objects_)
    if (o->ActiveInHierarchy() && o->CompareTag(tag)) out.emplace_back(o.get());
  return out;
}

std::vector<SceneObject*> Engine::RootObjects() const {
  std::vector<SceneObject*> out;
  for (const auto& o : objects_)
    if (!o->transform().Parent()) out.push_back(o.get());
  return out;
}

// --- destruction ---------------------------------------------------------------

void Engine::ProcessDestroys() {
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    std::vector<Ref<Component>> components;
    components.swap(componentDestroyQueue_);
    for (auto& ref : components)
      if (Component* c = ref.Get()) DestroyComponentNow(*c);

    std::vector<Ref<SceneObject>> objects;
    objects.swap(destroyQueue_);
    for (auto& ref : objects) {
      SceneObject* o = ref.Get();
      if (!o) continue;
      // Under an object that is going, it goes with that one.
      const Transform* parent = o->transform().Parent();
      if (parent && parent->sceneObject().destroyPending_) continue;
      DestroyObjectNow(*o);
    }
  }
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  if (c.live_) {
    c.live_ = false;
    RemoveFromFirstFrameQueue(c);
    RemoveFromFrameList(c);
    SafeCall(c, "OnDisabled", [&] { c.OnDisabled(); });
  }
  routines_.StopOwned(&c, true);
  if (c.created_) SafeCall(c, "OnDestroyed", [&] { c.OnDestroyed(); });
  // Anything the calls above queued for this component dies with it.
  routines_.StopOwned(&c, true);
  RemoveFromFirstFrameQueue(c);
  RemoveFromFrameList(c);
  c.destroyed_ = true;
  c.MarkDead();
  // The component is freed by the erase: its object is taken first.
  SceneObject& owner = c.sceneObject();
  auto& list = owner.components_;
  const auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
  if (it != list.end()) list.erase(it);
  owner.ComponentsChanged();
}

void Engine::DestroyObjectNow(SceneObject& object) {
  std::vector<SceneObject*> subtree;
  CollectSubtree(object, subtree);
  std::vector<Ref<SceneObject>> refs(subtree.begin(), subtree.end());

  std::vector<Ref<Component>> components;
  for (SceneObject* o : subtree) {
    o->destroyPending_ = true;
    o->destroyRequested_ = true;  // gone with the rest, wherever it is moved now
    for (auto& c : o->components_) components.emplace_back(c.get());
  }
  for (auto& ref : components) {
    Component* c = ref.Get();
    if (!c || !c->live_) continue;
    c->live_ = false;
    RemoveFromFirstFrameQueue(*c);
    RemoveFromFrameList(*c);
    SafeCall(*c, "OnDisabled", [&] { c->OnDisabled(); });
  }
  for (auto& ref : components)
    if (Component* c = ref.Get()) routines_.StopOwned(c, true);
  for (auto& ref : components) {
    Component* c = ref.Get();
    if (c && c->created_ && !c->destroyed_) SafeCall(*c, "OnDestroyed", [&] { c->OnDestroyed(); });
  }
  for (auto& ref : components) {
    Component* c = ref.Get();
    if (!c) continue;
    routines_.StopOwned(c, true);
    RemoveFromFirstFrameQueue(*c);
    RemoveFromFrameList(*c);
    c->live_ = false;
    c->destroyed_ = true;
    c->MarkDead();
  }
  // Free children before parents; the subtree is gone as a whole.
  for (auto it = refs.rbegin(); it != refs.rend(); ++it)
    if (SceneObject* o = it->Get()) Unregister(*o);
}

void Engine::Unregister(SceneObject& object) {
  // The subtree is freed children first, so any child still listed here went
  // under this object during its destruction: it is set free, not freed.
  for (Transform* child : object.transform().children_) {
    child->parent_ = nullptr;
    child->Changed();  // its world placement is its own now
  }
  object.transform().children_.clear();
  if (Transform* p = object.transform().parent_) {
    auto& s = p->children_;
    s.erase(std::remove(s.begin(), s.end(), &object.transform()), s.end());
    object.transform().parent_ = nullptr;
    object.transform().Changed();
  }
  object.MarkDead();
  const size_t index = object.registryIndex_;
  std::unique_ptr<SceneObject> owned = std::move(objects_[index]);
  if (index != objects_.size() - 1) {
    objects_[index] = std::move(objects_.back());
    objects_[index]->registryIndex_ = index;
  }
  objects_.pop_back();
  // `owned` frees the object and its components here.
}

// --- scenes -----------------------------------------------------------------

void Engine::SetBuildList(std::vector<SceneDefinition> scenes) { buildList_ = std::move(scenes); }

void Engine::LoadScene(int index) {
  if (index < 0 || static_cast<size_t>(index) >= buildList_.size()) {
    Log::Error("LoadScene: no scene at build index " + std::to_string(index));
    return;
  }
  pendingScene_ = index;
}

void Engine::LoadSceneImmediately(int index) {
  LoadScene(index);
  if (pendingScene_ < 0) return;
  const int scene = pendingScene_;
  pendingScene_ = -1;
  BuildScene(scene);
  ProcessDestroys();
}

const std::string& Engine::ActiveSceneName() const {
  static const std::string none;
  return activeScene_ >= 0 ? buildList_[static_cast<size_t>(activeScene_)].name : none;
}

void Engine::BuildScene(int index) {
  for (SceneObject* root : RootObjects())
    if (!root->survivesLoad_) Destroy(*root);
  ProcessDestroys();
  activeScene_ = index;
  BuildScope build(*this);
  const SceneDefinition& scene = buildList_[static_cast<size_t>(index)];
  GuardBuild("scene '" + scene.name + "'", [&] { scene.build(*this); });
  HandBackFreeHeap();
}

// --- frames -----------------------------------------------------------------

void Engine::RunFirstFrameCalls() {
  // Components that become active during this phase get theirs in it too.
  for (size_t i = 0; i < firstFrameQueue_.size(); ++i) {
    Component* c = firstFrameQueue_[i];
    if (!c) continue;
    firstFrameQueue_[i] = nullptr;
    c->firstFrameIndex_ = -1;
    c->started_ = true;
    if (c->receivesFrameCalls_) AddToFrameList(*c);
    SafeCall(*c, "OnFirstFrame", [&] { c->OnFirstFrame(); });
  }
  firstFrameQueue_.clear();
}

void Engine::RunFrameCalls(bool late) {
  // Components that join during the pass wait for the next frame.
  const size_t count = frameList_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = frameList_[i];
    if (!c) continue;
    if (late) SafeCall(*c, "OnLateFrame", [&] { c->OnLateFrame(); });
    else SafeCall(*c, "OnFrame", [&] { c->OnFrame(); });
  }
}

int Engine::AddStageHook(FrameStage stage, std::function<void()> hook) {
  const int id = nextHookId_++;
  stageHooks_.push_back({id, stage, std::move(hook)});
  return id;
}

void Engine::RemoveStageHook(int id) {
  // Only marked while the stages run: the hook may be the one running.
  for (StageHook& h : stageHooks_)
    if (h.id == id) h.id = 0;
  if (!runningStage_)
    std::erase_if(stageHooks_, [](const StageHook& h) { return h.id == 0; });
}

void Engine::RunStage(FrameStage stage) {
  const bool outer = !runningStage_;
  runningStage_ = true;
  // Hooks added on the way (by a service made on first use) run too. Adding one
  // can move the list, so each hook runs from a copy that keeps its captures put.
  for (size_t i = 0; i < stageHooks_.size(); ++i) {
    if (stageHooks_[i].stage != stage || stageHooks_[i].id == 0) continue;
    const std::function<void()> hook = stageHooks_[i].hook;
    hook();
  }
  if (outer) {
    runningStage_ = false;
    std::erase_if(stageHooks_, [](const StageHook& h) { return h.id == 0; });
  }
}

void Engine::Step(double unscaledDelta) {
  time_.Advance(unscaledDelta);
  RunFirstFrameCalls();
  RunStage(FrameStage::Physics);
  RunStage(FrameStage::Physics2D);
  RunStage(FrameStage::Pointer);
  RunFrameCalls(false);
  routines_.RunDue();
  RunStage(FrameStage::Tweens);
  RunFrameCalls(true);
  RunStage(FrameStage::Render);
  routines_.RunEndOfFrame();
  ProcessDestroys();
  CompactFrameList();
  if (pendingScene_ >= 0) {
    const int scene = pendingScene_;
    pendingScene_ = -1;
    BuildScene(scene);
    ProcessDestroys();
  }
  // Saved values changed during the frame reach the disk before the next one.
  if (preferences_) preferences_->Flush();
}

void Engine::RunFrames(int frames, double delta) {
  for (int i = 0; i < frames; ++i) Step(delta);
}

int HeadlessRunner::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return i;
    engine_.Step(fixedDelta_);
  }
  return maxFrames;
}

}  // namespace engine
