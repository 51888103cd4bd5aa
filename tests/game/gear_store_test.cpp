// Buying gears with the buy button and taking them from the gear store, on the
// real level through the pointer: prices, payment, affordability and the
// store's offers at both of its stops in a level.

#include <gtest/gtest.h>

#include <set>

#include "Concretes/Slot.hpp"
#include "Concretes/WeaponGear.hpp"
#include "support/played_level.hpp"

namespace {

using nlohmann::json;
using testing_support::PlayedLevel;
using testing_support::Player;

// Plays the level on to the gear store after the third wave, taking the first
// card at each chest.
void PlayToStore(PlayedLevel& play) {
  while (true) {
    play.ClearWaveToChest();
    if (!play.State()["ui"]["panels"]["cards"].get<bool>()) return;
    play.Tap("card:0");
    play.StepSeconds(0.7);
    play.Level().FinishMove();
  }
}

void LeaveStore(PlayedLevel& play) {
  play.Tap("store_close");
  play.Level().FinishMove();
}

// Base price of an offer as the store sets it for a new player.
int BasePrice(const json& gear) {
  if (!gear["weapon"].is_null()) return 50;
  switch (gear["value"].get<int>()) {
    case 2: return 15;
    case 3: return 23;
    case 4: return 35;
  }
  return -1;
}

TEST(GearStoreTest, EachPurchaseCostsTenMoreUntilTheBottomRowIsFullAndANewLevelStartsAgainAtTen) {
  PlayedLevel play;
  play.SaveInt("Coin", 1000);
  play.Launch();
  const size_t bottomSlots = play.Board().BottomSlots().size();
  std::vector<int> prices;
  std::vector<std::string> places;
  for (size_t i = 0; i < bottomSlots; ++i) {
    play.Tap("buy");
    play.StepSeconds(0.2);  // the button's check follows the payment
  }
  for (const json& e : play.Events({"gear_bought"})) {
    prices.push_back(e["price"]);
    places.push_back(e["place"]);
  }
  EXPECT_EQ(prices, (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_EQ(places, (std::vector<std::string>{"bottom:0", "bottom:1", "bottom:2", "bottom:3", "bottom:4"}));
  json state = play.State();
  EXPECT_EQ(state["coin"], 1000 - 150);
  EXPECT_EQ(state["ui"]["texts"]["gearPrice"], "60");
  for (const json& slot : state["board"]["bottom"]) EXPECT_EQ(slot["gear"]["value"], 1);
  // Full: the button cannot be pressed, and buying does nothing.
  EXPECT_EQ(state["board"]["buyEnabled"], false);
  EXPECT_EQ(play.TryTap("buy")["error"], "target 'buy' is not interactable");
  play.Board().CreateGear();
  EXPECT_EQ(play.Game().Coin(), 850);
  EXPECT_EQ(play.Board().GearPrice(), 60);

  // A free slot again, and too few coins for the price: still not pressable.
  play.Drag("bottom:4", "cell:0");
  play.Game().UpdateCoin(-800, false);
  play.StepSeconds(0.2);
  EXPECT_EQ(play.State()["board"]["buyEnabled"], false);
  play.Game().UpdateCoin(10, false);
  play.StepSeconds(0.2);
  EXPECT_EQ(play.State()["board"]["buyEnabled"], true);

  play.Level().ReloadLevel();
  play.Step(1);
  EXPECT_EQ(play.State()["ui"]["texts"]["gearPrice"], "10");
}

// The button's own check comes 0.1 s after a purchase; a second tap within it
// is refused when the coins no longer cover the price.
TEST(GearStoreTest, ADoubleTapOnBuyBuysOnlyWhatTheBalanceCovers) {
  struct Case {
    int32_t coin;
    int bought;
  };
  for (const Case& c : {Case{40, 1}, Case{39, 0}, Case{90, 2}}) {
    SCOPED_TRACE(c.coin);
    PlayedLevel play;
    play.SaveInt("Coin", 1000);
    play.Launch();
    for (int i = 0; i < 3; ++i) {
      play.Tap("buy");
      play.StepSeconds(0.2);
    }
    play.Game().UpdateCoin(c.coin - play.Game().Coin(), false);
    play.StepSeconds(0.2);
    play.Events();
    // Two taps four frames apart, the second before the button's check.
    if (play.TryTap("buy")["ok"].get<bool>()) play.TryTap("buy");
    play.StepSeconds(0.2);
    EXPECT_EQ(static_cast<int>(play.Events({"gear_bought"}).size()), c.bought);
    EXPECT_EQ(play.Game().Coin(), c.coin - (c.bought >= 1 ? 40 : 0) - (c.bought >= 2 ? 50 : 0));
    EXPECT_EQ(play.Board().GearPrice(), 40 + 10 * c.bought);
  }
}

TEST(GearStoreTest, TheFirstStoreOfANewPlayerHasBasePricesAndAFreeThirdOfferAndTakingOneEndsItsHint) {
  PlayedLevel play(Player::New);
  play.Launch();
  play.PlayTutorial();
  PlayToStore(play);
  json state = play.State();
  ASSERT_EQ(state["waveIndex"], 4);
  ASSERT_TRUE(state["board"]["store"].is_array());
  const json& store = state["board"]["store"];
  ASSERT_EQ(store.size(), 3u);
  EXPECT_TRUE(store[0]["gear"]["weapon"].is_null());
  EXPECT_FALSE(store[1]["gear"]["weapon"].is_null());
  EXPECT_TRUE(store[2]["gear"]["weapon"].is_null());
  EXPECT_EQ(store[0]["price"], BasePrice(store[0]["gear"]));
  EXPECT_EQ(store[1]["price"], 50);
  EXPECT_EQ(store[2]["price"], 0);
  EXPECT_EQ(play.Board().GearStoreSlots()[2]->GearPriceText()->text, "FREE");
  EXPECT_TRUE(state["ui"]["panels"]["tutorialHint"].get<bool>());  // shown once the store has opened

  // With no coins at all, only the free offer can be picked up; taking it ends the hint for good.
  play.Game().UpdateCoin(-play.Game().Coin(), false);
  play.Step(1);
  state = play.State();
  EXPECT_EQ(state["board"]["store"][0]["affordable"], false);
  EXPECT_EQ(play.Board().GearStoreSlots()[0]->CoinBackground()->GetColor(),
            play.Board().GearStoreSlots()[0]->DisabledColor());
  play.Drag("store:0", "cell:0");
  EXPECT_TRUE(play.State()["board"]["cells"][0]["gear"].is_null());
  play.Events();
  play.Drag("store:2", "cell:0");
  state = play.State();
  EXPECT_FALSE(state["board"]["cells"][0]["gear"].is_null());
  EXPECT_EQ(state["tutorial"]["storeFinished"], true);
  EXPECT_FALSE(state["ui"]["panels"]["tutorialHint"].get<bool>());
  const auto taken = play.Events({"store_taken"});
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], (json{{"frame", taken[0]["frame"]}, {"name", "store_taken"}, {"slot", "store:2"}, {"price", 0}}));
}

TEST(GearStoreTest, OnceItsHintIsDoneTheStoreMultipliesItsPricesByTheWaveIndexAtBothStops) {
  PlayedLevel play;
  play.SaveBool("IsGearStoreTutorialFinished", true);
  play.Launch();
  std::set<std::string> weapons;
  for (int stop : {4, 7}) {
    PlayToStore(play);
    const json state = play.State();
    ASSERT_EQ(state["waveIndex"], stop);
    EXPECT_FALSE(state["ui"]["panels"]["tutorialHint"].get<bool>());
    for (const json& offer : state["board"]["store"]) {
      EXPECT_EQ(offer["price"], BasePrice(offer["gear"]) * stop) << offer.dump();
      if (!offer["gear"]["weapon"].is_null()) weapons.insert(offer["gear"]["weapon"]);
    }
    LeaveStore(play);
  }
  // Each weapon-gear template is offered once a level.
  EXPECT_EQ(weapons.size(), 2u);
}

TEST(GearStoreTest, AnOfferIsPaidOnceWhenItLeavesItsSlotAndTheFightButtonPulsesWhenNothingIsLeftToAfford) {
  PlayedLevel play;
  play.SaveBool("IsGearStoreTutorialFinished", true);
  play.SaveInt("Coin", 2000);
  play.Launch();
  PlayToStore(play);
  play.Events();
  const json store = play.State()["board"]["store"];
  const int first = store[0]["price"];
  const int third = store[2]["price"];
  const int32_t coins = play.Game().Coin();

  // Dropped on the axe, with which it cannot merge: back to its slot, nothing to pay.
  play.Drag("store:0", "cell:14");
  EXPECT_EQ(play.Game().Coin(), coins);
  EXPECT_FALSE(play.State()["board"]["store"][0]["gear"].is_null());
  play.Drag("store:0", "cell:0");
  EXPECT_EQ(play.Game().Coin(), coins - first);
  // Over the trash it was never bought: back to its slot, unpaid.
  play.Drag("store:2", "trash");
  EXPECT_EQ(play.Game().Coin(), coins - first);
  EXPECT_FALSE(play.State()["board"]["store"][2]["gear"].is_null());
  play.Drag("store:2", "cell:1");
  EXPECT_EQ(play.Game().Coin(), coins - first - third);
  std::vector<std::string> slots;
  for (const json& e : play.Events({"store_taken"})) slots.push_back(e["slot"]);
  EXPECT_EQ(slots, (std::vector<std::string>{"store:0", "store:2"}));
  // A sold slot shows its tint and hides its badge; freeing it again charges nothing.
  Slot& sold = *play.Board().GearStoreSlots()[0];
  sold.SetChildGear(nullptr);
  EXPECT_EQ(play.Game().Coin(), coins - first - third);
  EXPECT_TRUE(sold.SlotTint()->ActiveSelf());
  EXPECT_FALSE(sold.CoinBackground()->sceneObject().ActiveSelf());

  // The weapon gear is left; once the coins fall below its price the fight button pulses.
  engine::Transform& fight = play.Ui()._storeFightButton->transform();
  EXPECT_FLOAT_EQ(fight.LocalScale().x, 1.0f);
  play.Game().UpdateCoin(-play.Game().Coin(), false);
  play.Board().CheckForFightButton();
  play.StepSeconds(0.5);
  EXPECT_GT(fight.LocalScale().x, 1.1f);
  EXPECT_EQ(play.State()["board"]["store"][1]["affordable"], false);
  play.Drag("store:1", "cell:30");
  EXPECT_TRUE(play.State()["board"]["cells"][30]["gear"].is_null());  // cannot be picked up

  // Leaving stops the pulse at scale 1 and closes the store.
  LeaveStore(play);
  EXPECT_FLOAT_EQ(fight.LocalScale().x, 1.0f);
  play.StepSeconds(1);
  EXPECT_FLOAT_EQ(fight.LocalScale().x, 1.0f);
  EXPECT_TRUE(play.State()["board"]["store"].is_null());
}

// Store offers are drawn large (scale 2, a dragged weapon 3.25), so their volume
// reaches the trash from the bottom row and the store panel lies within reach of
// the top row: where an offer is let go decides, never its size. An offer is
// bought only by landing on the board, and put back, unpaid, on or near the store.
// Weapon gears have no place in the bottom row: let go over it, a small one is
// bought onto the nearest free cell and a big one goes back.
TEST(GearStoreTest, AnOfferGoesWhereThePointerLetsGoAndIsNeverThrownAwayOrBoughtByPuttingItBack) {
  struct Case {
    const char* from;
    const char* to;
    const char* landsOn;  // nullptr: back in its store slot, unpaid
  };
  // store:1 holds the weapon gear, big or small as the store's draw made it.
  const Case cases[] = {
      {"store:0", "bottom:0", "bottom:0"}, {"store:0", "bottom:1", "bottom:1"},
      {"store:2", "bottom:0", "bottom:0"},  // the free gift of the first store
      {"store:1", "bottom:0", "bottom:0"},  {"store:1", "bottom:1", "bottom:1"},
      {"store:1", "bottom:2", "bottom:2"},  {"store:1", "cell:24", "cell:24"},
      {"store:0", "store:0", nullptr},      {"store:2", "store:2", nullptr},
      {"store:1", "store:1", nullptr},      {"store:0", "store:1", nullptr},
      {"store:0", "trash", nullptr},        {"store:1", "trash", nullptr},
      {"store:0", "cell:0", "cell:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    PlayedLevel play;
    play.Launch();
    PlayToStore(play);
    play.Events();
    const size_t from = static_cast<size_t>(c.from[6] - '0');
    const json offer = play.State()["board"]["store"][from];
    const int32_t coins = play.Game().Coin();
    engine::LogCapture log;
    play.Drag(c.from, c.to);
    play.Step(10);
    const json state = play.State();
    EXPECT_FALSE(log.Contains("Trash!"));
    const bool weaponToBottom =
        !offer["gear"]["weapon"].is_null() && std::string(c.to).rfind("bottom:", 0) == 0;
    if (!c.landsOn || (weaponToBottom && offer["gear"]["big"] == true)) {
      EXPECT_EQ(state["board"]["store"][from]["gear"], offer["gear"]);
      EXPECT_EQ(play.Game().Coin(), coins);
      EXPECT_TRUE(play.Events({"store_taken"}).empty());
      continue;
    }
    json landed;
    if (weaponToBottom) {
      for (const json& cell : state["board"]["cells"])
        if (!cell["gear"].is_null() && cell["gear"]["weapon"] == offer["gear"]["weapon"] && cell["gear"]["fill"] == 0.0)
          landed = cell["gear"];
    } else {
      const std::string to = c.landsOn;
      const std::string row = to.substr(0, to.find(':'));
      const json& places = state["board"][row == "cell" ? "cells" : "bottom"];
      landed = places[std::stoi(to.substr(to.find(':') + 1))]["gear"];
    }
    ASSERT_FALSE(landed.is_null());
    EXPECT_EQ(landed["value"], offer["gear"]["value"]);
    EXPECT_EQ(landed["weapon"], offer["gear"]["weapon"]);
    EXPECT_TRUE(state["board"]["store"][from]["gear"].is_null());
    EXPECT_EQ(play.Game().Coin(), coins - offer["price"].get<int>());
  }
}

}  // namespace
