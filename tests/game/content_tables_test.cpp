// The content tables: the built-in data files hold together (every row complete,
// the named types where the code expects them), and a faulty table stops the
// game at start with the file, the row and the value at fault.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "data/content_tables.hpp"

namespace {

using nlohmann::json;

// Holds the four built-in tables as JSON that a test can edit, so one value can be changed and the
// real parser run over the result. Each instance parses the built-in text afresh, so a change made
// to one does not carry over to the next.
struct DataFiles {
  json enemies = json::parse(content::content_data::kEnemiesJson);
  json weapons = json::parse(content::content_data::kWeaponsJson);
  json player = json::parse(content::content_data::kPlayerJson);
  json cards = json::parse(content::content_data::kCardsJson);

  content::ContentTables Parse() const {
    // ParseTables takes C strings, so each table is turned back into text. The dumped strings live
    // only until this call has returned, so the tables it builds must not keep pointers into them.
    return content::ParseTables(enemies.dump().c_str(), weapons.dump().c_str(), player.dump().c_str(),
                                cards.dump().c_str());
  }
};

TEST(ContentTablesTest, TheBuiltInTablesKeepTheNamedTypesInTheirPlaces) {
  const content::ContentTables& t = content::Tables();
  // The code names these types; their rows must stay where the names point.
  const std::pair<WeaponType, const char*> weapons[] = {{WeaponType::Axe, "Axe"},         {WeaponType::Sword, "Sword"},
                                                        {WeaponType::DoubleAxe, "DoubleAxe"}, {WeaponType::Hammer, "Hammer"},
                                                        {WeaponType::Bomb, "Bomb"},       {WeaponType::Sword2, "Sword2"}};
  // A type is the place of its row, so a row moved or inserted ahead of these shifts the ones
  // behind it, and the name found under the type no longer matches.
  for (const auto& [type, name] : weapons) EXPECT_EQ(content::Weapon(type).name, name);
  const std::pair<RoguelikeCardType, const char*> cards[] = {
      {RoguelikeCardType::Damage10, "Damage10"}, {RoguelikeCardType::CriticalDamage25, "CriticalDamage25"},
      {RoguelikeCardType::Heal, "Heal"}, {RoguelikeCardType::Lifesteal, "Lifesteal"}};
  for (const auto& [type, name] : cards) EXPECT_EQ(content::Card(type).name, name);
  EXPECT_EQ(content::Weapon(t.startingWeapon).bigGear, false);
  // Types run from 0 to the row count less one, so the count itself is the first value without a
  // row. Weapon throws for it, while WeaponName answers with "?".
  EXPECT_THROW(content::Weapon(static_cast<WeaponType>(t.weapons.size())), std::out_of_range);
  EXPECT_EQ(content::WeaponName(static_cast<WeaponType>(t.weapons.size())), "?");
  EXPECT_EQ(content::CardNamed("Heal")->effect, CardEffect::Heal);
  // An unknown name gives a null pointer rather than an exception, so a caller has to check before
  // using the card.
  EXPECT_EQ(content::CardNamed("NoSuchCard"), nullptr);
}

TEST(ContentTablesTest, AFaultyTableIsRefusedWithWhereAndWhat) {
  struct Case {
    const char* what;
    // Edits the tables in place, breaking one rule and leaving the rest as built in.
    std::function<void(DataFiles&)> spoil;
    // Looked for anywhere in the error text, so a case states only the place and the fault and the
    // wording around them may change.
    const char* message;  // a part of the error
  };
  // The cases pick rows by position but expect them by name: weapons[1] must be Sword and cards[2]
  // GearEffect. Reordering a data file therefore breaks cases here even when the parser is right.
  const Case cases[] = {
      {"a value without its reason", [](DataFiles& d) { d.enemies["enemies"][0]["health"].erase("why"); },
       "enemies.json WeakEnemy.health: no \"why\""},
      {"a missing value", [](DataFiles& d) { d.weapons["weapons"][1].erase("damage"); }, "weapons.json Sword: no \"damage\""},
      {"a fraction where a whole number goes", [](DataFiles& d) { d.enemies["enemies"][0]["goldValue"]["value"] = 6.5; },
       "WeakEnemy.goldValue: not a whole number"},
      {"an unknown enemy kind", [](DataFiles& d) { d.enemies["enemies"][1]["kind"] = "huge"; },
       "MiddleEnemy.kind: \"huge\" is not weak, middle or strong"},
      {"a level without a strong enemy",
       [](DataFiles& d) {
         for (json& row : d.enemies["enemies"])
           if (row["kind"] == "strong") {
             // Every strong row is moved, since one left at level 1 would still cover it. Levels 1
             // and 2 are then without a strong enemy, and the error names level 1.
             row["fromLevel"] = 3;
             // With the end level gone, no row can be refused first for ending before its new
             // start at 3.
             row.erase("toLevel");
           }
       },
       "enemies.json: no strong enemy for level 1"},
      {"levels that end before they begin", [](DataFiles& d) { d.enemies["enemies"][0]["toLevel"] = 0; },
       "WeakEnemy.toLevel: before fromLevel"},
      {"two rows of one name", [](DataFiles& d) { d.cards["cards"][1]["name"] = "Damage10"; },
       "cards.json: a second row named \"Damage10\""},
      {"an unknown card effect", [](DataFiles& d) { d.cards["cards"][0]["effect"] = "luck"; },
       "cards.json Damage10.effect: \"luck\" is no card effect"},
      {"a part of a whole step", [](DataFiles& d) { d.cards["cards"][2]["amount"]["value"] = 0.5; },
       "GearEffect.amount: gearEffect takes whole steps"},
      {"a card that cannot be picked", [](DataFiles& d) { d.cards["cards"][0]["maxUpgradeCount"]["value"] = 0; },
       "Damage10.maxUpgradeCount: a card must be pickable"},
      {"a starting weapon the table lacks", [](DataFiles& d) { d.weapons["startingWeapon"]["value"] = "NoSuchWeapon"; },
       "weapons.json startingWeapon: names no weapon of the table"},
      {"a colour channel past 1", [](DataFiles& d) { d.weapons["weapons"][0]["gear"]["body"][0] = 2; },
       "weapons.json Axe.gear.body: a channel outside 0 to 1"},
      {"an enemy's hit sound the game does not have", [](DataFiles& d) { d.enemies["enemies"][0]["sounds"]["hit"] = "splat"; },
       "enemies.json WeakEnemy.sounds.hit: \"splat\" is no sound of the game (the sounds: \"attack 1\""},
      {"a soldier without its fall", [](DataFiles& d) { d.player["sounds"].erase("death"); },
       "player.json.sounds: no \"death\""},
      {"a throw sound the game does not have",
       [](DataFiles& d) { d.weapons["weapons"][2]["sounds"]["throw"].push_back("whoosh"); },
       "weapons.json DoubleAxe.sounds.throw: \"whoosh\" is no sound of the game"},
      {"a throw without a sound", [](DataFiles& d) { d.weapons["weapons"][0]["sounds"]["throw"] = json::array(); },
       "weapons.json Axe.sounds.throw: not a list of sounds"},
      {"a card's pick sound the game does not have", [](DataFiles& d) { d.cards["cards"][3]["pickSound"] = "Card Pick"; },
       "cards.json DiamondBoost.pickSound: \"Card Pick\" is no sound of the game"},
      {"an empty table", [](DataFiles& d) { d.cards["cards"] = json::array(); }, "cards.json.cards: not a list of rows"},
  };
  // The unspoiled data has to pass first; otherwise a refusal below would prove nothing about the
  // fault its case put in.
  EXPECT_NO_THROW(DataFiles().Parse());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so faults do not pile up and hide one another.
    DataFiles files;
    c.spoil(files);
    try {
      files.Parse();
      // Reached only when Parse returned without throwing. The failure is recorded and the loop
      // goes on to the remaining cases.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A row more is all a new card of an existing effect needs: the table grows
// and the new card's type is its place.
TEST(ContentTablesTest, ARowAddedToATableIsItsNextType) {
  DataFiles files;
  // Copying a complete row brings along every field the parser insists on. Only the name has to
  // change, because a second row of the same name is refused.
  json extra = files.cards["cards"][0];
  extra["name"] = "AddedForTheTest";
  // A half is accepted because the copied row's effect is Damage; a gearEffect row takes whole
  // steps only and would be refused.
  extra["amount"]["value"] = 0.5;
  files.cards["cards"].push_back(extra);
  json weapon = files.weapons["weapons"][1];
  weapon["name"] = "AddedForTheTest";
  weapon["sounds"]["throw"] = json::array({"attack 2"});  // an existing sound, by its name
  files.weapons["weapons"].push_back(weapon);
  const content::ContentTables t = files.Parse();
  // Tables() still holds the built-in rows, so it serves as the measure for the parsed copy, which
  // must be exactly one card longer.
  ASSERT_EQ(t.cards.size(), content::Tables().cards.size() + 1);
  EXPECT_EQ(t.cards.back().name, "AddedForTheTest");
  // With ten built-in cards, for example, the added one would have type 10 in a table of 11.
  EXPECT_EQ(static_cast<size_t>(t.cards.back().type), t.cards.size() - 1);
  EXPECT_EQ(t.cards.back().effect, CardEffect::Damage);
  EXPECT_FLOAT_EQ(t.cards.back().amount, 0.5f);
  EXPECT_EQ(static_cast<size_t>(t.weapons.back().type), t.weapons.size() - 1);
  EXPECT_EQ(t.weapons.back().throwSounds, std::vector<std::string>{"attack 2"});
  // The pick sound was not touched after the copy, so it must come through the parser equal to
  // that of the first card.
  EXPECT_EQ(t.cards.back().pickSound, content::Tables().cards[0].pickSound);
}

}  // namespace
