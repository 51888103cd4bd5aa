#pragma once
// A thrown weapon: a pooled object that spins along its path, arms its collider
// halfway through the flight and damages the enemies it touches (WeaponFlights
// steps the path, spin and arming of every weapon at once). Most weapons hit
// one enemy and vanish (their path still runs and returns them to the pool); one
// that explodes (the bomb) passes through, damages every enemy it touches 0.3 s
// after the contact, and explodes at the end of its path.

#include <cstdint>

#include "Concretes/WeaponType.hpp"
#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/physics2d.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"

class EnemyController;
class GameManager;
class WeaponFlights;

class WeaponController : public engine::Component, public engine::TriggerReceiver2D {
 public:
  static constexpr float kRotateDuration = 0.75f;

  void OnFirstFrame() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnTriggerEntered2D(engine::Collider2D& other) override;

  // The spin while flying, started right after the path.
  void RotateWeapon();
  // At the end of the path: the spin stops, and a weapon that explodes does.
  void StopRotatingWeapon();
  // The collider arms after half of `travelTime`, the whole flight's seconds.
  void EnableCollider(float travelTime);

  // --- editor values ---
  void SetWeaponType(WeaponType type) { _weaponType = type; }
  void SetCollider(engine::Collider2D* collider) { _collider = collider; }
  void SetExplosionVfx(engine::SceneObject* vfx) { _explosionVfx = vfx; }
  // Passes through enemies and blows up at the end of its path (with its explosion).
  void SetExplodes(bool explodes) { _explodes = explodes; }
  void SetDamage(int32_t damage) { _damage = damage; }
  void SetWeaponRotateTarget(const engine::Vector3& eulerDegrees) { _weaponRotateTarget = eulerDegrees; }

  WeaponType GetWeaponType() const { return _weaponType; }
  int32_t Damage() const { return _damage; }
  engine::Collider2D* WeaponCollider() const { return _collider.Get(); }
  engine::SceneObject* ExplosionVfx() const { return _explosionVfx.Get(); }
  bool Explodes() const { return _explodes; }
  bool IsSpinning() const;

 private:
  friend class WeaponFlights;  // keeps this weapon's record in _flightSlot and arms it

  void CheckForCriticalDamage(EnemyController& enemyController, int32_t damage, bool waitForExplosion);
  void ExplodeBomb();
  void ArmCollider();

  WeaponType _weaponType = WeaponType::Axe;
  engine::Ref<engine::Collider2D> _collider;
  engine::Ref<engine::SceneObject> _explosionVfx;
  bool _explodes = false;
  int32_t _damage = 0;
  engine::Vector3 _weaponRotateTarget{0.0f, 0.0f, -180.0f};
  uint32_t _flightSlot = ~0u;  // none
  static inline engine::Ref<GameManager> _gameManager;
};
