/*
 * Turns the game's four JSON texts for enemies, weapons, the player and cards into typed tables,
 * and answers lookups on them. Small readers fetch one entry, check it and throw on the first
 * fault; the row readers build on them, and ParseTables runs those for each table and adds the
 * checks that need a whole table. Tables() does this once and keeps the result, and the lookups at
 * the end all read that one copy. Weapons and cards get their type from their place in the list,
 * so the order of those rows carries meaning.
 */
#include "data/content_tables.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "interface/sound_designs.hpp"

namespace content {

namespace {

using nlohmann::json;

// Ends the parse by an exception. Callers build `where` as a path on the way down, so an enemy
// "Grunt" whose health lacks its number gives: enemies.json Grunt.health: no "value".
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

// Returns a reference into `parent`, not a copy, so the parsed document must outlive what is read
// from it. A missing key and a parent that is no object fail alike.
const json& Entry(const json& parent, const std::string& key, const std::string& where) {
  if (!parent.is_object() || !parent.contains(key)) Fail(where, "no \"" + key + "\"");
  return parent.at(key);
}

// A balance value, written {"value": ..., "why": "..."}: a reason is part of it.
const json& Valued(const json& parent, const std::string& key, const std::string& where) {
  const json& entry = Entry(parent, key, where);
  // Looked up before the value, so an entry lacking both is reported for its missing reason.
  const json& why = Entry(entry, "why", where + "." + key);
  if (!why.is_string() || why.get<std::string>().empty()) Fail(where + "." + key, "the reason is empty");
  return Entry(entry, "value", where + "." + key);
}

template <typename T>
T Number(const json& value, const std::string& where) {
  if (!value.is_number()) Fail(where, "not a number");
  // Whole-number types are checked as a double before the conversion, which would otherwise cut or
  // wrap without a word. For int32_t, 3 and 3.0 pass, while 3.5 and 3000000000 fail. Floats skip
  // this.
  if constexpr (std::is_integral_v<T>) {
    const double d = value.get<double>();
    if (d != std::floor(d) || d < std::numeric_limits<T>::min() || d > std::numeric_limits<T>::max())
      Fail(where, "not a whole number");
  }
  return value.get<T>();
}

template <typename T>
T Value(const json& parent, const std::string& key, const std::string& where) {
  return Number<T>(Valued(parent, key, where), where + "." + key);
}

// An empty text counts as missing. Some callers drop the result and use this only to insist that
// the text is there.
std::string Text(const json& parent, const std::string& key, const std::string& where) {
  const json& value = Entry(parent, key, where);
  if (!value.is_string() || value.get<std::string>().empty()) Fail(where + "." + key, "not a text");
  return value.get<std::string>();
}

// There is no default: a missing flag fails, and so do 0, 1 and "true".
bool Flag(const json& parent, const std::string& key, const std::string& where) {
  const json& value = Entry(parent, key, where);
  if (!value.is_boolean()) Fail(where + "." + key, "not true or false");
  return value.get<bool>();
}

// All four channels must be given, alpha included, each from 0 to 1; a colour written in 0 to 255
// is refused.
engine::Color Colour(const json& parent, const std::string& key, const std::string& where) {
  const json& value = Entry(parent, key, where);
  if (!value.is_array() || value.size() != 4) Fail(where + "." + key, "not a colour [r, g, b, a]");
  float c[4];
  for (size_t i = 0; i < 4; ++i) {
    c[i] = Number<float>(value[i], where + "." + key);
    if (c[i] < 0.0f || c[i] > 1.0f) Fail(where + "." + key, "a channel outside 0 to 1");
  }
  return {c[0], c[1], c[2], c[3]};
}

// A sound by the name of one of the game's effects.
std::string SoundName(const json& value, const std::string& where) {
  if (!value.is_string() || value.get<std::string>().empty()) Fail(where, "not a sound's name");
  const std::string name = value.get<std::string>();
  if (!sounds::IsEffect(name)) {
    std::string known;
    // The first name gets only an opening quote and later ones a comma before it, so the message
    // reads "a", "b", "c".
    for (const std::string& effect : sounds::EffectNames()) known += (known.empty() ? "\"" : ", \"") + effect + "\"";
    Fail(where, "\"" + name + "\" is no sound of the game (the sounds: " + known + ")");
  }
  return name;
}

std::string Sound(const json& parent, const std::string& key, const std::string& where) {
  return SoundName(Entry(parent, key, where), where + "." + key);
}

SoldierSounds ReadSoldierSounds(const json& row, const std::string& where) {
  const json& sounds = Entry(row, "sounds", where);
  return {Sound(sounds, "hit", where + ".sounds"), Sound(sounds, "death", where + ".sounds")};
}

// An empty list is refused as well, so the tables built from these rows have at least one row.
const json& Rows(const json& file, const std::string& key, const std::string& where) {
  const json& rows = Entry(file, key, where);
  if (!rows.is_array() || rows.empty()) Fail(where + "." + key, "not a list of rows");
  return rows;
}

json Parse(const char* text, const std::string& file) {
  // The last argument turns the library's exceptions off: bad text comes back as a discarded
  // value, and the failure can then name the file.
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) Fail(file, "not valid JSON");
  return parsed;
}

// Each row's name once in its table.
void CheckUnique(std::set<std::string>& names, const std::string& name, const std::string& where) {
  if (!names.insert(name).second) Fail(where, "a second row named \"" + name + "\"");
}

// The spawner's kinds, in the order of its draw (EnemyPrefab::kWeak, kMiddle, kStrong).
constexpr const char* kEnemyKinds[] = {"weak", "middle", "strong"};

EnemyRow ReadEnemy(const json& row, const std::string& file) {
  EnemyRow e;
  // The name is read first because it becomes part of the path in every later message about this
  // row.
  e.name = Text(row, "name", file);
  const std::string where = file + " " + e.name;
  // Called for its check alone: a row without a reason is refused, and the text is not kept.
  Text(row, "why", where);
  const std::string kind = Text(row, "kind", where);
  const auto* found = std::find(std::begin(kEnemyKinds), std::end(kEnemyKinds), kind);
  if (found == std::end(kEnemyKinds)) Fail(where + ".kind", "\"" + kind + "\" is not weak, middle or strong");
  // The kind is stored as its index in kEnemyKinds, so "strong" becomes 2. Reordering that array
  // changes the number every row gets.
  e.kind = static_cast<int32_t>(found - std::begin(kEnemyKinds));
  e.fromLevel = Number<int32_t>(Entry(row, "fromLevel", where), where + ".fromLevel");
  if (e.fromLevel < 1) Fail(where + ".fromLevel", "levels start at 1");
  // toLevel is optional, and a row without it keeps the field's default. A written 0 is refused,
  // since fromLevel is at least 1, so 0 stays free to mean "no last level" in the coverage check.
  if (row.contains("toLevel")) {
    e.toLevel = Number<int32_t>(row.at("toLevel"), where + ".toLevel");
    if (e.toLevel < e.fromLevel) Fail(where + ".toLevel", "before fromLevel");
  }
  e.health = Value<int32_t>(row, "health", where);
  e.damage = Value<int32_t>(row, "damage", where);
  e.goldValue = Value<int32_t>(row, "goldValue", where);
  e.moveSpeed = Value<float>(row, "moveSpeed", where);
  e.attackInterval = Value<float>(row, "attackInterval", where);
  if (e.health < 1) Fail(where + ".health", "an enemy needs health");
  const json& figure = Entry(row, "figure", where);
  e.picture = Text(figure, "picture", where + ".figure");
  auto size = [&](const char* key) {
    const float v = Number<float>(Entry(figure, key, where + ".figure"), where + ".figure." + key);
    // Tested after the narrowing to float, so a number too tiny for a float, which becomes 0, is
    // refused too.
    if (!(v > 0.0f)) Fail(where + ".figure." + key, "not above 0");
    return v;
  };
  e.look.height = size("height");
  e.look.headScale = size("headScale");
  e.look.chestScale = size("chestScale");
  e.look.torsoScale = size("torsoScale");
  e.look.limbScale = size("limbScale");
  e.look.facesLeft = true;  // enemies walk in from the right
  e.sounds = ReadSoldierSounds(row, where);
  return e;
}

// Every level needs a row of each kind, or the spawner would have nothing to send.
void CheckEveryLevelHasEachKind(const std::vector<EnemyRow>& enemies, const std::string& file) {
  // Walks each kind's rows by first level, moving `next` past what they cover. Rows 1 to 5, 4 to 8
  // and 10 onward take it to 6, then 9, then stop at the gap: "no ... enemy for level 9". Only a
  // row without a last level can satisfy the check, and a kind with no rows fails at level 1.
  for (int32_t kind = 0; kind < static_cast<int32_t>(std::size(kEnemyKinds)); ++kind) {
    std::vector<const EnemyRow*> rows;
    for (const EnemyRow& e : enemies)
      if (e.kind == kind) rows.push_back(&e);
    std::sort(rows.begin(), rows.end(), [](const EnemyRow* a, const EnemyRow* b) { return a->fromLevel < b->fromLevel; });
    int64_t next = 1;  // the first level not yet covered
    for (const EnemyRow* e : rows) {
      // The rows are sorted, so no later one can start early enough to close this gap.
      if (e->fromLevel > next) break;
      // The maximum keeps a short row inside a longer one from moving `next` back: after 1 to 10,
      // a row 2 to 4 leaves it at 11.
      next = e->toLevel == 0 ? std::numeric_limits<int64_t>::max() : std::max<int64_t>(next, e->toLevel + 1);
    }
    if (next != std::numeric_limits<int64_t>::max())
      Fail(file, "no " + std::string(kEnemyKinds[kind]) + " enemy for level " + std::to_string(next));
  }
}

WeaponRow ReadWeapon(const json& row, size_t index, const std::string& file) {
  WeaponRow w;
  w.name = Text(row, "name", file);
  const std::string where = file + " " + w.name;
  Text(row, "why", where);
  // The row's place is its type, so moving or inserting a row in the JSON gives other weapons'
  // data to the types after it.
  w.type = static_cast<WeaponType>(index);
  w.damage = Value<int32_t>(row, "damage", where);
  w.inStore = Flag(row, "inStore", where);
  w.bigGear = Flag(row, "bigGear", where);
  w.explodes = Flag(row, "explodes", where);
  w.picture = Text(row, "picture", where);
  const json& sounds = Entry(row, "sounds", where);
  const json& throws = Entry(sounds, "throw", where + ".sounds");
  if (!throws.is_array() || throws.empty()) Fail(where + ".sounds.throw", "not a list of sounds");
  // Each name is checked against the game's effects here, so a misspelt one fails at load and not
  // at the throw.
  for (const json& name : throws) w.throwSounds.push_back(SoundName(name, where + ".sounds.throw"));
  const json& gear = Entry(row, "gear", where);
  w.gearBody = Colour(gear, "body", where + ".gear");
  w.gearIcon = Colour(gear, "icon", where + ".gear");
  return w;
}

CardRow ReadCard(const json& row, size_t index, const std::string& file) {
  CardRow c;
  c.name = Text(row, "name", file);
  const std::string where = file + " " + c.name;
  Text(row, "why", where);
  // As with weapons, the place in the list decides the type.
  c.type = static_cast<RoguelikeCardType>(index);
  const std::string effect = Text(row, "effect", where);
  const auto parsed = CardEffectFromName(effect);
  if (!parsed) Fail(where + ".effect", "\"" + effect + "\" is no card effect");
  c.effect = *parsed;
  c.amount = Value<float>(row, "amount", where);
  // The amount is read as a float for every effect, so Number lets fractions through; effects that
  // count in whole steps refuse them here, 2.5 for example.
  if (IsWholeStepEffect(c.effect) && c.amount != std::floor(c.amount))
    Fail(where + ".amount", effect + " takes whole steps");
  c.maxUpgradeCount = Value<int32_t>(row, "maxUpgradeCount", where);
  if (c.maxUpgradeCount < 1) Fail(where + ".maxUpgradeCount", "a card must be pickable");
  c.caption = Text(row, "caption", where);
  c.picture = Text(row, "picture", where);
  c.pickSound = Sound(row, "pickSound", where);
  c.autoplayRank = Value<int32_t>(row, "autoplayRank", where);
  return c;
}

}  // namespace

