// The battlefield: its walkable area, the player character on its stand, the
// spawn point and the enemy templates the spawner picks from, the weapon pools,
// and the point that weapons fly to when no enemy is in range.

#include "level/collision_layers.hpp"
#include "Concretes/EnemySpawner.hpp"
#include "Concretes/PlayerController.hpp"
#include "engine/core.hpp"
#include "engine/navigation.hpp"
#include "level/level_layout.hpp"
#include "level/level_scene.hpp"
#include "level/templates/enemy_templates.hpp"
#include "level/templates/player_template.hpp"
#include "level/templates/weapon_templates.hpp"

namespace content {

void BuildBattlefield(LevelParts& parts) {
  namespace layout = level_layout;
  engine::Engine& e = parts.engine;
  collision_layers::SetUp(e);
  engine::Transform& battlefield = parts.battlefield->transform();

  // The ground band the enemies walk on, from just behind the character to past
  // the spawn point. The mesh belongs to the engine, so a reload starts it afresh.
  engine::NavigationMesh& mesh = engine::NavigationMesh::Of(e);
  mesh.Clear();
  mesh.AddWalkableRect({layout::kPlayerX - 1.5f, layout::kGroundY - 0.6f},
                                 {layout::kSpawnPointX + 1.5f, layout::kGroundY + 0.6f});

  // Where the player character stands while the scenery goes by.
  auto& stand = e.CreateObject("Player Stand", &battlefield);
  stand.transform().SetPosition({layout::kPlayerX, layout::kGroundY, 0});
  auto& player = *e.Instantiate(PlayerTemplate(), &stand.transform());
  auto& defaultTarget = e.CreateObject("Weapon Default Target", &battlefield);
  defaultTarget.transform().SetPosition({layout::kPlayerX + layout::kDefaultTargetDistance, layout::kGroundY, 0});
  player.GetComponent<PlayerController>()->SetWeaponDefaultTarget(&defaultTarget);

  auto& spawnPoint = e.CreateObject("Spawn Point", &battlefield);
  spawnPoint.transform().SetPosition({layout::kSpawnPointX, layout::kGroundY, 0});
  parts.enemySpawner->SetSpawnPoint(&spawnPoint);
  parts.enemySpawner->SetEnemyPrefabs(EnemyPrefabs());

  BuildWeaponPools(e, battlefield);
}

}  // namespace content
