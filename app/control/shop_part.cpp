// Buying and the gear store as the control interface sees them: the board
// snapshot's `buyEnabled` (the buy button can be pressed now), and the events
// gear_bought (price, place: the bottom slot it landed in) and store_taken
// (slot: the store slot, price: what was paid), noticed after each frame from
// the board's and the store slots' own counters.

#include <string>
#include <vector>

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
    // A store slot's place is its index among the store's slots ("store:<i>").
    const std::vector<Slot*> store = board->GearStoreSlots();
    if (sold_.size() < store.size()) sold_.resize(store.size(), 0);
    for (size_t i = 0; i < store.size(); ++i) {
      uint32_t& seen = sold_[i];
      if (store[i]->SoldCount() != seen)
        observer.Events().Add("store_taken", {{"slot", "store:" + std::to_string(i)}, {"price", store[i]->GearPrice()}});
      seen = store[i]->SoldCount();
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
  std::vector<uint32_t> sold_;  // by store place
};

}  // namespace

std::unique_ptr<ObserverPart> MakeShopPart() { return std::make_unique<ShopPart>(); }

}  // namespace control
