#pragma once
// The saved values of one manager, read key by key, so that one damaged value
// costs only itself: it keeps the manager's start value, the log says so, and it
// is not written back over the stored text until the value changes in play (a
// repaired file, or the save tool, still finds what was there).
//
//   _savedValues.Load(*_saveLoadManager, "Coin", _coin);   // in LoadData
//   _savedValues.Save(*saveLoad, "Coin", _coin);           // in SaveData

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Quenvale/Concretes/Helpers/DamagedSaveDataException.hpp"
#include "Quenvale/Concretes/Helpers/SavedValueJson.hpp"
#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"

class SavedValues {
 public:
  // `owner` names the manager in the log.
  explicit SavedValues(std::string owner) : _owner(std::move(owner)) {}

  // Reads `key` into `value` when it is stored. A damaged value leaves `value`
  // as it is (the start value) and is held back from saving.
  template <typename T>
  void Load(Quenvale::Managers::SaveLoadManager& saveLoad, const std::string& key, T& value) {
    if (!saveLoad.HasKeyAvailable(key)) return;
    try {
      value = saveLoad.LoadDataProcess<T>(key);
    } catch (const Quenvale::Helpers::DamagedSaveDataException& damaged) {
      Hold(key, Quenvale::Helpers::SavedValueJson::ToJson(value), damaged.what());
    }
  }

  // Writes `value` under `key`, unless the key was found damaged and the value
  // is still the one it was given then; once it differs it is saved from then on.
  template <typename T>
  void Save(Quenvale::Managers::SaveLoadManager& saveLoad, const std::string& key, const T& value) {
    if (IsHeld(key, Quenvale::Helpers::SavedValueJson::ToJson(value))) return;
    saveLoad.SaveDataProcess(key, value);
  }

  // Keys found damaged and not yet saved again, for observers and tests.
  std::vector<std::string> HeldKeys() const;

 private:
  void Hold(const std::string& key, nlohmann::json startValue, const std::string& reason);
  // True while `key` is held with `value`; a different value releases it.
  bool IsHeld(const std::string& key, const nlohmann::json& value);

  struct Held {
    std::string key;
    nlohmann::json startValue;
  };
  std::string _owner;
  std::vector<Held> _held;
};
