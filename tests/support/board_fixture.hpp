#pragma once
// A headless level with its board: the real level scene at a chosen level index,
// stepped with a fixed delta and seed, with helpers to seat gears as the store
// and the buy button do and to drag with the pointer through the main camera,
// as a finger does.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Concretes/Gear.hpp"
#include "Concretes/GearBase.hpp"
#include "Concretes/GearRotater.hpp"
#include "Concretes/GameManager.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/TutorialManager.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/WeaponGear.hpp"
#include "control/targets.hpp"
#include "engine/camera.hpp"
#include "engine/pointer.hpp"
#include "level/templates/board_templates.hpp"
#include "support/level_fixture.hpp"

namespace testing_support {

class BoardFixture {
 public:
  // A player past the tutorials, unless `tutorialFinished` is false.
  explicit BoardFixture(int32_t levelIndex = 1, bool tutorialFinished = true, uint32_t seed = 1) : level_(seed) {
    level_.SaveInt("LevelIndex", levelIndex);
    SaveBool("IsTutorialFinished", tutorialFinished);
    SaveBool("IsGearStoreTutorialFinished", tutorialFinished);
    level_.StartAtLevel();
    // Until the scene has a tutorial of its own, one stands in for it when a test
    // needs the tutorial running (a fresh one has not been finished).
    if (!tutorialFinished && !TutorialManager::Instance())
      Engine().CreateObject("Tutorial").AddComponent<TutorialManager>();
    level_.Step(1);  // the board's first frame builds the grid
  }

  LevelFixture& Level() { return level_; }
  engine::Engine& Engine() { return level_.Engine(); }
  SlotManager& Board() { return *SlotManager::Instance(); }
  void Step(int frames) { level_.Step(frames); }
  void StepSeconds(double seconds) { level_.StepSeconds(seconds); }

  Slot& Cell(int index) { return *Board().GridSlot(index); }
  Slot& Bottom(int index) { return *Board().BottomSlots().at(static_cast<size_t>(index)); }
  GearBase* GearAt(int cell) { return Cell(cell).ChildGear(); }

  // Seats a new plain gear of `value` in `slot`, as a purchase does.
  Gear& PlaceGear(Slot& slot, int32_t value) {
    engine::SceneObject& object = *Engine().Instantiate(Board().GearPrefab(), &slot.transform());
    object.transform().SetLocalScale(engine::Vector3(slot.GetSlotType() == SlotType::BottomSlot ? 1.3f : 1.0f));
    object.transform().SetLocalPosition(Board().GearStartPosition());
    Gear& gear = *object.GetComponent<Gear>();
    gear.SetGearValue(value, true);
    gear.SetSlot(&slot, false, false);
    Board().StartWeaponGearCheck();
    return gear;
  }
  Gear& PlaceGear(int cell, int32_t value) { return PlaceGear(Cell(cell), value); }

  // Seats a small weapon gear of `type` on `cell`.
  WeaponGear& PlaceWeaponGear(int cell, WeaponType type) {
    Slot& slot = Cell(cell);
    engine::SceneObject& object = *Engine().Instantiate(content::WeaponGearTemplate(type, false), &slot.transform());
    object.transform().SetLocalPosition(Board().GearStartPosition());
    WeaponGear& gear = *object.GetComponent<WeaponGear>();
    gear.SetSlot(&slot, false, false);
    Board().StartWeaponGearCheck();
    return gear;
  }

  // Seats a big weapon gear of `type` on the 2 x 2 block whose top-left cell is `topLeft`.
  WeaponGear& PlaceBigWeaponGear(int topLeft, WeaponType type) {
    Slot& anchor = Cell(topLeft + 7);
    engine::SceneObject& object = *Engine().Instantiate(content::WeaponGearTemplate(type, true), &anchor.transform());
    object.transform().SetLocalScale(engine::Vector3(2.0f));
    object.transform().SetLocalPosition({-0.5f, 0.5f, -0.65f});
    WeaponGear& gear = *object.GetComponent<WeaponGear>();
    for (int cell : {topLeft, topLeft + 1, topLeft + 6, topLeft + 7}) gear.SetSlots(&Cell(cell));
    gear.SetSlot(&anchor, true, false);
    Board().StartWeaponGearCheck();
    return gear;
  }

  // Every gear seated on the board, a big one once.
  std::vector<GearBase*> SeatedGears() {
    std::vector<GearBase*> gears;
    auto add = [&](const std::vector<Slot*>& slots) {
      for (Slot* slot : slots)
        if (GearBase* gear = slot->ChildGear(); gear && gear->ParentSlot() == slot) gears.push_back(gear);
    };
    add(Board().GridSlots());
    add(Board().BottomSlots());
    return gears;
  }

  // The chain stops as at the end of a wave, and starts again as a wave starts.
  static void StopChain() { GameManager::WaveEndAction.Raise(); }
  static void StartChain() { GameManager::WaveStartAction.Raise(); }

  engine::Vector2 ScreenOf(const engine::Vector3& world) {
    const engine::Vector3 screen = engine::Camera::Main()->WorldToScreenPoint(world);
    return {screen.x, screen.y};
  }

  // The screen point of a place, as the control interface resolves it.
  engine::Vector2 ScreenPoint(const std::string& place, bool forPress) {
    std::string error;
    const auto parsed = control::ParsePlace(place);
    EXPECT_TRUE(parsed) << place;
    const auto point = control::PlaceScreenPoint(Engine(), *parsed, forPress, error);
    EXPECT_TRUE(point) << error;
    return point ? *point : engine::Vector2{0, 0};
  }
  // Presses at `from`, moves evenly to `to` over `frames` frames and releases there.
  void DragPoints(engine::Vector2 from, engine::Vector2 to, int frames = 12) {
    engine::Pointer& pointer = engine::Pointer::Of(Engine());
    for (int i = 0; i < frames - 1; ++i) {
      const float t = frames > 2 ? static_cast<float>(i) / static_cast<float>(frames - 2) : 0.0f;
      pointer.SetState(from + (to - from) * t, true);
      Step(1);
    }
    pointer.SetState(to, false);
    Step(1);
  }
  // Drags the gear at place `from` to place `to`, aimed as the control interface aims.
  void Drag(const std::string& from, const std::string& to, int frames = 12) {
    std::string error;
    const auto fromPlace = control::ParsePlace(from);
    const auto toPlace = control::ParsePlace(to);
    ASSERT_TRUE(fromPlace && toPlace) << from << " " << to;
    const auto end = control::DropScreenPoint(Engine(), *fromPlace, *toPlace, error);
    ASSERT_TRUE(end) << error;
    DragPoints(ScreenPoint(from, true), *end, frames);
  }
  void DragTo(const std::string& from, engine::Vector2 to, int frames = 12) {
    DragPoints(ScreenPoint(from, true), to, frames);
  }

 private:
  static void SaveBool(const std::string& key, bool value) {
    Quenvale::Managers::SaveLoadManager::CreateInstance(Quenvale::Enums::SaveLoadType::LocalPrefs)
        ->SaveDataProcess(key, value);
  }

  LevelFixture level_;
};

}  // namespace testing_support
