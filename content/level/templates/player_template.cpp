/*
 * Makes the player's template from the hero figure, a body, a weapon spawn point and a lifesteal
 * glow, then adds the PlayerController and hands it these parts and the values of the player
 * table. The tables are read when the callback runs, not when the template is made.
 */
#include "level/collision_layers.hpp"
#include "level/templates/player_template.hpp"

#include <string>
#include <utility>
#include <vector>

#include "Concretes/PlayerController.hpp"
#include "engine/core.hpp"
#include "engine/physics2d.hpp"
#include "data/content_tables.hpp"
#include "level/templates/soldier_figure.hpp"

namespace content {

namespace {

constexpr float kHeight = 1.2f;

void BuildPlayer(engine::SceneObject& root) {
  engine::Engine& e = root.engine();
  const PlayerValues& values = Tables().player;
  root.SetTag("Player");
  SoldierParts parts = BuildSoldierFigure(
      root, {.height = kHeight, .figure = "hero"});
  // Unlike an enemy's, this collider is no trigger. The call must come before WireSoldier, which
  // passes on the body and collider it stores in parts.
  AddSoldierBody(root, parts, kHeight, values.bodyRadius, false, collision_layers::kPlayer);
  auto& hand = e.CreateObject("Weapon Spawn Point", &root.transform());
  hand.transform().SetLocalPosition({0.35f, kHeight * 0.75f, 0.0f});
  auto& lifesteal = BuildGlow(root, "Lifesteal Vfx", kHeight, {1.0f, 0.35f, 0.45f, 0.35f});

  auto& player = *root.AddComponent<PlayerController>();
  WireSoldier(player, parts);
  player.SetLifestealVfx(&lifesteal);
  player.SetHealth(values.health);
  player.SetWeaponSpawnPoint(&hand);
  player.SetDetectionRange(values.detectionRange);
  player.SetBaseSpeed(values.baseSpeed);
  player.SetHeightMultiplier(values.heightMultiplier);
  player.SetRandomnessFactor(values.randomnessFactor);
  player.SetSounds(values.sounds.hit, values.sounds.death);
  std::vector<std::vector<std::string>> throwSounds;
  // One list per weapon row, in table order, so list i belongs to row i; skipping a row without
  // sounds would shift the later ones.
  for (const WeaponRow& weapon : Tables().weapons) throwSounds.push_back(weapon.throwSounds);
  player.SetThrowSounds(std::move(throwSounds));
  AddHealthChangeTexts(root, player, kHeight, engine::Color{1.0f, 0.42f, 0.38f, 1.0f});
}

}  // namespace

engine::Template PlayerTemplate() { return {"Player", BuildPlayer}; }

}  // namespace content
