#pragma once
// An enemy soldier. On its first frame it scales its health to the level and the
// wave, and walks on the navigation mesh to where the player character stood;
// touching the character it stops and strikes in melee every `_attackInterval`
// seconds until one of them dies. When the player character's death ends the
// level, every enemy still in play vanishes at once.

#include <cstdint>

#include "Concretes/Soldier.hpp"
#include "engine/physics2d.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"

class PlayerController;

class EnemyController : public Soldier, public engine::TriggerReceiver2D {
 public:
  EnemyController() { SetIsEnemy(true); }

  // Health after scaling to level L and wave W: H + 2L + ceil(0.3 H (W - 1)) - 2,
  // the product in single precision.
  static int32_t ScaledHealth(int32_t templateHealth, int32_t levelIndex, int32_t waveIndex);

  void OnFirstFrame() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnTriggerEntered2D(engine::Collider2D& other) override;

  // Walking until the first contact with the character, then fighting.
  bool HasMetPlayer() const { return _hasMetPlayer; }

 private:
  void DisableEnemy();
  engine::Routine AttackToPlayer(engine::Ref<PlayerController> player);

  engine::RoutineHandle _attackToSoldierCoroutine;
  bool _hasMetPlayer = false;
};
