// The card chest on the real level: what each card does, which cards a chest
// offers, stars and prices, one card per chest, and what closing the panel starts.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Concretes/RoguelikeCard.hpp"
#include "control/interface_view.hpp"
#include "data/content_tables.hpp"
#include "support/played_level.hpp"

namespace {

using nlohmann::json;
using testing_support::PlayedLevel;

RoguelikeCard& CardOf(PlayedLevel& play, RoguelikeCardType type) {
  for (auto& card : play.Ui()._roguelikeCards)
    if (card->Type() == type) return *card;
  throw std::logic_error("no such card");
}

// What the card of that name costs by its row of the card table.
int32_t PriceOf(const std::string& name) {
  const content::CardRow* row = content::CardNamed(name);
  if (!row) throw std::logic_error("no card " + name);
  return (5 - row->maxUpgradeCount) * 20;
}

// Opens a card chest as the game controller does, and waits until the cards show.
void OfferCards(PlayedLevel& play) {
  play.Ui().StartRoutine(play.Ui().OpenChest());
  play.StepSeconds(2.6);
  ASSERT_TRUE(play.Ui().IsRoguelikeCardPanelEnabled());
}

// Takes every pick of the cards that have some, but the first `eligible` of them.
void UseUpAllBut(PlayedLevel& play, size_t eligible) {
  for (auto& card : play.Ui()._roguelikeCards) {
    if (card->IsEligible() && eligible > 0) {
      --eligible;
      continue;
    }
    while (card->IsEligible()) {
      OfferCards(play);  // a card takes a pick only while the panel offers
      card->PickRoguelikeCard();
      ASSERT_TRUE(!play.Ui().IsRoguelikeCardPanelEnabled());
      play.StepSeconds(0.7);
    }
  }
}

TEST(CardChestTest, EachCardOfTheTableRaisesItsOwnUpgradeValueByItsAmountAndCostsItsPrice) {
  using Getter = std::function<float(const GameManager&)>;
  const std::map<CardEffect, Getter> values = {
      {CardEffect::Damage, &GameManager::DamageMultiplier},
      {CardEffect::GearEffect, [](const GameManager& g) { return static_cast<float>(g.GearEffect()); }},
      {CardEffect::DiamondMultiplier, &GameManager::DiamondMultiplier},
      {CardEffect::PoisonChance, &GameManager::PoisonChance},
      {CardEffect::InstantKillChance, &GameManager::InstantKillChance},
      {CardEffect::CoinMultiplier, &GameManager::CoinMultiplier},
      {CardEffect::CriticalChance, &GameManager::CriticalChance},
      {CardEffect::SlowChance, &GameManager::SlowAmount},
      {CardEffect::BonusBullets, [](const GameManager& g) { return static_cast<float>(g.BonusBullets()); }},
      {CardEffect::MaxHealth, &GameManager::HealthMultiplier},
      {CardEffect::Armor, &GameManager::Armor},
      {CardEffect::CriticalDamage, &GameManager::CriticalDamage},
      {CardEffect::Lifesteal, &GameManager::LifestealAmount},
  };
  const auto& table = content::Tables().cards;
  PlayedLevel play;
  play.SaveInt("Gem", 1000);  // enough for every card
  play.Launch();
  ASSERT_EQ(play.Ui()._roguelikeCards.size(), table.size());
  for (const content::CardRow& row : table) {
    SCOPED_TRACE(row.name);
    OfferCards(play);
    ASSERT_TRUE(play.Ui().IsRoguelikeCardPanelEnabled());
    GameManager& game = play.Game();
    std::map<CardEffect, float> before;
    for (const auto& [effect, get] : values) before[effect] = get(game);
    const int32_t gems = game.Gem();
    // The chest's draw, made to offer this card alone; then the player taps it.
    for (RoguelikeCard* offered : control::OfferedCards(play.Engine())) offered->sceneObject().SetActive(false);
    RoguelikeCard& card = CardOf(play, row.type);
    card.sceneObject().SetActive(true);
    play.Step(1);
    const int32_t price = (5 - row.maxUpgradeCount) * 20;
    EXPECT_EQ(card.Price(), price);
    EXPECT_EQ(card._starImages.size(), static_cast<size_t>(row.maxUpgradeCount));
    play.Tap("card:0");
    EXPECT_EQ(game.Gem(), gems - price);
    // A heal raises no upgrade value; it heals the player character instead.
    for (const auto& [effect, get] : values) {
      const float step = effect == row.effect ? row.amount : 0.0f;
      EXPECT_FLOAT_EQ(get(game), before[effect] + step) << CardEffectName(effect);
    }
    play.StepSeconds(0.7);  // the panel's closing
  }
}

TEST(CardChestTest, AChestOffersThreeEligibleCardsOrFewerAndEveryPickShowsAStarUntilTheCardIsUsedUp) {
  PlayedLevel play;
  play.Launch();
  play.ClearWaveToChest();
  json cards = play.State()["ui"]["cards"];
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_NE(cards[0]["type"], cards[1]["type"]);
  EXPECT_NE(cards[1]["type"], cards[2]["type"]);
  EXPECT_NE(cards[0]["type"], cards[2]["type"]);
  for (const json& card : cards) {
    EXPECT_EQ(card["price"], PriceOf(card["type"]));
    EXPECT_EQ(card["stars"], 0);
    EXPECT_EQ(card["interactable"], true);
  }
  const std::string taken = cards[0]["type"];
  play.Tap("card:0");
  EXPECT_EQ(play.State()["ui"]["cards"][0]["interactable"], false);
  const auto events = play.Events({"card_taken"});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], taken);
  EXPECT_EQ(events[0]["price"], PriceOf(taken));

  // A card picked as often as its row allows shows a star for each pick and is offered no more.
  RoguelikeCard* card = nullptr;
  for (auto& c : play.Ui()._roguelikeCards)
    if (content::Card(c->Type()).name == taken) card = c.Get();
  ASSERT_NE(card, nullptr);
  for (int pick = 2; pick <= content::CardNamed(taken)->maxUpgradeCount; ++pick) {
    play.StepSeconds(0.7);
    OfferCards(play);
    card->PickRoguelikeCard();
  }
  EXPECT_FALSE(card->IsEligible());
  for (const auto& star : card->_starImages) EXPECT_EQ(star->GetSprite(), card->_enabledStarSprite);

  // Only two cards left with picks: a chest shows those two.
  UseUpAllBut(play, 2);
  OfferCards(play);
  cards = play.State()["ui"]["cards"];
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0]["stars"], 0);

  // A new scene: every card offered again, no stars.
  play.Level().ReloadLevel();
  play.Step(1);
  for (auto& c : play.Ui()._roguelikeCards) {
    EXPECT_TRUE(c->IsEligible());
    for (const auto& star : c->_starImages) EXPECT_EQ(star->GetSprite(), c->_disabledStarSprite);
  }
}

