/*
 * Turns rows of the enemy table into templates and spawner entries. A template's callback runs
 * BuildEnemy, which makes the figure, adds its body and navigation agent, then adds the controller
 * and gives it those parts and the row's values.
 */
#include <stdexcept>

#include "Concretes/EnemyController.hpp"
#include "engine/core.hpp"
#include "engine/navigation.hpp"
#include "engine/physics2d.hpp"
#include "level/collision_layers.hpp"
#include "level/templates/enemy_templates.hpp"
#include "level/templates/soldier_figure.hpp"

namespace content {

namespace {

// The jointed figure of the art its row names (content/art/figure_<picture>_*.svg).
SoldierParts BuildFigure(engine::SceneObject& root, const EnemyRow& row) {
  SoldierLook look = row.look;
  // The look is a copy, but its figure name only points into row.picture, so the row must live
  // until BuildSoldierFigure returns.
  look.figure = row.picture.c_str();
  return BuildSoldierFigure(root, look);
}

void BuildEnemy(engine::SceneObject& root, const EnemyRow& row) {
  const EnemyAgentValues& agentValues = Tables().agent;
  root.SetTag("Enemy");
  SoldierParts parts = BuildFigure(root, row);
  // The enemy's trigger is what meets the player character and the weapons.
  AddSoldierBody(root, parts, row.look.height, agentValues.bodyRadius, true, collision_layers::kEnemy);
  auto& agent = *root.AddComponent<engine::NavigationAgent>();
  agent.SetStoppingDistance(agentValues.stoppingDistance);
  agent.SetRadius(agentValues.radius);

  auto& enemy = *root.AddComponent<EnemyController>();
  // Must follow AddSoldierBody, which fills in the body and collider of the parts handed over
  // here.
  WireSoldier(enemy, parts);
  enemy.SetAgent(&agent);
  enemy.SetHealth(row.health);
  enemy.SetDamage(row.damage);
  enemy.SetGoldValue(row.goldValue);
  enemy.SetMoveSpeed(row.moveSpeed);
  enemy.SetAttackInterval(row.attackInterval);
  enemy.SetSounds(row.sounds.hit, row.sounds.death);
  AddHealthChangeTexts(root, enemy, row.look.height, engine::Color::White());
}

}  // namespace

engine::Template EnemyTemplate(const EnemyRow& row) {
  // The row is captured by value, so the template does not depend on the caller's row staying
  // alive.
  return {row.name, [row](engine::SceneObject& root) { BuildEnemy(root, row); }};
}

std::vector<EnemyPrefab> EnemyPrefabs() {
  std::vector<EnemyPrefab> prefabs;
  for (const EnemyRow& row : Tables().enemies)
    prefabs.push_back({EnemyTemplate(row), row.kind, row.fromLevel, row.toLevel});
  return prefabs;
}

}  // namespace content
