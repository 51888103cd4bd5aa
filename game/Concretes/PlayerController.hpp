#pragma once
// The player character: a soldier that stands during a wave and throws weapons.
// A full weapon gear asks it to throw; it pulses its attack animation, waits, and
// sends 1 + bonus-bullets pooled weapons of that type along curved, slightly
// randomised paths at the nearest living enemy within range (or at a fixed point
// when none is). Between waves it walks on the spot and throws nothing.
//
// It keeps a static Instance of its own, set when it is created and replaced by
// the latest one created.

#include <cstdint>
#include <string>
#include <vector>

#include "Concretes/Soldier.hpp"
#include "Concretes/WeaponType.hpp"
#include "engine/physics2d.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"

class EnemyController;
class WeaponController;
class WeaponPoolManager;

class PlayerController : public Soldier {
 public:
  static PlayerController* Instance() { return _instance.Get(); }

  void OnCreated() override { _instance = this; }

  // A full weapon gear's request. Each request runs on its own: several gears
  // filling close together throw in parallel. The gear is accepted, not used.
  void ThrowWeapon(WeaponType weaponType, engine::Transform* gearTransform = nullptr);
  // Walks on the spot (true) while the scenery moves, or stands (false); standing
  // again takes up the bonus-bullet upgrade.
  void ToggleWalking(bool isWalking);
  // Heals by `amount` of the maximum health.
  void HealPlayer(float amount);
  // The maximum health becomes the first-frame health times `healthMultiplier`;
  // the current health stays as it is.
  void UpdateMaxHealth(float healthMultiplier);
  // An enemy took `damage` from the character's weapon: heal by the lifesteal share.
  void CheckForLifesteal(int32_t damage);

  // --- editor values ---
  void SetWeaponSpawnPoint(engine::SceneObject* point) { _weaponSpawnPoint = point; }
  void SetWeaponDefaultTarget(engine::SceneObject* target) { _weaponDefaultTarget = target; }
  // The sounds of a throw of each weapon type, by the effects' names: one drawn per throw.
  void SetThrowSounds(std::vector<std::vector<std::string>> soundsByWeapon) { _throwSounds = std::move(soundsByWeapon); }
  void SetDetectionRange(float range) { _detectionRange = range; }
  void SetBaseSpeed(float speed) { _baseSpeed = speed; }
  void SetHeightMultiplier(float multiplier) { _heightMultiplier = multiplier; }
  void SetRandomnessFactor(float factor) { _randomnessFactor = factor; }

  // --- read-only views for tools and tests ---
  bool IsWalking() const { return _isWalking; }
  int32_t BulletCount() const { return _bulletCount; }
  float DetectionRange() const { return _detectionRange; }
  engine::SceneObject* WeaponSpawnPoint() const { return _weaponSpawnPoint.Get(); }
  engine::SceneObject* WeaponDefaultTarget() const { return _weaponDefaultTarget.Get(); }
  // The enemy the next weapon would fly at, or null.
  EnemyController* NearestEnemy() { return GetNearestEnemy(); }

 private:
  engine::Routine AttackAfterWait(WeaponType weaponType);
  void ThrowSingleWeapon(WeaponType weaponType);
  EnemyController* GetNearestEnemy();
  // False when there is no target to fly at: no path is started.
  bool FireAt(engine::Transform& weaponTransform, engine::Transform* enemy, WeaponPoolManager& weaponPoolManager,
              WeaponController& weaponController);
  engine::Routine ApplyLifesteal(int32_t damage, float lifestealAmount);

  static constexpr int kPathResolution = 10;  // straight pieces measured per segment of a weapon's path

  static inline engine::Ref<PlayerController> _instance;

  engine::Ref<engine::SceneObject> _weaponSpawnPoint;
  engine::Ref<engine::SceneObject> _weaponDefaultTarget;
  // Indexed by weapon type; a type without a list plays the audio manager's attack sounds.
  std::vector<std::vector<std::string>> _throwSounds;
  float _detectionRange = 6.5f;
  engine::WaitSeconds _throwWaitTime{0.5f};
  engine::WaitSeconds _lifestealWaitTime{1.75f};
  engine::EndOfFrame _animationWaitTime;
  int32_t _bulletCount = 1;
  float _baseSpeed = 10.0f;
  float _heightMultiplier = 0.2f;
  float _randomnessFactor = 0.3f;
  bool _isWalking = false;
  std::vector<engine::Collider2D*> _overlapResults;  // reused by every search
  // The nearest enemy found this frame, shared by every throw of the frame
  // while it lives and stands.
  engine::Ref<EnemyController> _nearestThisFrame;
  uint64_t _nearestFrame = ~0ull;
};
