#include "level/collision_layers.hpp"
#include "Concretes/EnemyController.hpp"
#include "engine/core.hpp"
#include "engine/navigation.hpp"
#include "engine/physics2d.hpp"
#include "level/templates/combat_values.hpp"
#include "level/templates/enemy_templates.hpp"

namespace content {

void BuildEnemy(engine::SceneObject& root, size_t kind, const SoldierLook& look) {
  const CombatValues& values = Combat();
  const EnemyValues& v = values.enemies.at(kind);
  root.SetTag("Enemy");
  SoldierParts parts = BuildSoldierFigure(root, look);
  // The enemy's trigger is what meets the player character and the weapons.
  AddSoldierBody(root, parts, look.height, values.agent.bodyRadius, true, collision_layers::kEnemy);
  auto& agent = *root.AddComponent<engine::NavigationAgent>();
  agent.SetStoppingDistance(values.agent.stoppingDistance);
  agent.SetRadius(values.agent.radius);

  auto& enemy = *root.AddComponent<EnemyController>();
  WireSoldier(enemy, parts);
  enemy.SetAgent(&agent);
  enemy.SetHealth(v.health);
  enemy.SetDamage(v.damage);
  enemy.SetGoldValue(v.goldValue);
  enemy.SetMoveSpeed(v.moveSpeed);
  enemy.SetAttackInterval(v.attackInterval);
}

}  // namespace content
