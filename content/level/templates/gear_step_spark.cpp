#include "level/templates/gear_step_spark.hpp"

#include <algorithm>
#include <cmath>

#include "Concretes/GearRotater.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"

namespace content {

namespace {
constexpr float kSize = 1.0f;         // the star's width at its fullest (world units)
constexpr float kInFront = 0.35f;    // towards the camera, over the gears' faces
constexpr engine::Color kHot{1.0f, 1.0f, 1.0f, 1.0f};  // the picture carries the colour
}  // namespace

std::shared_ptr<engine::Sprite> StepSparkPicture() {
  static const auto picture = [] {
    auto p = engine::Sprite::FromFunction("step spark", 64, 64, [](float x, float y) {
      const float u = std::abs(x - 0.5f) * 2.0f, v = std::abs(y - 0.5f) * 2.0f;
      const float r = std::sqrt(u * u + v * v);
      const float core = std::clamp((0.3f - r) * 6.0f, 0.0f, 1.0f);
      // Rays along both axes, tapering to their tips, in a warm haze.
      const float rays = std::max((1.0f - u) * std::clamp(1.0f - v * 4.0f, 0.0f, 1.0f),
                                  (1.0f - v) * std::clamp(1.0f - u * 4.0f, 0.0f, 1.0f));
      const float haze = std::clamp(1.0f - r * 1.5f, 0.0f, 1.0f);
      const float a = std::clamp(core + rays * 1.2f + haze * haze * 0.5f, 0.0f, 1.0f);
      // White at the core, orange along the rays, so it reads on a lit gear too.
      return engine::Color{1.0f, 0.7f + 0.3f * core, 0.3f + 0.7f * core, a};
    });
    p->pixelsPerUnit = 64.0f / kSize;
    return p;
  }();
  return picture;
}

GearStepSpark::GearStepSpark(GearRotater& rotater, engine::SceneObject& spark, float pitchRadius)
    : rotater_(&rotater), spark_(&spark), renderer_(spark.GetComponent<engine::SpriteRenderer>()), pitchRadius_(pitchRadius) {}

// Steps taken before the gear was (re)enabled are not sparked late.
void GearStepSpark::OnEnabled() {
  if (GearRotater* rotater = rotater_.Get()) steps_ = rotater->StepCount();
  age_ = kDuration;
  if (engine::SceneObject* spark = spark_.Get()) spark->SetActive(false);
}

void GearStepSpark::Place() {
  engine::SceneObject* spark = spark_.Get();
  GearRotater* rotater = rotater_.Get();
  if (!spark || !rotater) return;
  engine::Transform& root = transform();
  const engine::Vector3 centre = root.Position();
  const float scale = std::max(root.LossyScale().x, 1e-3f);
  engine::Vector3 toward = rotater->PushedFrom() - centre;
  toward.z = 0.0f;
  const float distance = glm::length(toward);
  // At the teeth that met, on the gear's pitch circle; at its hub when no neighbour pushed.
  engine::Vector3 at = centre;
  if (distance > 1e-3f) at += toward * (std::min(pitchRadius_ * scale, distance * 0.5f) / distance);
  at.z -= kInFront;
  spark->transform().SetPosition(at);
  spark->SetActive(true);
}

void GearStepSpark::OnLateFrame() {
  GearRotater* rotater = rotater_.Get();
  engine::SceneObject* spark = spark_.Get();
  if (!rotater || !spark) return;
  if (rotater->StepCount() != steps_) {
    steps_ = rotater->StepCount();
    age_ = 0.0f;
    Place();
  } else if (age_ < kDuration) {
    age_ = std::min(kDuration, age_ + engine().time().DeltaTime());
  } else {
    return;
  }
  if (age_ >= kDuration) {
    spark->SetActive(false);
    return;
  }
  // Flares fast, then fades as it shrinks a little and turns.
  const float t = age_ / kDuration;
  const float grow = t < 0.25f ? 0.7f + 1.2f * t : 1.0f - 0.3f * (t - 0.25f);
  const float scale = std::max(transform().LossyScale().x, 1e-3f);
  spark->transform().SetLocalScale(engine::Vector3(grow / scale, grow / scale, 1.0f));
  spark->transform().SetLocalEulerAngles({0.0f, 0.0f, 25.0f * t});
  if (engine::SpriteRenderer* renderer = renderer_.Get())
    renderer->SetColor({kHot.r, kHot.g, kHot.b, 1.0f - t * t});
}

}  // namespace content
