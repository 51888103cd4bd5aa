/*
 * Scales an enemy's health, sends it once towards the player's position and turns it to melee on
 * contact. The first frame sets speed, destination and health; the trigger callback then starts
 * the attack routine, which halts the agent and strikes at a fixed interval. The player-death
 * event, joined on enabling and left on disabling, switches the object off.
 */
#include "Concretes/EnemyController.hpp"

#include <cmath>

#include "Concretes/GameManager.hpp"
#include "Concretes/PlayerController.hpp"
#include "engine/ref.hpp"

// Level 1, wave 1 leaves the template unchanged. A template of 5 in level 1, wave 2 gives 5 + 2 +
// ceil(1.5) - 2 = 7.
int32_t EnemyController::ScaledHealth(int32_t templateHealth, int32_t levelIndex, int32_t waveIndex) {
  const int32_t product = templateHealth * (waveIndex - 1);
  return templateHealth + 2 * levelIndex + static_cast<int32_t>(std::ceil(0.3f * static_cast<float>(product))) - 2;
}

void EnemyController::OnFirstFrame() {
  GameManager* game = GameManager::Instance();
  if (_agent) {
    _agent->SetUpdatesRotation(false);
    _agent->SetUpdatesUpAxis(false);
    // The slow upgrade counts once, here: an enemy already walking keeps its speed.
    _agent->SetSpeed(_moveSpeed * (1.0f - game->SlowAmount()));
    // Where the character stands now; the enemy does not follow it.
    _agent->SetDestination(PlayerController::Instance()->transform().Position());
  }
  if (_soldierAnimator) _soldierAnimator->SetBool("isWalking", true);
  // Overwrites the template value in place, so a second run would scale the health twice.
  _health = ScaledHealth(_health, game->LevelIndex(), game->WaveIndex());
  Soldier::OnFirstFrame();
}

void EnemyController::OnEnabled() { GameManager::PlayerDieAction.Add(this, &EnemyController::DisableEnemy); }

void EnemyController::OnDisabled() { GameManager::PlayerDieAction.Remove(this, &EnemyController::DisableEnemy); }

void EnemyController::OnTriggerEntered2D(engine::Collider2D& other) {
  engine::Ref<PlayerController> player = other.sceneObject().GetComponent<PlayerController>();
  if (!player) return;
  _hasMetPlayer = true;
  _attackToSoldierCoroutine = StartRoutine(AttackToPlayer(std::move(player)));
}

void EnemyController::DisableEnemy() { sceneObject().SetActive(false); }

engine::Routine EnemyController::AttackToPlayer(engine::Ref<PlayerController> player) {
  if (_soldierAnimator) _soldierAnimator->SetBool("isWalking", false);
  if (_agent && _agent->IsOnMesh()) _agent->Stop();
  while (true) {
    // Tested again after each wait, because the player may have died or gone meanwhile.
    if (!player || player->Health() < 1) {
      StopRoutine(_attackToSoldierCoroutine);
      co_return;
    }
    // No animator, no strike: the swing is what lands the blow.
    if (_soldierAnimator && _health >= 1) {
      _soldierAnimator->SetTrigger("isAttack");
      StartRoutine(player->TakeDamageAfterWait(_damage));
    }
    co_await _attackWaitTime;
  }
}