ContentTables ParseTables(const char* enemiesJson, const char* weaponsJson, const char* playerJson,
                          const char* cardsJson) {
  ContentTables t;
  // Shared by the enemy, weapon and card tables and cleared between them: a name must be unique
  // within its table, but a weapon and a card may share one.
  std::set<std::string> names;

  const json enemies = Parse(enemiesJson, "enemies.json");
  for (const json& row : Rows(enemies, "enemies", "enemies.json")) {
    t.enemies.push_back(ReadEnemy(row, "enemies.json"));
    CheckUnique(names, t.enemies.back().name, "enemies.json");
  }
  // Needs the complete list, so it runs after the loop.
  CheckEveryLevelHasEachKind(t.enemies, "enemies.json");
  const json& agent = Entry(enemies, "agent", "enemies.json");
  t.agent = {Value<float>(agent, "stoppingDistance", "enemies.json agent"),
             Value<float>(agent, "radius", "enemies.json agent"),
             Value<float>(agent, "bodyRadius", "enemies.json agent")};

  const json player = Parse(playerJson, "player.json");
  // The values are matched to the fields by position, so this order must follow the declaration of
  // the player's type.
  t.player = {Value<int32_t>(player, "health", "player.json"), Value<float>(player, "detectionRange", "player.json"),
              Value<float>(player, "baseSpeed", "player.json"), Value<float>(player, "heightMultiplier", "player.json"),
              Value<float>(player, "randomnessFactor", "player.json"), Value<float>(player, "bodyRadius", "player.json"),
              ReadSoldierSounds(player, "player.json")};

  const json weapons = Parse(weaponsJson, "weapons.json");
  names.clear();
  const json& weaponRows = Rows(weapons, "weapons", "weapons.json");
  for (size_t i = 0; i < weaponRows.size(); ++i) {
    t.weapons.push_back(ReadWeapon(weaponRows[i], i, "weapons.json"));
    CheckUnique(names, t.weapons.back().name, "weapons.json");
  }
  const json& starting = Valued(weapons, "startingWeapon", "weapons.json");
  // The type test comes first because asking a non-string for its text would throw the library's
  // own error. Anything but a text simply matches no row and fails below.
  const auto start = std::find_if(t.weapons.begin(), t.weapons.end(),
                                  [&](const WeaponRow& w) { return starting.is_string() && w.name == starting.get<std::string>(); });
  if (start == t.weapons.end()) Fail("weapons.json startingWeapon", "names no weapon of the table");
  t.startingWeapon = start->type;
  if (start->bigGear) Fail("weapons.json startingWeapon", "the starting weapon gear stands in one cell");
  const json& pool = Entry(weapons, "pool", "weapons.json");
  t.poolFirstTimeSpawnCount = Value<int32_t>(pool, "firstTimeSpawnCount", "weapons.json pool");
  t.poolSpawnCount = Value<int32_t>(pool, "spawnCount", "weapons.json pool");
  t.hitRadius = Value<float>(weapons, "hitRadius", "weapons.json");

  const json cards = Parse(cardsJson, "cards.json");
  names.clear();
  const json& cardRows = Rows(cards, "cards", "cards.json");
  for (size_t i = 0; i < cardRows.size(); ++i) {
    t.cards.push_back(ReadCard(cardRows[i], i, "cards.json"));
    CheckUnique(names, t.cards.back().name, "cards.json");
  }
  return t;
}

// Parsed on the first call and kept for the rest of the program, so references and pointers into
// it stay good. If the parse throws, nothing is kept and the next call tries again.
const ContentTables& Tables() {
  static const ContentTables tables = ParseTables(content_data::kEnemiesJson, content_data::kWeaponsJson,
                                                  content_data::kPlayerJson, content_data::kCardsJson);
  return tables;
}

// A type beyond the table throws std::out_of_range instead of reading past the end.
const WeaponRow& Weapon(WeaponType type) { return Tables().weapons.at(static_cast<size_t>(type)); }

const CardRow& Card(RoguelikeCardType type) { return Tables().cards.at(static_cast<size_t>(type)); }

// Unlike Weapon, gives "?" for a type outside the table. The view points into the kept table, so
// nothing is copied.
std::string_view WeaponName(WeaponType type) {
  const auto& weapons = Tables().weapons;
  const auto i = static_cast<size_t>(type);
  return i < weapons.size() ? std::string_view(weapons[i].name) : std::string_view("?");
}

// Compares exactly, case included, and returns null when no card matches. Names are unique in the
// table, so the first match is the only one.
const CardRow* CardNamed(std::string_view name) {
  for (const CardRow& c : Tables().cards)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace content
