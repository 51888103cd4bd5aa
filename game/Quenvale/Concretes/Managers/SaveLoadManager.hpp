#pragma once
// The persistence facade: one process-wide object that logs every save and load
// and hands it to the back-end of the chosen storage kind.
//
//   _saveLoadManager = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs);
//   if (_saveLoadManager->HasKeyAvailable("Coin")) _coin = _saveLoadManager->LoadDataProcess<int>("Coin");
//   _saveLoadManager->SaveDataProcess("Coin", _coin);

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "Quenvale/Abstracts/DataAccessLayers/IDataSaveLoadDal.hpp"
#include "Quenvale/Concretes/Helpers/SavedValueJson.hpp"
#include "Quenvale/Enums/SaveLoadType.hpp"

namespace Quenvale::Managers {

class SaveLoadManager {
 public:
  // The one facade, made on the first call; the back-end is chosen again on each call.
  static SaveLoadManager* CreateInstance(Enums::SaveLoadType saveLoadType);

  // Logs "<color=red>key</color> <color=red>value</color> data saved", then stores
  // the value's JSON. Any value nlohmann-json can write: int, bool, float, string...
  template <typename T>
  void SaveDataProcess(const std::string& key, const T& value) {
    SaveJsonProcess(key, Helpers::SavedValueJson::ToJson(value));
  }

  // Logs "<color=red>key</color> data loaded" (also for a missing or damaged
  // value), then loads: the type's default when the key is missing; a damaged
  // value throws Helpers::DamagedSaveDataException to the caller.
  template <typename T>
  T LoadDataProcess(const std::string& key) {
    LogLoaded(key);
    return _dataSaveLoadDal->LoadData<T>(key);
  }

  // Logs the engine-object line, then stores the JSON form of the component's fields.
  void SaveEngineObjectProcess(const std::string& key, const engine::Component& value);

  template <typename T>
  engine::Ref<T> LoadEngineObjectProcess(const std::string& key) {
    LogLoaded(key);
    return _dataSaveLoadDal->LoadEngineObject<T>(key);
  }

  bool HasKeyAvailable(const std::string& key);
  void DeleteData(const std::string& name);

 private:
  SaveLoadManager() = default;

  void SetDalOperation(Enums::SaveLoadType saveLoadType);
  void SaveJsonProcess(const std::string& key, const nlohmann::json& value);
  static void LogLoaded(const std::string& key);

  // Guards the making of the facade and the choice of back-end; nothing else locks.
  static inline std::mutex _lock;
  static inline std::unique_ptr<SaveLoadManager> _instance;

  Abstracts::DataAccessLayers::IDataSaveLoadDal* _dataSaveLoadDal = nullptr;
};

}  // namespace Quenvale::Managers
