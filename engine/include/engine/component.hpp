#pragma once
// Base of everything attached to a scene object.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ref.hpp"
#include "engine/routine.hpp"

namespace engine {

class Engine;
class SceneObject;
class Transform;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  // Lifecycle calls, in the order a component meets them. The engine catches an
  // exception thrown from any of them, logs it and goes on.
  virtual void OnCreated() {}     // once, when the component first becomes active
  virtual void OnEnabled() {}     // each time it becomes active and enabled
  virtual void OnFirstFrame() {}  // once, before its first OnFrame
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}  // only for components that had OnCreated

  // Pointer press, drag (every frame while held) and release, sent to the
  // components of the object whose collider the press began on.
  virtual void OnPointerPressed() {}
  virtual void OnPointerDragged() {}
  virtual void OnPointerReleased() {}

  SceneObject& sceneObject() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;
  const std::string& Name() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy, and OnEnabled delivered.
  bool IsActiveAndEnabled() const { return live_; }

  // Lookups hand out references that read empty once the component is
  // destroyed; keep them as Ref<T> fields (see ref.hpp).
  template <typename T>
  Ref<T> GetComponent() const;
  template <typename T>
  Ref<T> GetComponentInParent(bool includeInactive = false) const;
  template <typename T>
  Ref<T> GetComponentInChildren(bool includeInactive = false) const;

  // Timed routines. A routine lives with this component: deactivating or
  // destroying its object ends it. A routine's parameters are copied into it;
  // reference parameters are refused when it is declared (see routine.hpp).
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Runs `call` after `seconds` of scaled time, unless this component is
  // destroyed first. Delayed calls outlive deactivation and end only with the
  // component, so the call may use `this` freely:
  //
  //   CallAfter(1.0f, [this] { Expire(); });
  //
  // A member pointer is refused: `CallAfter(1.0f, &Other::Method)` would call
  // Other's member on this component.
  RoutineHandle CallAfter(float seconds, std::function<void()> call);
  template <typename T>
  RoutineHandle CallAfter(float seconds, void (T::*method)()) = delete;
  void CancelDelayedCalls();

  // Short description for log lines: "Type on 'object'".
  std::string Describe() const override;

 protected:
  // Engine components that need no per-frame call clear this in their constructor.
  bool receivesFrameCalls_ = true;

 private:
  friend class Engine;
  friend class SceneObject;
  friend class RoutineScheduler;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;
  bool started_ = false;
  bool destroyPending_ = false;
  bool destroyed_ = false;
  int32_t frameIndex_ = -1;       // position in the engine's frame list
  int32_t firstFrameIndex_ = -1;  // position in the engine's first-frame queue
  uint32_t firstRoutine_ = detail::kNoSlot;
};

}  // namespace engine
