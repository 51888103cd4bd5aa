// The snapshot's "board" key and the board's events: gear_turned (a chained step
// of a gear), fill (a step that filled a weapon gear) and merge. Events are
// noticed after each frame from the components' own counters. The `throw` event
// is the player character's, raised when the weapons leave (player part).

#include <map>
#include <string>

#include "Concretes/GameManager.hpp"
#include "Concretes/GearBase.hpp"
#include "Concretes/GearRotater.hpp"
#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/WeaponGear.hpp"
#include "data/content_tables.hpp"
#include "control/board_view.hpp"
#include "control/observer.hpp"
#include "engine/ui.hpp"

namespace control {

namespace {

using nlohmann::json;

json GearJson(const GearBase* gear, bool initialStandsHere) {
  if (!gear) {
    if (!initialStandsHere) return nullptr;
    return {{"value", nullptr}, {"weapon", nullptr}, {"big", false}, {"static", false}, {"initial", true}, {"fill", nullptr}};
  }
  const auto* weapon = gear->IsWeaponGear() ? static_cast<const WeaponGear*>(gear) : nullptr;
  json out;
  out["value"] = weapon ? json(nullptr) : json(gear->GearValue());
  out["weapon"] = weapon ? json(std::string(content::WeaponName(weapon->GearWeaponType()))) : json(nullptr);
  out["big"] = weapon && weapon->IsBig();
  out["static"] = !weapon && !gear->IsMovable() && !gear->IsMergeble();
  out["initial"] = false;
  const engine::Image* picture = weapon ? weapon->WeaponImage() : nullptr;
  out["fill"] = picture ? json(picture->FillAmount()) : json(nullptr);
  return out;
}

json SlotList(const SlotManager& board, const std::vector<Slot*>& slots, bool store) {
  json list = json::array();
  const GameManager* game = GameManager::Instance();
  for (const Slot* slot : slots) {
    const GearBase* gear = slot->ChildGear();
    if (gear && !gear->sceneObject().ActiveInHierarchy()) gear = nullptr;
    json entry = {{"place", PlaceName(board, slot)}, {"gear", GearJson(gear, !gear && !slot->IsEmpty())}};
    if (store) {
      entry["price"] = slot->GearPrice();
      entry["affordable"] = game ? json(game->Coin() >= slot->GearPrice()) : json(nullptr);
    }
    list.push_back(std::move(entry));
  }
  return list;
}

class BoardPart : public ObserverPart {
 public:
  void SceneLoaded(engine::Engine& /*engine*/, Observer& /*observer*/) override {
    seen_.clear();
    looked_ = false;
  }

  void AfterFrame(engine::Engine& /*engine*/, Observer& observer) override {
    const SlotManager* board = SlotManager::Instance();
    if (!board) return;
    // Nothing made, seated, turned, filled or merged since the last look: nothing to tell.
    if (looked_ && GearBase::BoardChanges() == lastChanges_) return;
    looked_ = true;
    lastChanges_ = GearBase::BoardChanges();
    EventLog& events = observer.Events();
    auto look = [&](const std::vector<Slot*>& slots) {
      for (const Slot* slot : slots) {
        GearBase* gear = slot->ChildGear();
        if (!gear || gear->ParentSlot() != slot) continue;  // a big gear once, at its anchor
        Notice(*board, *gear, events);
      }
    };
    look(board->GridSlots());
    look(board->BottomSlots());
    look(board->GearStoreSlots());
    for (auto it = seen_.begin(); it != seen_.end();) it = it->second.gear ? std::next(it) : seen_.erase(it);
  }

  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, json& state) override {
    const SlotManager* board = SlotManager::Instance();
    if (!board) {
      state["board"] = nullptr;
      return;
    }
    const engine::SceneObject* store = board->GearStore();
    state["board"] = {
        {"rows", board->Rows()},
        {"columns", board->Columns()},
        {"activeGearCount", board->ActiveGearCount()},
        {"gearPrice", board->GearPrice()},
        {"maxGearValue", GearBase::MaxGearValue()},  // gears of this value merge no further
        // The buy button belongs to the interface; until it is in the scene there is no state to read.
        {"buyEnabled", nullptr},
        {"cells", SlotList(*board, board->GridSlots(), false)},
        {"bottom", SlotList(*board, board->BottomSlots(), false)},
        {"store", store && store->ActiveInHierarchy() ? SlotList(*board, board->GearStoreSlots(), true) : json(nullptr)},
    };
  }

 private:
  struct Seen {
    engine::Ref<GearBase> gear;
    uint32_t steps = 0;
    uint32_t fills = 0;
    uint32_t merges = 0;
  };

  void Notice(const SlotManager& board, GearBase& gear, EventLog& events) {
    const GearRotater* rotater = gear.GetComponent<GearRotater>().Get();
    const auto* weapon = gear.IsWeaponGear() ? static_cast<const WeaponGear*>(&gear) : nullptr;
    Seen now{&gear, rotater ? rotater->StepCount() : 0u, weapon ? weapon->FillStepCount() : 0u, gear.MergeCount()};
    auto [it, added] = seen_.try_emplace(&gear, now);
    if (added) return;
    Seen& before = it->second;
    if (before.gear.Get() != &gear) {  // a new gear where a destroyed one was
      before = now;
      return;
    }
    if (now.steps == before.steps && now.fills == before.fills && now.merges == before.merges)
      return;  // nothing to tell: the place's name is not worked out
    const std::string place = PlaceName(board, gear.ParentSlot());
    if (now.steps != before.steps) events.Add("gear_turned", {{"place", place}});
    if (weapon && now.fills != before.fills)
      events.Add("fill", {{"place", place}, {"amount", weapon->LastFillIncrement()}});
    if (now.merges != before.merges) events.Add("merge", {{"place", place}, {"value", gear.GearValue()}});
    before = now;
  }

  std::map<const GearBase*, Seen> seen_;
  bool looked_ = false;
  uint64_t lastChanges_ = 0;
};

}  // namespace

std::unique_ptr<ObserverPart> MakeBoardPart() { return std::make_unique<BoardPart>(); }

}  // namespace control
