// The board: the main camera (its ray picks the gears), the board with its grid,
// bottom row, trash and the scene's initial gear, the gear store panel, and the
// backdrop that the drag ray meets.

#include <string>
#include <vector>

#include "level/collision_layers.hpp"
#include "Concretes/GearRotater.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "draw_layers.hpp"
#include "engine/camera.hpp"
#include "engine/core.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "data/content_tables.hpp"
#include "level/level_layout.hpp"
#include "level/level_scene.hpp"
#include "level/templates/board_templates.hpp"

namespace content {

namespace {

namespace layout = level_layout;

constexpr int kBottomSlotCount = 5;
constexpr float kBottomSlotSpacing = 1.5f;
constexpr float kBottomRowY = -6.35f;  // in the board's space, below the grid's last row
constexpr int kStoreSlotCount = 3;
constexpr float kStoreSlotSpacing = 3.2f;
// The store is a panel: on the panel layer, over the scenery and the fighters
// in front of it; within the layer its panel and slots draw under the gears
// they offer (whose meshes stand in front of them).
constexpr int kStoreOrder = -9;

engine::SpriteRenderer& OnStoreLayer(engine::SpriteRenderer& renderer, int order) {
  renderer.sortingLayer = draw_layers::kWorldPanel;
  renderer.sortingOrder = order;
  return renderer;
}

std::shared_ptr<engine::Sprite> Block(const std::string& name, float width, float height, const engine::Color& colour) {
  constexpr float kPixelsPerUnit = 20.0f;
  auto sprite = engine::Sprite::Solid(name, static_cast<int>(width * kPixelsPerUnit),
                                      static_cast<int>(height * kPixelsPerUnit), colour);
  sprite->pixelsPerUnit = kPixelsPerUnit;
  return sprite;
}

Slot& BottomSlot(engine::Engine& e, engine::Transform& board, int index) {
  auto& object = e.CreateObject("BottomSlot_" + std::to_string(index), &board);
  const float x = (static_cast<float>(index) - (kBottomSlotCount - 1) * 0.5f) * kBottomSlotSpacing;
  object.transform().SetLocalPosition({x, kBottomRowY, 0});
  auto& cell = e.CreateObject("Cell", &object.transform());
  cell.transform().SetLocalPosition({0, 0, 0.05f});
  cell.AddComponent<engine::SpriteRenderer>(Block("bottom cell", 1.4f, 1.4f, {0.3f, 0.27f, 0.22f, 1}))->sortingOrder = -5;
  return *object.AddComponent<Slot>(SlotType::BottomSlot);
}

Slot& StoreSlot(engine::Engine& e, engine::Transform& store, int index) {
  auto& object = e.CreateObject("StoreSlot_" + std::to_string(index), &store);
  object.transform().SetLocalPosition({(static_cast<float>(index) - 1.0f) * kStoreSlotSpacing, 0.2f, 0});
  auto& slot = *object.AddComponent<Slot>(SlotType::StoreSlot);
  auto& cell = e.CreateObject("Cell", &object.transform());
  cell.transform().SetLocalPosition({0, 0, 0.05f});
  OnStoreLayer(*cell.AddComponent<engine::SpriteRenderer>(Block("store cell", 2.8f, 2.8f, {0.2f, 0.3f, 0.45f, 1})),
               kStoreOrder + 1);
  auto& tint = e.CreateObject("Slot Tint", &object.transform());
  tint.transform().SetLocalPosition({0, 0, -2.0f});
  OnStoreLayer(*tint.AddComponent<engine::SpriteRenderer>(Block("sold", 2.8f, 2.8f, {0.05f, 0.05f, 0.08f, 0.6f})),
               kStoreOrder + 2);
  tint.SetActive(false);
  slot.SetSlotTint(&tint);
  auto& badge = e.CreateObject("Coin Background", &object.transform());
  badge.transform().SetLocalPosition({0, -1.65f, -0.1f});
  auto& badgeRenderer = *badge.AddComponent<engine::SpriteRenderer>(Block("price badge", 2.0f, 0.6f, {0.95f, 0.75f, 0.2f, 1}));
  OnStoreLayer(badgeRenderer, kStoreOrder + 3);
  slot.SetCoinBackground(&badgeRenderer);
  auto& price = e.CreateObject("Gear Price Text", &badge.transform());
  price.transform().SetLocalPosition({0, 0, -0.05f});
  auto& priceText = *price.AddComponent<engine::TextLabel3D>("", 0.45f, engine::Color{0.15f, 0.1f, 0.05f, 1});
  priceText.sortingLayer = draw_layers::kWorldPanel;
  priceText.sortingOrder = kStoreOrder + 4;
  slot.SetGearPriceText(&priceText);
  slot.SetDisabledColor({0.55f, 0.55f, 0.55f, 1});
  return slot;
}

}  // namespace

void BuildBoard(LevelParts& parts) {
  engine::Engine& e = parts.engine;
  collision_layers::SetUp(e);
  auto& cameraObject = e.CreateObject("Main Camera");
  cameraObject.SetTag(engine::Camera::kMainCameraTag);
  cameraObject.transform().SetPosition({0, layout::kCameraY, layout::kCameraZ});
  engine::Ref<engine::Camera> camera = cameraObject.AddComponent<engine::Camera>();
  camera->SetProjection(engine::Camera::Projection::Orthographic);
  camera->SetOrthographicSize(layout::kCameraHalfHeight);

  // What the drag ray meets behind everything: only the x and y of its hit are used.
  auto& backdrop = e.CreateObject("Drag Backdrop");
  backdrop.transform().SetPosition({0, layout::kCameraY, 5.0f});
  backdrop.AddComponent<engine::BoxCollider>(engine::Vector3(60.0f, 60.0f, 0.1f))->SetLayer(collision_layers::kBackdrop);

  // The board: its first frame lays out the grid around its origin and tilts it.
  auto& boardObject = e.CreateObject("Board");
  boardObject.transform().SetPosition({0, layout::kBoardY, layout::kBoardZ});
  engine::Transform& board = boardObject.transform();
  auto& background = e.CreateObject("Board Background", &board);
  background.transform().SetLocalPosition({0, -2.6f, 0.2f});
  background.AddComponent<engine::SpriteRenderer>(Block("board", 7.6f, 10.8f, {0.13f, 0.12f, 0.15f, 1}))->sortingOrder = -8;

  std::vector<Slot*> bottomSlots;
  for (int i = 0; i < kBottomSlotCount; ++i) bottomSlots.push_back(&BottomSlot(e, board, i));

  auto& trash = e.CreateObject("Trash", &board);
  trash.SetTag("Trash");
  trash.transform().SetLocalPosition({-2.3f, -7.75f, 0});
  auto& trashVolume = *trash.AddComponent<engine::BoxCollider>(engine::Vector3(2.6f, 1.0f, 1.6f));
  trashVolume.SetTrigger(true);
  trashVolume.SetLayer(collision_layers::kTrash);
  trashVolume.SetRaycastTarget(false);
  trash.AddComponent<engine::SpriteRenderer>(Block("trash", 2.6f, 1.0f, {0.55f, 0.18f, 0.16f, 1}))->sortingOrder = -4;
  auto& trashLabel = e.CreateObject("Trash Label", &trash.transform());
  trashLabel.transform().SetLocalPosition({0, 0, -0.1f});
  trashLabel.AddComponent<engine::TextLabel3D>("TRASH", 0.4f);

  // The scene's initial gear on the cell of grid slot 15 (row 2, column 3).
  auto& initialGear = *e.Instantiate(InitialGearTemplate(), &board);
  initialGear.SetName("InitialGear");
  initialGear.transform().SetLocalPosition({0.575f, -1.425f, -0.45f});

  // The gear store panel: closed until a store chest opens it.
  auto& store = e.CreateObject("Gear Store");
  store.transform().SetPosition({0, layout::kGearStoreY, layout::kGearStoreZ});
  auto& panel = e.CreateObject("Panel", &store.transform());
  panel.transform().SetLocalPosition({0, 0, 0.1f});
  OnStoreLayer(*panel.AddComponent<engine::SpriteRenderer>(Block("store panel", 10.4f, 4.6f, {0.12f, 0.18f, 0.3f, 0.95f})),
               kStoreOrder);
  std::vector<Slot*> storeSlots;
  for (int i = 0; i < kStoreSlotCount; ++i) storeSlots.push_back(&StoreSlot(e, store.transform(), i));
  store.SetActive(false);

  auto& slotManager = *boardObject.AddComponent<SlotManager>();
  slotManager.SetInitialGear(InitialGearTemplate());
  slotManager.SetSlotPrefab(SlotTemplate());
  slotManager.SetBottomSlots(bottomSlots);
  slotManager.SetGearPrefab(PlainGearTemplate());
  slotManager.SetWeaponGearAxePrefab(WeaponGearTemplate(Tables().startingWeapon, false));
  slotManager.SetWeaponGears(StoreWeaponGearTemplates());
  slotManager.SetGearStore(&store);
  slotManager.SetGearStoreSlots(storeSlots);
  slotManager.SetGearMaterials(GearMaterials());
  slotManager.SetStaticGearMaterial(StaticGearMaterial());
}

}  // namespace content
