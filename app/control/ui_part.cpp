// The snapshot's "ui" key (the exact texts on screen, which panels show, the
// offered cards) and the events it notices: a panel shown or hidden, a card taken.

#include <array>
#include <map>
#include <string>

#include "Concretes/LoadingBar.hpp"
#include "Concretes/RoguelikeCard.hpp"
#include "Concretes/SlotManager.hpp"
#include "Concretes/TutorialManager.hpp"
#include "Concretes/UIManager.hpp"
#include "data/content_tables.hpp"
#include "control/interface_view.hpp"
#include "control/observer.hpp"

namespace control {

namespace {

// A missing label gives null, which a client can tell from a label whose text is empty.
nlohmann::json TextOf(const engine::Ref<engine::TextLabel>& label) {
  const engine::TextLabel* l = label.Get();
  return l ? nlohmann::json(l->Text()) : nlohmann::json(nullptr);
}

bool Shown(const engine::SceneObject* o) { return o && o->ActiveInHierarchy(); }
bool Shown(const engine::Ref<engine::SceneObject>& o) { return Shown(o.Get()); }

// AfterFrame compares the interface with what the two members remember from the frame before and
// adds an event for each difference. Snapshot reads the interface afresh and leaves that memory
// alone, so asking for the state does not swallow an event.
class UiPart : public ObserverPart {
 public:
  void SceneLoaded(engine::Engine& /*engine*/, Observer& /*observer*/) override {
    // Each scene starts from "nothing shown": a panel already open at its first frame gives a
    // shown event, and one left open in the old scene gives no hidden event. The card counts are
    // keyed by address, and a new scene's card could get an old one's address, so they must go
    // too.
    panels_.fill(false);
    upgradeCounts_.clear();
  }

  void AfterFrame(engine::Engine& engine, Observer& observer) override {
    UIManager* ui = UIManager::Instance();
    if (!ui) return;
    const Panel panels = Panels(engine, *ui);
    for (size_t i = 0; i < panels.size(); ++i) {
      // The comparison is between frame ends, so a panel that opens and closes within one frame
      // leaves no event.
      if (panels_[i] != panels[i].shown)
        observer.Events().Add("panel", {{"panel", panels[i].name}, {"shown", panels[i].shown}});
      panels_[i] = panels[i].shown;
    }
    for (auto& ref : ui->_roguelikeCards) {
      RoguelikeCard* card = ref.Get();
      if (!card) continue;
      // A card not seen before starts at 0 here, so one that first appears with upgrades already
      // counts as taken.
      int32_t& seen = upgradeCounts_[card];
      // Going from 0 to 2 within one frame gives one event, not two. A count that falls gives
      // none, but is still remembered below, so the next rise is noticed.
      if (card->UpgradeCount() > seen)
        observer.Events().Add("card_taken", {{"type", content::Card(card->Type()).name},
                                             {"price", card->Price()}});
      seen = card->UpgradeCount();
    }
  }

  void Snapshot(engine::Engine& engine, Observer& /*observer*/, nlohmann::json& state) override {
    UIManager* ui = UIManager::Instance();
    const LoadingBar* loading = engine.FindObjectOfType<LoadingBar>().Get();
    if (!ui && !loading) {
      state["ui"] = nullptr;
      return;
    }
    nlohmann::json texts = nlohmann::json::object();
    const char* keys[] = {"coin", "gem", "level", "wave", "gearPrice", "winCoin", "winGem",
                          "loseCoin", "loseGem", "loseDescription"};
    // Set to null first so that the snapshot has the same text keys whether or not there is a
    // UIManager to fill them.
    for (const char* key : keys) texts[key] = nullptr;
    texts["loading"] = loading ? TextOf(loading->_loadingBarText) : nlohmann::json(nullptr);
    nlohmann::json panels = nlohmann::json::object();
    nlohmann::json cards = nlohmann::json::array();
    if (ui) {
      texts["coin"] = TextOf(ui->_coinText);
      texts["gem"] = TextOf(ui->_gemText);
      texts["level"] = TextOf(ui->_levelText);
      texts["wave"] = TextOf(ui->_waveText);
      texts["gearPrice"] = TextOf(ui->_gearPriceText);
      texts["winCoin"] = TextOf(ui->_winCoinText);
      texts["winGem"] = TextOf(ui->_winGemText);
      texts["loseCoin"] = TextOf(ui->_loseCoinText);
      texts["loseGem"] = TextOf(ui->_loseGemText);
      texts["loseDescription"] = TextOf(ui->_loseDescriptionText);
      for (const auto& [name, shown] : Panels(engine, *ui)) panels[name] = shown;
      // With the card panel hidden the list stays empty, whatever cards the scene holds.
      if (Shown(ui->_roguelikeCardPanel)) {
        for (RoguelikeCard* card : OfferedCards(engine))
          cards.push_back({{"type", content::Card(card->Type()).name},
                           {"price", card->Price()},
                           {"stars", card->UpgradeCount()},
                           {"interactable", ui->IsRoguelikeCardPanelEnabled()}});
      }
    } else {
      // Reached when there is a loading bar but no UIManager. These names must match those in
      // Panels, or the snapshot's keys would change from scene to scene.
      for (const char* name : {"pause", "win", "lose", "cards", "store", "chestIndicator", "storeIndicator",
                               "tutorialHint"})
        panels[name] = false;
    }
    state["ui"] = {{"texts", texts}, {"panels", panels}, {"cards", cards}};
  }

 private:
  struct PanelShown {
    const char* name;
    bool shown;
  };
  // In the order of their names, the order their events have always come in.
  using Panel = std::array<PanelShown, 8>;

  static Panel Panels(engine::Engine& /*engine*/, UIManager& ui) {
    // The hints as the tutorial holds them: no search of the scene by name every frame.
    bool hint = false;
    if (const TutorialManager* tutorial = TutorialManager::Instance())
      for (const auto* shown : {&tutorial->_buyTutorial, &tutorial->_moveTutorial, &tutorial->_secondBuyTutorial,
                                &tutorial->_mergeTutorial, &tutorial->_gearStoreTutorial})
        hint = hint || Shown(*shown);
    const SlotManager* board = SlotManager::Instance();
    return {{{"cards", Shown(ui._roguelikeCardPanel)},
             {"chestIndicator", Shown(ui._chestUI)},
             {"lose", Shown(ui._losePanel)},
             {"pause", Shown(ui._pausePanel)},
             {"store", board && Shown(board->GearStore())},
             {"storeIndicator", Shown(ui._storeChestUI)},
             {"tutorialHint", hint},
             {"win", Shown(ui._winPanel)}}};
  }

  // Matched to Panels by index, so a panel added there needs both array sizes raised and shifts
  // the places of those after it.
  std::array<bool, 8> panels_{};  // as last seen, by the order of Panels
  std::map<const RoguelikeCard*, int32_t> upgradeCounts_;
};

}  // namespace

std::unique_ptr<ObserverPart> MakeUiPart() { return std::make_unique<UiPart>(); }

}  // namespace control
