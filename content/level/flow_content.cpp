// The level's flow: the game controller, the enemy spawner, the two scenery
// pieces that leap-frog between waves, the card chest and the two store chests.

#include <cmath>
#include <string>

#include "Concretes/EnemySpawner.hpp"
#include "Concretes/GameManager.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "level/feedback_effects.hpp"
#include "level/level_layout.hpp"
#include "level/level_scene.hpp"

namespace content {

namespace {

namespace layout = level_layout;

std::shared_ptr<engine::Sprite> Block(const std::string& name, float width, float height, const engine::Color& colour) {
  constexpr float kPixelsPerUnit = 10.0f;
  auto sprite = engine::Sprite::Solid(name, static_cast<int>(std::lround(width * kPixelsPerUnit)),
                                      static_cast<int>(std::lround(height * kPixelsPerUnit)), colour);
  sprite->pixelsPerUnit = kPixelsPerUnit;
  return sprite;
}

engine::SceneObject& SpriteObject(engine::Engine& e, const std::string& name, engine::Transform& parent,
                                  const engine::Vector3& localPosition, std::shared_ptr<engine::Sprite> sprite,
                                  int sortingOrder) {
  auto& o = e.CreateObject(name, &parent);
  o.transform().SetLocalPosition(localPosition);
  o.AddComponent<engine::SpriteRenderer>(std::move(sprite))->sortingOrder = sortingOrder;
  return o;
}

// One scenery piece, one length long and centred on its own x: sky band, hills,
// ground and a few trees, so that a move is seen as the world going by.
engine::SceneObject& SceneryPiece(engine::Engine& e, const std::string& name, engine::Transform& parent, float x,
                                  const engine::Color& hills) {
  auto& piece = e.CreateObject(name, &parent);
  piece.transform().SetPosition({x, layout::kSceneryY, 0});
  auto& t = piece.transform();
  const float groundTop = layout::kGroundY - layout::kSceneryY;
  SpriteObject(e, "Sky", t, {0, 1.5f, 0}, Block("sky", layout::kSceneryLength, 5.0f, {0.55f, 0.78f, 0.95f, 1}), -30);
  SpriteObject(e, "Hills", t, {0, groundTop + 0.9f, 0}, Block("hills", layout::kSceneryLength, 1.8f, hills), -20);
  SpriteObject(e, "Ground", t, {0, groundTop - 1.0f, 0},
               Block("ground", layout::kSceneryLength, 2.0f, {0.45f, 0.34f, 0.22f, 1}), -10);
  for (int i = 0; i < 4; ++i) {
    const float treeX = -layout::kSceneryLength * 0.5f + 2.5f + 5.0f * static_cast<float>(i);
    auto& tree = SpriteObject(e, "Tree " + std::to_string(i), t, {treeX, groundTop + 1.2f, 0},
                              Block("trunk", 0.3f, 2.4f, {0.4f, 0.26f, 0.14f, 1}), -15);
    auto crown = engine::Sprite::Circle("crown", 16, {0.2f, 0.55f, 0.25f, 1});
    crown->pixelsPerUnit = 10.0f;
    SpriteObject(e, "Crown", tree.transform(), {0, 1.2f, 0}, std::move(crown), -14);
  }
  return piece;
}

engine::SceneObject& ChestObject(engine::Engine& e, const std::string& name, engine::Transform& parent,
                                 const engine::Vector3& localPosition, const engine::Color& colour) {
  auto& chest = SpriteObject(e, name, parent, localPosition, Block("chest", 1.2f, 0.8f, colour), 5);
  SpriteObject(e, "Lid", chest.transform(), {0, 0.5f, 0}, Block("lid", 1.3f, 0.25f, {colour.r * 0.8f, colour.g * 0.8f, colour.b * 0.8f, 1}), 6);
  chest.SetActive(false);
  return chest;
}

}  // namespace

void BuildFlow(LevelParts& parts) {
  engine::Engine& e = parts.engine;
  auto& battlefield = e.CreateObject("Battlefield");
  parts.battlefield = &battlefield;

  auto& environment1 = SceneryPiece(e, "Environment 1", battlefield.transform(), 0.0f, {0.35f, 0.62f, 0.3f, 1});
  auto& environment2 =
      SceneryPiece(e, "Environment 2", battlefield.transform(), layout::kSceneryLength, {0.3f, 0.56f, 0.32f, 1});
  battlefield.AddComponent<BattlefieldShake>(std::vector<engine::SceneObject*>{&environment1, &environment2});
  const float chestY = layout::kGroundY + 0.4f;
  const engine::Color storeColour{0.35f, 0.55f, 0.85f, 1};
  auto& storeChest = ChestObject(e, "Store Chest", environment1.transform(),
                                 {layout::kStoreChestLocalX, chestY - layout::kSceneryY, 0}, storeColour);
  auto& storeChest2 = ChestObject(e, "Store Chest 2", environment2.transform(),
                                  {layout::kStoreChestLocalX, chestY - layout::kSceneryY, 0}, storeColour);
  auto& chest = ChestObject(e, "Chest", battlefield.transform(), {layout::kChestX, chestY, 0}, {0.85f, 0.62f, 0.2f, 1});

  engine::Ref<GameManager> gameManager = e.CreateObject("GameManager").AddComponent<GameManager>();
  gameManager->SetEnvironment1(&environment1);
  gameManager->SetEnvironment2(&environment2);
  gameManager->SetChest(&chest);
  gameManager->SetStoreChest(&storeChest);
  gameManager->SetStoreChest2(&storeChest2);
  parts.gameManager = gameManager;

  // Enemies are created under the spawner; it stands at the origin so that their
  // local placement is their world placement.
  parts.enemySpawner = e.CreateObject("EnemySpawner", &battlefield.transform()).AddComponent<EnemySpawner>();
}

}  // namespace content
