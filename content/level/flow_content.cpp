// The level's flow: the game controller, the enemy spawner, the two scenery
// pieces that leap-frog between waves, the card chest and the two store chests.

#include <cmath>
#include <map>
#include <string>

#include "Concretes/EnemySpawner.hpp"
#include "Concretes/GameManager.hpp"
#include "engine/core.hpp"
#include "engine/render.hpp"
#include "level/feedback_effects.hpp"
#include "level/level_layout.hpp"
#include "level/level_scene.hpp"
#include "level/scenery.hpp"

namespace content {

namespace {

namespace layout = level_layout;

// Sorting orders of the scenery, far to near; every fighter and chest draws over them.
constexpr int kSkyOrder = -40;
constexpr int kHillsOrder = -36;
constexpr int kTreeLineOrder = -32;
constexpr int kGroundOrder = -28;
constexpr int kTreeOrder = -24;
constexpr int kShrubOrder = -20;

// The scenery's depths agree with its orders, behind the fighters (z = 0): the
// camera sees no depth, but the renderer draws the opaque insides of pictures
// unblended, with depth, where depth cannot change what the order shows, and
// those hide what lies behind them. Each order is a band of depth, the farther
// the lower; within one each picture stands a hair nearer than the one made
// before it, as the order draws them (tiles of a layer overlap by a pixel).
// A hair is well over what the renderer takes for the same depth.
constexpr float kDepthPerOrder = 0.025f;
constexpr float kDepthHair = 0.008f;
struct SceneryDepths {
  std::map<int, int> made;  // pictures made so far, by order
  float Next(int order) {
    const int before = made[order]++;
    return -static_cast<float>(order) * kDepthPerOrder - static_cast<float>(before) * kDepthHair;
  }
};

// The scenery's layers, each a band of the battlefield in world y (from where the
// layer in front hides it up to the top, under the see-through head-up bar), and the share
// of the ground's scroll that each follows: the sky barely moves, the far hills
// a quarter, the tree line behind the path a little more than half.
struct BackLayer {
  const char* picture;
  float width;
  float bottomY;
  float height;
  float share;
  int order;
};
constexpr BackLayer kBackLayers[] = {
    {"scenery_sky", 12.0f, 3.3f, 4.7f, 0.06f, kSkyOrder},
    {"scenery_hills", 12.0f, 2.9f, 1.5f, 0.25f, kHillsOrder},
    {"scenery_tree_line", 10.0f, 2.5f, 1.8f, 0.55f, kTreeLineOrder},
};
// The ground tiles: the grass, the earthen path the fighters walk on, the grass before it.
constexpr float kGroundTileWidth = layout::kSceneryLength * 0.5f;
// Tiles laid end to end are each drawn this much wider than their spacing, so
// that neighbours overlap by a pixel: the renderer smooths every picture's
// edges, and two smoothed edges meeting on one pixel would let what is behind
// show through as a hairline.
constexpr float kTileOverlap = 0.025f;
constexpr float kGroundTop = 3.0f;  // world y of the ground picture's top edge
constexpr float kGroundHeight = 3.0f;

// What stands on a ground piece, at x along the piece (its centre at 0); trees
// and shrubs stand on the grass behind the path, rocks lie before it.
struct Standing {
  const char* picture;
  float x;
  float footY;  // world y of the picture's bottom edge
  int order;
};
constexpr Standing kStandings[] = {
    {"scenery_oak", -7.4f, 2.55f, kTreeOrder},  {"scenery_bush", -5.6f, 2.62f, kShrubOrder},
    {"scenery_fir", -3.9f, 2.6f, kTreeOrder},   {"scenery_rock", -1.2f, 0.8f, kShrubOrder},
    {"scenery_oak", 1.6f, 2.55f, kTreeOrder},   {"scenery_bush", 3.3f, 2.62f, kShrubOrder},
    {"scenery_fir", 5.6f, 2.6f, kTreeOrder},    {"scenery_rock", 6.4f, 0.85f, kShrubOrder},
    {"scenery_oak", 8.9f, 2.55f, kTreeOrder},
};

engine::SpriteRenderer& SceneryObject(engine::Engine& e, const std::string& name, engine::Transform& parent,
                                      const engine::Vector3& localPosition, int sortingOrder) {
  auto& o = e.CreateObject(name, &parent);
  o.transform().SetLocalPosition(localPosition);
  auto& renderer = *o.AddComponent<engine::SpriteRenderer>();
  renderer.sortingOrder = sortingOrder;
  return renderer;
}

// One ground piece, one length long and centred on its own x: two ground tiles
// and what stands on them, so that a move is seen as the world going by. The
// second piece has the same things shifted along it and turned the other way,
// so that the two differ where they meet.
engine::SceneObject& SceneryPiece(engine::Engine& e, CrispScenery& crisp, SceneryDepths& depths,
                                  const std::string& name, engine::Transform& parent, float x, bool second) {
  auto& piece = e.CreateObject(name, &parent);
  piece.transform().SetPosition({x, layout::kSceneryY, 0});
  auto& t = piece.transform();
  const auto ground = SceneryPicture::Load("scenery_ground", kGroundTileWidth + kTileOverlap);
  for (int i = 0; i < 2; ++i) {
    const float tileX = (static_cast<float>(i) - 0.5f) * kGroundTileWidth;
    crisp.Add(SceneryObject(e, "Ground " + std::to_string(i), t,
                            {tileX, kGroundTop - 0.5f * kGroundHeight - layout::kSceneryY, depths.Next(kGroundOrder)},
                            kGroundOrder),
              ground);
  }
  for (const Standing& s : kStandings) {
    constexpr float kShift = 4.7f;
    const float half = 0.5f * layout::kSceneryLength;
    float along = second ? s.x + kShift : s.x;
    if (along > half) along -= layout::kSceneryLength;
    auto& renderer =
        SceneryObject(e, s.picture, t, {along, s.footY - layout::kSceneryY, depths.Next(s.order)}, s.order);
    renderer.flipX = second;
    crisp.Add(renderer, SceneryPicture::Load(s.picture, 0.0f, {0.5f, 1.0f}));
  }
  return piece;
}

// The layers behind the ground: each three tiles wide, so that one always covers
// the screen wherever its scroll has put it.
void BackLayers(engine::Engine& e, CrispScenery& crisp, SceneryDepths& depths, ParallaxScenery& parallax,
                engine::Transform& parent) {
  for (const BackLayer& layer : kBackLayers) {
    const auto picture = SceneryPicture::Load(layer.picture, layer.width + kTileOverlap);
    std::vector<engine::SceneObject*> tiles;
    for (int i = 0; i < 3; ++i) {
      auto& renderer = SceneryObject(e, std::string(layer.picture) + " " + std::to_string(i), parent,
                                     {0, layer.bottomY + 0.5f * layer.height, depths.Next(layer.order)}, layer.order);
      crisp.Add(renderer, picture);
      tiles.push_back(&renderer.sceneObject());
    }
    parallax.AddLayer(layer.share, layer.width, std::move(tiles));
  }
}

// A chest on the path: its box and, over it, its lid; `picture` names both
// (content/art/scenery/<picture>_body.svg and _lid.svg).
engine::SceneObject& ChestObject(engine::Engine& e, CrispScenery& crisp, const std::string& name,
                                 engine::Transform& parent, const engine::Vector3& localPosition,
                                 const std::string& picture) {
  auto& body = SceneryObject(e, name, parent, localPosition, 5);
  crisp.Add(body, SceneryPicture::Load(picture + "_body"));
  auto& lid = SceneryObject(e, "Lid", body.transform(), {0, 0.58f, 0}, 6);
  crisp.Add(lid, SceneryPicture::Load(picture + "_lid"));
  body.sceneObject().SetActive(false);
  return body.sceneObject();
}

}  // namespace

void BuildFlow(LevelParts& parts) {
  engine::Engine& e = parts.engine;
  auto& battlefield = e.CreateObject("Battlefield");
  parts.battlefield = &battlefield;

  auto& crisp = *battlefield.AddComponent<CrispScenery>();
  SceneryDepths depths;
  auto& environment1 = SceneryPiece(e, crisp, depths, "Environment 1", battlefield.transform(), 0.0f, false);
  auto& environment2 =
      SceneryPiece(e, crisp, depths, "Environment 2", battlefield.transform(), layout::kSceneryLength, true);
  auto& parallax = *battlefield.AddComponent<ParallaxScenery>(environment1, layout::kSceneryLength);
  BackLayers(e, crisp, depths, parallax, battlefield.transform());
  battlefield.AddComponent<BattlefieldShake>(std::vector<engine::SceneObject*>{&environment1, &environment2});
  const float chestY = layout::kGroundY + 0.4f;
  auto& storeChest = ChestObject(e, crisp, "Store Chest", environment1.transform(),
                                 {layout::kStoreChestLocalX, chestY - layout::kSceneryY, 0}, "scenery_store_chest");
  auto& storeChest2 = ChestObject(e, crisp, "Store Chest 2", environment2.transform(),
                                  {layout::kStoreChestLocalX, chestY - layout::kSceneryY, 0}, "scenery_store_chest");
  auto& chest = ChestObject(e, crisp, "Chest", battlefield.transform(), {layout::kChestX, chestY, 0}, "scenery_chest");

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
