#pragma once
// Small pieces of feedback the level's content adds on top of the game's rules:
// the battlefield's shake on a bomb, the trash opening under a gear and the end
// panels coming in with motion. Each watches the game's own state or events.

#include <vector>

#include "engine/component.hpp"
#include "engine/physics.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"

namespace content {

// Shakes the scenery pieces up and down for a moment, dying away; a blast starts it.
class BattlefieldShake : public engine::Component {
 public:
  explicit BattlefieldShake(std::vector<engine::SceneObject*> pieces);
  // Starts a shake (or restarts one under way).
  void Shake();
  void OnLateFrame() override;

 private:
  static constexpr float kDuration = 0.35f;
  static constexpr float kReach = 0.12f;
  std::vector<engine::Ref<engine::SceneObject>> pieces_;
  std::vector<float> restingY_;
  float time_ = kDuration;
};

// The trash's lid swings open while a gear is held over it.
class TrashLid : public engine::Component, public engine::TriggerReceiver {
 public:
  explicit TrashLid(engine::SceneObject& lid) : lid_(&lid) {}
  void OnTriggerEntered(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;
  void OnLateFrame() override;

 private:
  engine::Ref<engine::SceneObject> lid_;
  int gearsOver_ = 0;
  float open_ = 0.0f;
};

// An end panel's box grows in with a little overshoot each time the
// panel is shown, on unscaled time (the game may stand still behind it).
class PanelEntrance : public engine::Component {
 public:
  explicit PanelEntrance(engine::SceneObject& box) : box_(&box) {}
  void OnEnabled() override { time_ = 0.0f; }
  void OnLateFrame() override;

 private:
  static constexpr float kDuration = 0.4f;
  engine::Ref<engine::SceneObject> box_;
  float time_ = kDuration;
};

}  // namespace content
