#include "level/feedback_effects.hpp"

#include <algorithm>
#include <cmath>

#include "Concretes/GearBase.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"

namespace content {

BattlefieldShake::BattlefieldShake(std::vector<engine::SceneObject*> pieces) {
  for (engine::SceneObject* piece : pieces) {
    pieces_.emplace_back(piece);
    restingY_.push_back(piece->transform().LocalPosition().y);
  }
}

void BattlefieldShake::Shake() { time_ = 0.0f; }

void BattlefieldShake::OnLateFrame() {
  if (time_ >= kDuration) return;
  time_ = std::min(kDuration, time_ + engine().time().DeltaTime());
  const float fade = 1.0f - time_ / kDuration;
  const float offset = time_ >= kDuration ? 0.0f : kReach * fade * std::sin(time_ * 70.0f);
  for (size_t i = 0; i < pieces_.size(); ++i) {
    engine::SceneObject* piece = pieces_[i].Get();
    if (!piece) continue;
    engine::Vector3 at = piece->transform().LocalPosition();
    at.y = restingY_[i] + offset;
    piece->transform().SetLocalPosition(at);
  }
}

namespace {
bool IsGear(engine::Collider& other) {
  for (engine::Transform* t = &other.transform(); t; t = t->Parent())
    if (t->sceneObject().GetComponent<GearBase>()) return true;
  return false;
}
}  // namespace

void TrashLid::OnTriggerEntered(engine::Collider& other) {
  if (IsGear(other)) ++gearsOver_;
}

void TrashLid::OnTriggerExited(engine::Collider& other) {
  if (IsGear(other)) gearsOver_ = std::max(0, gearsOver_ - 1);
}

void TrashLid::OnLateFrame() {
  engine::SceneObject* lid = lid_.Get();
  if (!lid) return;
  const float target = gearsOver_ > 0 ? 1.0f : 0.0f;
  if (open_ == target) return;
  const float step = engine().time().UnscaledDeltaTime() / 0.12f;
  open_ = target > open_ ? std::min(target, open_ + step) : std::max(target, open_ - step);
  // Hinged at its left end: it swings up and back.
  lid->transform().SetLocalEulerAngles({0.0f, 0.0f, 40.0f * open_});
}

void PanelEntrance::OnLateFrame() {
  engine::SceneObject* box = box_.Get();
  if (!box || time_ >= kDuration) return;
  time_ = std::min(kDuration, time_ + engine().time().UnscaledDeltaTime());
  const float t = time_ / kDuration;
  // From 0.85 past 1.05 and back to 1: small enough a change that a button
  // pressed at once still lies under the finger.
  const float grow = t < 0.7f ? 0.85f + 0.2f * std::sin(t / 0.7f * engine::kPi * 0.5f)
                              : 1.05f - 0.05f * std::sin((t - 0.7f) / 0.3f * engine::kPi * 0.5f);
  box->transform().SetLocalScale(engine::Vector3(time_ >= kDuration ? 1.0f : grow, time_ >= kDuration ? 1.0f : grow, 1.0f));
}

}  // namespace content
