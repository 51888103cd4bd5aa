#pragma once
// The back-end on the engine's preference store: each value is stored under its
// key as the enciphered, Base64-printed text of its JSON.

#include "Quenvale/Abstracts/DataAccessLayers/IDataSaveLoadDal.hpp"

namespace Quenvale::DataAccessLayers {

class LocalPrefsDataSaveLoadDal : public Abstracts::DataAccessLayers::IDataSaveLoadDal {
 public:
  LocalPrefsDataSaveLoadDal() = default;

  void SaveData(const std::string& key, const nlohmann::json& value) override;
  std::optional<nlohmann::json> LoadDataJson(const std::string& key) override;
  bool HasKey(const std::string& key) override;
  std::optional<nlohmann::json> LoadEngineObjectJson(const std::string& key) override;
  void SaveEngineObject(const std::string& key, const engine::Component& value) override;
  void DeleteData(const std::string& key) override;
};

}  // namespace Quenvale::DataAccessLayers
