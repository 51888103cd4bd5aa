/*
 * Turns three JSON texts into one CombatValues, built on the first call of Combat and shared by
 * reference afterwards. Parse yields a document, Entry finds a required key in it, and Value
 * unwraps the number and converts it to the field's type. Invalid JSON, a missing key or a value
 * that is not a number throws a runtime_error that names the place.
 */
#include "level/templates/combat_values.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace content {

namespace {

using nlohmann::json;

// The result points into parent, so the parsed document must outlive it.
const json& Entry(const json& parent, const std::string& key, const std::string& where) {
  if (!parent.is_object() || !parent.contains(key)) throw std::runtime_error(where + ": no \"" + key + "\"");
  return parent.at(key);
}

// Each value is written {"value": ..., "why": "..."}.
template <typename T>
T Value(const json& parent, const std::string& key, const std::string& where) {
  const json& entry = Entry(parent, key, where);
  // The path grows with the lookup, so a missing number reads like: enemies.json weak.health: no
  // "value".
  const json& value = Entry(entry, "value", where + "." + key);
  if (!value.is_number()) throw std::runtime_error(where + "." + key + ": the value is not a number");
  // Reading a fraction as int32_t drops the part after the point: 2.5 becomes 2.
  return value.get<T>();
}

json Parse(const char* text, const std::string& file) {
  // The false turns off the parser's own exceptions, so the error thrown below can name the file.
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) throw std::runtime_error(file + " is not valid JSON");
  return parsed;
}

CombatValues Load() {
  CombatValues values;
  const json enemies = Parse(combat_data::kEnemiesJson, "enemies.json");
  const char* names[] = {"weak", "middle", "strong"};
  for (size_t i = 0; i < 3; ++i) {
    const std::string where = std::string("enemies.json ") + names[i];
    const json& e = Entry(enemies, names[i], "enemies.json");
    // The braces fill fields by position, so this order must match the declaration of EnemyValues.
    values.enemies[i] = {Value<int32_t>(e, "health", where), Value<int32_t>(e, "damage", where),
                         Value<int32_t>(e, "goldValue", where), Value<float>(e, "moveSpeed", where),
                         Value<float>(e, "attackInterval", where)};
  }
  const json& agent = Entry(enemies, "agent", "enemies.json");
  values.agent = {Value<float>(agent, "stoppingDistance", "enemies.json agent"),
                  Value<float>(agent, "radius", "enemies.json agent"),
                  Value<float>(agent, "bodyRadius", "enemies.json agent")};

  const json player = Parse(combat_data::kPlayerJson, "player.json");
  values.player = {Value<int32_t>(player, "health", "player.json"), Value<float>(player, "detectionRange", "player.json"),
                   Value<float>(player, "baseSpeed", "player.json"), Value<float>(player, "heightMultiplier", "player.json"),
                   Value<float>(player, "randomnessFactor", "player.json"), Value<float>(player, "bodyRadius", "player.json")};

  const json weapons = Parse(combat_data::kWeaponsJson, "weapons.json");
  // The enum's number is the index into damage, and its name is the key in the JSON.
  for (int32_t i = 0; i < kWeaponTypeCount; ++i) {
    const std::string name(WeaponTypeName(static_cast<WeaponType>(i)));
    values.weapons.damage[static_cast<size_t>(i)] = Value<int32_t>(Entry(weapons, name, "weapons.json"), "damage", "weapons.json " + name);
  }
  const json& pool = Entry(weapons, "pool", "weapons.json");
  values.weapons.poolFirstTimeSpawnCount = Value<int32_t>(pool, "firstTimeSpawnCount", "weapons.json pool");
  values.weapons.poolSpawnCount = Value<int32_t>(pool, "spawnCount", "weapons.json pool");
  values.weapons.hitRadius = Value<float>(weapons, "hitRadius", "weapons.json");
  return values;
}

}  // namespace

const CombatValues& Combat() {
  // If Load throws, the static stays uninitialised and the next call loads again.
  static const CombatValues values = Load();
  return values;
}

}  // namespace content
