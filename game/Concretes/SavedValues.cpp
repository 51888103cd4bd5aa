/*
 * Keeps the list of saved values that were found damaged, each with the start value it fell back
 * to. Load adds to the list, and Save asks it whether a write must be skipped.
 */
#include "Concretes/SavedValues.hpp"

#include <algorithm>

#include "engine/log.hpp"

void SavedValues::Hold(const std::string& key, nlohmann::json startValue, const std::string& reason) {
  engine::Log::Error(_owner + ": saved value \"" + key + "\" is damaged (" + reason + "); it keeps its start value " +
                     startValue.dump() + " and is not saved over until it changes");
  // Moved only here, after the log line above has printed the value.
  _held.push_back({key, std::move(startValue)});
}

bool SavedValues::IsHeld(const std::string& key, const nlohmann::json& value) {
  const auto it = std::find_if(_held.begin(), _held.end(), [&](const Held& h) { return h.key == key; });
  if (it == _held.end()) return false;
  if (it->startValue == value) return true;
  // Once released, the key is saved even if its value later returns to the start value.
  _held.erase(it);
  return false;
}

std::vector<std::string> SavedValues::HeldKeys() const {
  std::vector<std::string> keys;
  for (const Held& h : _held) keys.push_back(h.key);
  return keys;
}
