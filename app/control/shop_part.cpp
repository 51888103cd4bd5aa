// Buying and the gear store as the control interface sees them: the board
// snapshot's `buyEnabled` (the buy button can be pressed now), and the events
// gear_bought (price, place: the bottom slot it landed in) and store_taken
// (slot: the store slot, price: what was paid), noticed after each frame from
// the board's and the store slots' own counters.

#include <map>
#include <string>

#include "Concretes/Slot.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/UIManager.hpp"
#include "control/board_view.hpp"
#include "control/observer.hpp"

namespace control {

namespace {

class ShopPart : public ObserverPart {
 public:
  void SceneLoaded(engine::Engine& /*engine*/, Observer& /*observer*/) override {
    bought_ = 0;
    sold_.clear();
  }

  void AfterFrame(engine::Engine& /*engine*/, Observer& observer) override {
    const SlotManager* board = SlotManager::Instance();
    if (!board) return;
    if (board->BuyGearCount() != bought_) {
      bought_ = board->BuyGearCount();
      observer.Events().Add("gear_bought", {{"price", board->LastBoughtGearPrice()},
                                            {"place", "bottom:" + std::to_string(board->LastBoughtGearSlot())}});
    }
    for (const Slot* slot : board->GearStoreSlots()) {
      uint32_t& seen = sold_[PlaceName(*board, slot)];
      if (slot->SoldCount() != seen)
        observer.Events().Add("store_taken", {{"slot", PlaceName(*board, slot)}, {"price", slot->GearPrice()}});
      seen = slot->SoldCount();
    }
  }

  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override {
    nlohmann::json& board = state["board"];
    if (!board.is_object()) return;
    const UIManager* ui = UIManager::Instance();
    const engine::Button* buy = ui ? ui->_gearBuyButton.Get() : nullptr;
    board["buyEnabled"] = buy ? nlohmann::json(buy->IsActiveAndEnabled() && buy->Interactable()) : nlohmann::json(nullptr);
  }

 private:
  int32_t bought_ = 0;
  std::map<std::string, uint32_t> sold_;
};

}  // namespace

std::unique_ptr<ObserverPart> MakeShopPart() { return std::make_unique<ShopPart>(); }

}  // namespace control
