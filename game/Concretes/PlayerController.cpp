#include "Concretes/PlayerController.hpp"

#include <cmath>
#include <limits>

#include "Concretes/AudioManager.hpp"
#include "Concretes/CombatEvents.hpp"
#include "Concretes/EnemyController.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/WeaponController.hpp"
#include "Concretes/WeaponFlights.hpp"
#include "Concretes/WeaponPoolManager.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/physics2d.hpp"
#include "engine/random.hpp"

void PlayerController::ThrowWeapon(WeaponType weaponType, engine::Transform* /*gearTransform*/) {
  // Gears that were filling and weapons still in flight go on after the hero is
  // gone: a dead hero throws nothing more.
  if (!sceneObject().ActiveInHierarchy()) return;
  StartRoutine(AttackAfterWait(weaponType));
}

engine::Routine PlayerController::AttackAfterWait(WeaponType weaponType) {
  if (_soldierAnimator) _soldierAnimator->SetBool("isAttacking", true);
  co_await _animationWaitTime;
  if (_soldierAnimator) _soldierAnimator->SetBool("isAttacking", false);
  co_await _throwWaitTime;
  if (AudioManager* audio = AudioManager::Instance()) {
    const auto type = static_cast<size_t>(weaponType);
    if (type < _throwSounds.size() && !_throwSounds[type].empty()) audio->PlayRandomSound(_throwSounds[type]);
    else audio->PlayRandomAttackSound();
  }
  ThrowSingleWeapon(weaponType);
}

void PlayerController::ThrowSingleWeapon(WeaponType weaponType) {
  WeaponPoolManager* pool = WeaponPoolManager::GetPoolManager(weaponType);
  if (_isWalking) return;
  // A type without a pool in the scene throws nothing.
  if (!pool) return;
  const engine::Vector3 spawnPosition = _weaponSpawnPoint ? _weaponSpawnPoint->transform().Position()
                                                          : transform().Position();
  // Nothing between two weapons of one request changes who is nearest (a weapon
  // leaves its pool with its collider off), so one search serves them all.
  EnemyController* targetEnemy = _bulletCount > 0 ? GetNearestEnemy() : nullptr;
  int32_t thrown = 0;
  for (int32_t i = 0; i < _bulletCount; ++i) {
    const engine::Ref<WeaponController> weapon = pool->GetPool();
    engine::Transform& weaponTransform = weapon->transform();
    weaponTransform.SetPosition(spawnPosition);
    weaponTransform.SetLocalRotation(engine::math::Identity());
    engine::Transform* target = targetEnemy ? &targetEnemy->transform()
                                            : (_weaponDefaultTarget ? &_weaponDefaultTarget->transform() : nullptr);
    if (!FireAt(weaponTransform, target, *pool, *weapon)) {
      // Nothing to fly at: the weapon goes straight back rather than hanging at the spawn point.
      pool->SetPool(weapon);
      continue;
    }
    weapon->RotateWeapon();
    ++thrown;
  }
  if (thrown > 0 && CombatEvents::Thrown) CombatEvents::Thrown(weaponType, thrown);
}

EnemyController* PlayerController::GetNearestEnemy() {
  const uint64_t frame = engine().time().FrameCount();
  if (frame == _nearestFrame) {
    EnemyController* known = _nearestThisFrame.Get();
    // Nobody in range a moment ago, or the one found still there to be hit.
    if (!known || (known->sceneObject().ActiveInHierarchy() && known->Health() >= 1)) return known;
  }
  _nearestFrame = frame;
  _nearestThisFrame = nullptr;
  const engine::Vector3 position = transform().Position();
  engine::PhysicsWorld2D::Of(engine()).OverlapCircle({position.x, position.y}, _detectionRange, _overlapResults);
  EnemyController* nearest = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (engine::Collider2D* collider : _overlapResults) {
    EnemyController* enemy = collider->sceneObject().GetComponent<EnemyController>().Get();
    if (!enemy || enemy->Health() < 1) continue;
    const float distance = glm::distance(position, collider->sceneObject().transform().Position());
    if (distance < bestDistance) {
      bestDistance = distance;
      nearest = enemy;
    }
  }
  _nearestThisFrame = nearest;
  return nearest;
}

bool PlayerController::FireAt(engine::Transform& weaponTransform, engine::Transform* enemy,
                              WeaponPoolManager& weaponPoolManager, WeaponController& weaponController) {
  if (!enemy) return false;
  const engine::Vector3 p0 = weaponTransform.Position();
  const engine::Vector3 p2 = enemy->Position();
  const float distance = glm::distance(p0, p2);
  engine::Random& random = engine().random();
  const float speedFactor = random.Range(0.85f, 1.15f);
  const float heightFactor = random.Range(0.8f, 1.5f);
  const float sideways = random.Range(-distance * _randomnessFactor, distance * _randomnessFactor);
  const engine::Vector3 p1{(p0.x + p2.x) / 2.0f + sideways, (p0.y + p2.y) / 2.0f + heightFactor * (distance * _heightMultiplier),
                           (p0.z + p2.z) / 2.0f};
  const float travelTime = distance / _baseSpeed * speedFactor;
  // Along the curve at an even pace; at its end the weapon stops spinning and goes back to its pool.
  const engine::Vector3 path[] = {p0, p1, p2};
  WeaponFlights::Of(engine()).Launch(weaponController, weaponPoolManager, path, travelTime, kPathResolution);
  weaponController.EnableCollider(travelTime);
  return true;
}

void PlayerController::CheckForLifesteal(int32_t damage) {
  const float lifestealAmount = GameManager::Instance()->LifestealAmount();
  if (!sceneObject().ActiveInHierarchy()) return;  // a dead hero heals no more
  if (lifestealAmount != 0.0f) StartRoutine(ApplyLifesteal(damage, lifestealAmount));
}

engine::Routine PlayerController::ApplyLifesteal(int32_t damage, float lifestealAmount) {
  if (_lifestealVfx) _lifestealVfx->SetActive(true);
  UpdateHealth(ScaledUp(lifestealAmount, damage));
  co_await _lifestealWaitTime;
  if (_lifestealVfx) _lifestealVfx->SetActive(false);
}

void PlayerController::HealPlayer(float amount) { UpdateHealth(ScaledUp(amount, _maxHealth)); }

void PlayerController::UpdateMaxHealth(float healthMultiplier) { _maxHealth = ScaledUp(healthMultiplier, _startHealth); }

void PlayerController::ToggleWalking(bool isWalking) {
  if (_soldierAnimator) _soldierAnimator->SetBool("isWalking", isWalking);
  _isWalking = isWalking;
  AudioManager* audio = AudioManager::Instance();
  if (isWalking) {
    if (audio) audio->PlayFootstepSound();
  } else {
    if (audio) audio->StopFootstepSound();
    _bulletCount = GameManager::Instance()->BonusBullets() + 1;
  }
}
