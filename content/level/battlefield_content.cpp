// The battlefield: the player character's stand, the spawn point and the enemy
// templates the spawner picks from.
//
// The combat issue (14) puts the player character (PlayerController on its
// soldier), the weapon pools and the real enemies here and in templates/.

#include "Concretes/EnemySpawner.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "level/level_layout.hpp"
#include "level/level_scene.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

void BuildBattlefield(LevelParts& parts) {
  namespace layout = level_layout;
  engine::Engine& e = parts.engine;
  engine::Transform& battlefield = parts.battlefield->transform();

  // Where the player character stands while the scenery goes by.
  auto& stand = e.CreateObject("Player Stand", &battlefield);
  stand.transform().SetPosition({layout::kPlayerX, layout::kGroundY, 0});

  auto& spawnPoint = e.CreateObject("Spawn Point", &battlefield);
  spawnPoint.transform().SetPosition({layout::kSpawnPointX, layout::kGroundY, 0});
  parts.enemySpawner->SetSpawnPoint(&spawnPoint);
  parts.enemySpawner->SetEnemyPrefabs({WeakEnemyTemplate(), MiddleEnemyTemplate(), StrongEnemyTemplate()});
}

}  // namespace content
