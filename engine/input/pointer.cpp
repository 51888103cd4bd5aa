/*
 * Turns the pointer's held state into press, drag and release calls on one scene object. Once per
 * pointer stage, Step finds the edges, offers a new press to the claim callback, and otherwise
 * raycasts from the main camera. The object hit stays the target until release, wherever the
 * pointer moves.
 */
#include "engine/pointer.hpp"

#include "engine/camera.hpp"
#include "engine/component_calls.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"

namespace engine {

namespace {

void Send(const Ref<SceneObject>& target, const char* what, void (Component::*call)()) {
  SceneObject* object = target.Get();
  if (!object || !object->ActiveInHierarchy()) return;
  CallOnComponents(*object, what, [call](Component& c) { (c.*call)(); });
}

}  // namespace

Pointer::Pointer(Engine& engine) : engine_(engine) {
  hookId_ = engine_.AddStageHook(FrameStage::Pointer, [this] { Step(); });
}
Pointer::~Pointer() { engine_.RemoveStageHook(hookId_); }
Pointer& Pointer::Of(Engine& engine) { return engine.Service<Pointer>(); }

void Pointer::Step() {
  Engine& engine = engine_;
  // Example: held_ going false, true, true, false gives wentDown_ on the second step and wentUp_
  // on the fourth.
  wentDown_ = held_ && !wasHeld_;
  wentUp_ = !held_ && wasHeld_;
  wasHeld_ = held_;

  if (wentDown_) {
    // With no target set, a claimed press or a missed ray makes every later Send return early.
    pressed_.Reset();
    claimed_ = claim_ && claim_(position_);
    if (!claimed_) {
      if (Camera* camera = CameraRegistry::Of(engine).Main()) {
        RaycastHit hit;
        const Ray ray = camera->ScreenPointToRay(position_);
        if (PhysicsWorld::Of(engine).Raycast(ray, hit, camera->RayLengthToFarPlane(ray)))
          pressed_ = Ref<SceneObject>(hit.collider->sceneObject());
      }
    }
    Send(pressed_, "OnPointerPressed", &Component::OnPointerPressed);
  }
  // Also runs on the press step, right after OnPointerPressed.
  if (held_) Send(pressed_, "OnPointerDragged", &Component::OnPointerDragged);
  if (wentUp_) {
    // Cleared before the call, so release handlers already find no pressed object or claim.
    const Ref<SceneObject> released = pressed_;
    pressed_.Reset();
    claimed_ = false;
    Send(released, "OnPointerReleased", &Component::OnPointerReleased);
  }
}

}  // namespace engine
