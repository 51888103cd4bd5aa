#pragma once
// A small spark where a neighbour's teeth push a gear on by a step: a bright
// star at the contact that flares and fades in a moment. It is drawn from the
// gear's own count of steps, so it shows every step that reaches the gear and
// nothing on a gear that no turning gear touches.

#include <cstdint>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/render.hpp"
#include "engine/scene_object.hpp"

class GearRotater;

namespace content {

class GearStepSpark : public engine::Component {
 public:
  // `pitchRadius`: where the gear meets its neighbours, from its axle, in its root's units.
  GearStepSpark(GearRotater& rotater, engine::SceneObject& spark, float pitchRadius);
  void OnEnabled() override;
  void OnLateFrame() override;

  // How long a spark shows (seconds of game time).
  static constexpr float kDuration = 0.16f;
  bool IsSparking() const { return age_ < kDuration; }

 private:
  void Place();

  engine::Ref<GearRotater> rotater_;
  engine::Ref<engine::SceneObject> spark_;
  engine::Ref<engine::SpriteRenderer> renderer_;
  float pitchRadius_;
  uint32_t steps_ = 0;
  float age_ = kDuration;
};

// The spark's picture: a four-pointed star round a hot core.
std::shared_ptr<engine::Sprite> StepSparkPicture();

}  // namespace content
