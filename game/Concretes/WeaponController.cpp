/*
 * Turns a weapon's contacts into damage and leaves its timing to WeaponFlights, which counts the
 * path, the spin and the arming delay. A contact scales the damage by the game's multiplier, then
 * CheckForCriticalDamage may scale it again before the enemy takes it, at once or after the
 * explosion. A plain weapon's hit and a bomb's blast both end by switching the object off, and
 * OnDisabled then leaves the collider off for the next throw.
 */
#include "Concretes/WeaponController.hpp"

#include "Concretes/CombatEvents.hpp"
#include "Concretes/EnemyController.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/WeaponFlights.hpp"
#include "engine/engine.hpp"
#include "engine/random.hpp"

void WeaponController::OnFirstFrame() {
  if (!_gameManager) _gameManager = GameManager::Instance();
}

void WeaponController::OnEnabled() {
  // ExplodeBomb leaves the blast without a parent, so it is brought back and centred on the weapon
  // before the next use.
  if (_explodes && _explosionVfx) {
    _explosionVfx->transform().SetParent(&transform(), true);
    _explosionVfx->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
  }
}

void WeaponController::OnDisabled() {
  if (_collider) _collider->SetEnabled(false);
  // Put away (or hit) before it was armed: it stays unarmed.
  if (_flightSlot != ~0u) WeaponFlights::Of(engine()).CancelArming(*this);
}

void WeaponController::OnTriggerEntered2D(engine::Collider2D& other) {
  // A weapon that has already hit this step touches nothing more.
  if (!sceneObject().ActiveInHierarchy()) return;
  const engine::Ref<EnemyController> enemy = other.sceneObject().GetComponent<EnemyController>();
  if (!enemy) return;
  const float multiplier = _gameManager ? _gameManager->DamageMultiplier() : GameManager::Instance()->DamageMultiplier();
  const int32_t damage = Soldier::ScaledUp(multiplier, _damage);
  if (!_explodes) {
    CheckForCriticalDamage(*enemy, damage, false);
    sceneObject().SetActive(false);
    return;
  }
  if (_explosionVfx && !_explosionVfx->ActiveSelf()) CheckForCriticalDamage(*enemy, damage, true);
}

void WeaponController::CheckForCriticalDamage(EnemyController& enemyController, int32_t damage, bool waitForExplosion) {
  const GameManager* game = GameManager::Instance();
  bool critical = false;
  // A draw equal to the chance still counts: at a chance of 0.25, a draw of 0.25 is critical and
  // 0.26 is not.
  if (engine().random().Value() <= game->CriticalChance()) {
    damage = Soldier::ScaledUp(game->CriticalDamage(), damage);
    enemyController.EnableCritText();
    critical = true;
  }
  // Listeners hear the final damage, critical scaling included, before the enemy takes it.
  if (CombatEvents::Hit) CombatEvents::Hit(_weaponType, enemyController, damage, critical);
  if (waitForExplosion) {
    enemyController.TakeDamageAfterExplosion(damage);
  } else {
    enemyController.TakeDamage(damage, false);
  }
}

void WeaponController::RotateWeapon() { WeaponFlights::Of(engine()).StartSpin(*this, _weaponRotateTarget, kRotateDuration); }

bool WeaponController::IsSpinning() const {
  return _flightSlot != ~0u && WeaponFlights::Of(engine()).IsSpinning(*this);
}

void WeaponController::StopRotatingWeapon() {
  if (_flightSlot != ~0u) WeaponFlights::Of(engine()).StopSpin(*this);
  if (_explodes && _explosionVfx && !_explosionVfx->ActiveSelf()) ExplodeBomb();
}

void WeaponController::ExplodeBomb() {
  _explosionVfx->SetActive(true);
  // The blast stays where it went off while the bomb goes back to its pool.
  _explosionVfx->transform().SetParent(nullptr, true);
  // Comes last, since a blast still parented to the weapon would go inactive with it.
  sceneObject().SetActive(false);
}

void WeaponController::EnableCollider(float travelTime) {
  // As a routine of an inactive object would, an inactive weapon never arms.
  if (!sceneObject().ActiveInHierarchy()) return;
  // A flight of 0.8 s arms its collider 0.4 s after this call.
  WeaponFlights::Of(engine()).ArmAfter(*this, travelTime * 0.5f);
}

void WeaponController::ArmCollider() {
  if (_collider) _collider->SetEnabled(true);
}
