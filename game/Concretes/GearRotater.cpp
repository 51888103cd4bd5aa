/*
 * Passes turning steps from gear to gear through trigger contacts. Initial gears spin on a looping
 * tween and follow the wave events; when a turning gear touches a resting one, it hands over its
 * stored rotation, and the receiver reverses, stores and performs it. _isRotating keeps a gear
 * from taking a second step too early, while the shared _canRotate halts all passing on at once.
 */
#include "Concretes/GearRotater.hpp"

#include "Concretes/AudioManager.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/GearBase.hpp"
#include "Concretes/WeaponGear.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/time.hpp"

void GearRotater::SetBaseGear(GearBase* baseGear) { _baseGear = baseGear; }
GearBase* GearRotater::BaseGear() const { return _baseGear.Get(); }

void GearRotater::OnFirstFrame() {
  if (!_isInitialGear) return;
  _canRotate = true;
  _isRotating = true;
  StartSpin();
}

// The initial flag must be set before enabling and stay unchanged until disabling, so that the
// same handlers are added and removed.
void GearRotater::OnEnabled() {
  if (!_isInitialGear) return;
  GameManager::WaveStartAction.Add(this, &GearRotater::StartRotating);
  GameManager::WaveEndAction.Add(this, &GearRotater::StopRotating);
  GameManager::PlayerDieAction.Add(this, &GearRotater::StopRotating);
  GameManager::GearSpeedUpAction.Add(this, &GearRotater::SpeedUpGear);
}

void GearRotater::OnDisabled() {
  if (!_isInitialGear) return;
  GameManager::WaveStartAction.Remove(this, &GearRotater::StartRotating);
  GameManager::WaveEndAction.Remove(this, &GearRotater::StopRotating);
  GameManager::PlayerDieAction.Remove(this, &GearRotater::StopRotating);
  GameManager::GearSpeedUpAction.Remove(this, &GearRotater::SpeedUpGear);
}

// The value passed is the time for each half turn, so a smaller one spins faster: 1.0 gives a full
// turn in 2 seconds, 0.6 in 1.2.
void GearRotater::StartSpin() {
  _initialRotateTween = Tweens(*this)
                            .LocalRotateTo(_initialGearTargetRotation, _initialGearRotateSpeed)
                            .SetEase(engine::Ease::Linear)
                            .SetLoops(-1, engine::LoopType::Incremental);
}

void GearRotater::OnTriggerEntered(engine::Collider& other) {
  if (!_canRotate) return;
  // Colliders may sit on child objects of a gear, such as its teeth.
  GearRotater* target = other.sceneObject().GetComponent<GearRotater>().Get();
  if (!target) {
    engine::Transform* parent = other.transform().Parent();
    if (parent) target = parent->sceneObject().GetComponent<GearRotater>().Get();
  }
  if (!target || target == this) return;
  if (target->_isInitialGear) return;
  const GearBase* otherGear = target->_baseGear.Get();
  if (otherGear && otherGear->IsMoving()) return;
  // Requiring a resting target keeps a step from bouncing straight back to the gear that gave it.
  if (!_isRotating || target->_isRotating) return;
  target->_pushedFrom = transform().Position();
  // Set before the call, because RotateGear reads and clears the mark.
  target->_pushed = true;
  target->RotateGear(_targetRotation);
}

void GearRotater::RotateGear(const engine::Quaternion& targetRotation) {
  // A click per step, but not faster than the ear parts them: gears stepping
  // together would otherwise restart the tick every frame into a buzz.
  const double now = engine().time().UnscaledTime();
  // A clock behind the last click counts as restarted. Steps at 1.00, 1.03 and 1.07 seconds click
  // at the first and last only.
  if (_lastClickTime < 0.0 || now < _lastClickTime || engine::ClockReached(now, _lastClickTime + kClickGap)) {
    _lastClickTime = now;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayGearTriggerSound();
  }
  // A step not pushed by a neighbour (a call of its own) shows at the gear itself.
  if (!_pushed) _pushedFrom = transform().Position();
  _pushed = false;
  // The cast relies on the weapon flag being set on WeaponGear objects only.
  if (GearBase* gear = _baseGear.Get(); gear && gear->IsWeaponGear()) static_cast<WeaponGear*>(gear)->FillWeaponImage();
  _isRotating = true;
  ++_stepCount;
  GearBase::NoteBoardChange();
  // Negating y reverses a turn about the y axis: +45 degrees arrives, this gear turns -45, and the
  // next one turns +45 again.
  _targetRotation = engine::Quaternion(targetRotation.w, targetRotation.x, -targetRotation.y, targetRotation.z);
  engine::SceneObject* body = _gearTransform.Get();
  if (!body) {
    StartRoutine(SetIsRotatingFalse());
    return;
  }
  engine::Transform& t = body->transform();
  Tweens(*this)
      .LocalRotateTo(*body, t.LocalRotation() * _targetRotation, _gearRotateSpeed)
      .SetEase(engine::Ease::Linear)
      .OnComplete([this] { StartRoutine(SetIsRotatingFalse()); });
}

engine::Routine GearRotater::SetIsRotatingFalse() {
  // With a body, the gear is busy for 0.25 seconds of turning plus this 0.15; without one, for the
  // wait alone.
  co_await _rotateFalseWaitTime;
  _isRotating = false;
}

void GearRotater::StartRotating() {
  // OnFirstFrame may already have started a spin, and two tweens would drive the same rotation.
  if (_initialRotateTween) _initialRotateTween.Kill(false);
  _canRotate = true;
  StartSpin();
}

void GearRotater::StopRotating() {
  if (_initialRotateTween) _initialRotateTween.Kill(false);
  // _isRotating stays set on an initial gear; this shared flag is what stops new steps.
  _canRotate = false;
  transform().SetLocalRotation(engine::math::Identity());
}

void GearRotater::SpeedUpGear() { StartRoutine(SpeedUp()); }

engine::Routine GearRotater::SpeedUp() {
  _initialGearRotateSpeed = 0.6f;
  co_await _speedUpTime;
  _initialGearRotateSpeed = 1.0f;
}
