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

  auto& body = *root.AddComponent<engine::RigidBody2D>();
  auto& collider = *root.AddComponent<engine::CircleCollider2D>(values.agent.bodyRadius);
  collider.SetTrigger(true);
  collider.SetOffset({0.0f, look.height * 0.45f});
  auto& agent = *root.AddComponent<engine::NavigationAgent>();
  agent.SetStoppingDistance(values.agent.stoppingDistance);
  agent.SetRadius(values.agent.radius);

  auto& enemy = *root.AddComponent<EnemyController>();
  enemy.SetAgent(&agent);
  enemy.SetSoldierAnimator(parts.animator);
  enemy.SetCollider(&collider);
  enemy.SetSoldierCanvas(parts.canvas);
  enemy.SetEffectTexts(parts.critText, parts.instaKillText, parts.poisonText);
  enemy.SetPoisonVfx(parts.poisonVfx);
  enemy.SetRigidbody(&body);
  enemy.SetHealthBar(parts.healthBar);
  enemy.SetSpriteRenderers(parts.sprites);
  enemy.SetHealth(v.health);
  enemy.SetDamage(v.damage);
  enemy.SetGoldValue(v.goldValue);
  enemy.SetMoveSpeed(v.moveSpeed);
  enemy.SetAttackInterval(v.attackInterval);
}

}  // namespace content
