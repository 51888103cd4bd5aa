#pragma once
// Turns gears. An initial gear (a driving gear) spins without stop during waves;
// any other gear turns one 45-degree step whenever a turning gear's trigger
// volume (its teeth) starts touching it, and while it turns it passes the step on
// to the gears that it touches, in the opposite direction, as meshing gears do.
// Each step on a weapon gear fills its picture. Each step clicks softly; steps
// of many gears at once share one click, so a busy board ticks rather than hisses.
//
// The chain follows the waves: the initial gears start on WaveStartAction, stop
// on WaveEndAction and PlayerDieAction (and with them every new step on the
// board), and spin faster for a while after GearSpeedUpAction.

#include <cstdint>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/tween.hpp"

class GearBase;

class GearRotater : public engine::Component, public engine::TriggerReceiver {
 public:
  GearRotater() { receivesFrameCalls_ = false; }

  // Editor values.
  void SetBaseGear(GearBase* baseGear);
  void SetGearTransform(engine::SceneObject* body) { _gearTransform = body; }
  void SetIsInitialGear(bool isInitialGear) { _isInitialGear = isInitialGear; }

  bool IsInitialGear() const { return _isInitialGear; }
  bool IsRotating() const { return _isRotating; }
  static bool CanRotate() { return _canRotate; }
  float InitialGearRotateSpeed() const { return _initialGearRotateSpeed; }
  GearBase* BaseGear() const;
  // Chained steps taken so far, for observers.
  uint32_t StepCount() const { return _stepCount; }
  // Where the gear that pushed the last step stands (world), for drawing the
  // contact; this gear's own place until a neighbour has pushed it.
  engine::Vector3 PushedFrom() const { return _pushedFrom; }

  void OnFirstFrame() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnTriggerEntered(engine::Collider& other) override;

  // Handlers of the static events (initial gears only).
  void StartRotating();
  void StopRotating();
  void SpeedUpGear();

  // Turns this gear one step; it hands the step on reversed.
  void RotateGear(const engine::Quaternion& targetRotation);

  engine::Routine SetIsRotatingFalse();
  engine::Routine SpeedUp();

 private:
  void StartSpin();

  engine::Ref<GearBase> _baseGear;
  engine::Ref<engine::SceneObject> _gearTransform;
  bool _isInitialGear = false;
  engine::Tween _initialRotateTween;
  engine::WaitSeconds _rotateFalseWaitTime{0.15f};
  engine::WaitSeconds _speedUpTime{13.0f};
  engine::Vector3 _initialGearTargetRotation{0.0f, 0.0f, -180.0f};
  engine::Quaternion _targetRotation = engine::math::AngleAxis(45.0f, {0.0f, 1.0f, 0.0f});
  float _initialGearRotateSpeed = 1.0f;
  float _gearRotateSpeed = 0.25f;
  bool _isRotating = false;
  // One flag for the whole board: false while the chain is stopped.
  static inline bool _canRotate = true;
  uint32_t _stepCount = 0;
  engine::Vector3 _pushedFrom{0.0f, 0.0f, 0.0f};
  bool _pushed = false;  // set by the pushing neighbour just before the step
  // The shortest time between two clicks of the chain, board-wide (real seconds).
  static constexpr double kClickGap = 0.06;
  static inline double _lastClickTime = -1.0;
};
