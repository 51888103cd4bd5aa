#pragma once
// How a gear on the board shows its place in the machine, drawn each frame from
// the board's own state: its teeth set half a tooth round on every other cell, so
// that neighbours' teeth fall into each other's gaps, and a warm glow under it
// while the board's walk from the driving gear reaches it (its value counts
// toward the weapons' speed).

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"

class GearBase;

namespace content {

class GearChainView : public engine::Component {
 public:
  GearChainView(GearBase& gear, engine::SceneObject& wheel, engine::SceneObject& glow, float halfTooth)
      : gear_(&gear), wheel_(&wheel), glow_(&glow), halfTooth_(halfTooth) {}
  void OnLateFrame() override;

 private:
  engine::Ref<GearBase> gear_;
  engine::Ref<engine::SceneObject> wheel_;
  engine::Ref<engine::SceneObject> glow_;
  float halfTooth_;
  int parity_ = -1;
};

}  // namespace content