TEST(CardChestTest, OneChestGivesOneCardAndAPickWithTooFewGemsStillAppliesAndLeavesNone) {
  PlayedLevel play;
  play.Launch();
  play.Game().UpdateGem(-325, false);
  ASSERT_EQ(play.Game().Gem(), 25);
  play.ClearWaveToChest();
  const std::vector<RoguelikeCard*> offered = control::OfferedCards(play.Engine());
  ASSERT_EQ(offered.size(), 3u);
  offered[0]->PickRoguelikeCard();
  offered[1]->PickRoguelikeCard();  // the panel is closing: refused
  EXPECT_EQ(offered[0]->UpgradeCount(), 1);
  EXPECT_EQ(offered[1]->UpgradeCount(), 0);
  EXPECT_EQ(play.Game().Gem(), 0);
  EXPECT_EQ(play.EventNames({"card_taken"}).size(), 0u);  // noticed at the next observed frame
  play.Step(1);
  EXPECT_EQ(play.EventNames({"card_taken"}).size(), 1u);
}

TEST(CardChestTest, ClosingThePanelShrinksTheCardsWalksOnAndShowsTheStoreAheadOfTheThirdWave) {
  PlayedLevel play;
  play.Launch();
  UIManager& ui = play.Ui();
  for (int cleared = 1; cleared <= 2; ++cleared) {
    play.ClearWaveToChest();
    ASSERT_TRUE(play.State()["ui"]["panels"]["cards"].get<bool>()) << cleared;
    play.Events();
    if (cleared == 1) {
      play.Tap("card:0");
    } else {
      play.Tap("chest_close");  // leaves without a card: the gears spin faster
    }
    engine::Transform& cards = ui._roguelikeCardsParent->transform();
    play.StepSeconds(0.2);
    EXPECT_NEAR(cards.LocalScale().x, 1.1f, 0.02f);
    play.StepSeconds(0.35);
    EXPECT_LT(cards.LocalScale().x, 0.3f);
    EXPECT_TRUE(play.State()["ui"]["panels"]["cards"].get<bool>());
    play.StepSeconds(0.1);
    json state = play.State();
    EXPECT_FALSE(state["ui"]["panels"]["cards"].get<bool>());
    EXPECT_FLOAT_EQ(cards.LocalScale().x, 1.0f);
    EXPECT_EQ(state["flow"]["phase"], "moving");
    // Wave 3, now ahead, ends at the gear store.
    EXPECT_EQ(state["ui"]["panels"]["storeIndicator"], cleared == 2) << cleared;
    EXPECT_EQ(state["ui"]["panels"]["chestIndicator"], cleared != 2) << cleared;
    const auto names = play.EventNames({"gear_speed_up", "card_taken"});
    EXPECT_EQ(names, std::vector<std::string>{cleared == 1 ? "card_taken" : "gear_speed_up"});
    play.Level().FinishMove();
  }
}

}  // namespace
