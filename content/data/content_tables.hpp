#pragma once
// The game's content tables, read from the data files beside this one and built
// into the game: one row per enemy (enemies.json), weapon (weapons.json) and
// upgrade card (cards.json), and the player character's values (player.json).
// Each value there carries the reason it was chosen; the counts of enemies,
// weapons and cards are the tables' own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Concretes/CardEffect.hpp"
#include "Concretes/RoguelikeCardType.hpp"
#include "Concretes/WeaponType.hpp"
#include "engine/math.hpp"
#include "level/templates/soldier_figure.hpp"

namespace content {

// What a soldier sounds like, by the effects' names.
struct SoldierSounds {
  std::string hit;   // each blow it takes
  std::string death;  // when it goes down
};

struct EnemyRow {
  std::string name;       // the template's name
  int32_t kind = 0;       // the spawner's draw: 0 weak, 1 middle, 2 strong
  int32_t fromLevel = 1;  // the levels it comes in
  int32_t toLevel = 0;    // 0: every level from fromLevel on
  int32_t health = 0;
  int32_t damage = 0;
  int32_t goldValue = 0;
  float moveSpeed = 0.0f;
  float attackInterval = 0.0f;
  std::string picture;  // the art of its figure: figure_<picture>_head and so on
  SoldierLook look;     // its figure's size and build (the art's name is `picture`)
  SoldierSounds sounds;
};

struct EnemyAgentValues {
  float stoppingDistance = 0.0f;
  float radius = 0.0f;
  float bodyRadius = 0.0f;
};

struct PlayerValues {
  int32_t health = 0;
  float detectionRange = 0.0f;
  float baseSpeed = 0.0f;
  float heightMultiplier = 0.0f;
  float randomnessFactor = 0.0f;
  float bodyRadius = 0.0f;
  SoldierSounds sounds;
};

struct WeaponRow {
  std::string name;
  WeaponType type = WeaponType::Axe;  // its place in the table
  int32_t damage = 0;
  bool inStore = false;   // the gear store offers its weapon gear
  bool bigGear = false;   // its gear takes a 2 x 2 block
  bool explodes = false;  // passes through enemies and blows up at the end of its path
  std::string picture;    // the thrown weapon's picture
  std::vector<std::string> throwSounds;  // one drawn at random for each throw
  engine::Color gearBody;
  engine::Color gearIcon;
};

struct CardRow {
  std::string name;
  RoguelikeCardType type{};  // its place in the table
  CardEffect effect = CardEffect::Damage;
  float amount = 0.0f;
  int32_t maxUpgradeCount = 0;
  std::string caption;
  std::string picture;
  std::string pickSound;  // played when the card is taken
  int32_t autoplayRank = 0;  // the autoplayer takes the lowest it can pay for
};

struct ContentTables {
  std::vector<EnemyRow> enemies;
  EnemyAgentValues agent;
  PlayerValues player;
  std::vector<WeaponRow> weapons;
  WeaponType startingWeapon = WeaponType::Axe;
  int32_t poolFirstTimeSpawnCount = 0;
  int32_t poolSpawnCount = 0;
  float hitRadius = 0.0f;
  std::vector<CardRow> cards;
};

// Parsed and checked once; a missing or wrong value stops the game at start
// with the file, the row and the value's name (a sound the game does not have
// among them).
const ContentTables& Tables();

// A row by its type; a type past the table is refused (std::out_of_range).
const WeaponRow& Weapon(WeaponType type);
const CardRow& Card(RoguelikeCardType type);
// The weapon's name, or "?" for a type past the table (what the observer reports).
std::string_view WeaponName(WeaponType type);
// A card by its name, or null.
const CardRow* CardNamed(std::string_view name);

// Parses the tables from the texts of the data files, as Tables() does with
// the files built in (tests hand it altered copies).
ContentTables ParseTables(const char* enemiesJson, const char* weaponsJson, const char* playerJson,
                          const char* cardsJson);

namespace content_data {
extern const char* const kEnemiesJson;
extern const char* const kWeaponsJson;
extern const char* const kPlayerJson;
extern const char* const kCardsJson;
}  // namespace content_data

}  // namespace content
