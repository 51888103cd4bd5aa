/*
 * Saving dumps a value to JSON text, enciphers it and stores it under its key; both loads go
 * through StoredJson, which undoes those steps in reverse. A missing key gives nothing, while an
 * entry that cannot be read back throws DamagedSaveDataException. The class keeps no state, so the
 * store is looked up on each call.
 */
#include "Quenvale/Concretes/DataAccessLayers/LocalPrefsDataSaveLoadDal.hpp"

#include <stdexcept>

#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"
#include "engine/preferences.hpp"

namespace Quenvale::DataAccessLayers {

using Helpers::EncryptHelper;
using Helpers::SavedValueJson;

namespace {

// The store of the running engine: the process-wide facade reaches whichever
// engine is current, so it needs no state of its own.
engine::PreferenceStore& Store() { return engine::Engine::Current().preferences(); }

std::optional<nlohmann::json> StoredJson(const std::string& key) {
  const std::optional<std::string> stored = Store().GetString(key);
  if (!stored) return std::nullopt;
  const std::string text = EncryptHelper::GetDecrypt(*stored);
  // An entry that deciphers to empty text counts as absent; ParseText would throw NotJson for it.
  if (text.empty()) return std::nullopt;
  return SavedValueJson::ParseText(text);
}

}  // namespace

void LocalPrefsDataSaveLoadDal::SaveData(const std::string& key, const nlohmann::json& value) {
  Store().SetString(key, EncryptHelper::SetEncrypt(value.dump()));
}

std::optional<nlohmann::json> LocalPrefsDataSaveLoadDal::LoadDataJson(const std::string& key) {
  return StoredJson(key);
}

// Nothing is deciphered here, so a damaged entry still counts as present.
bool LocalPrefsDataSaveLoadDal::HasKey(const std::string& key) { return Store().HasKey(key); }

std::optional<nlohmann::json> LocalPrefsDataSaveLoadDal::LoadEngineObjectJson(const std::string& key) {
  return StoredJson(key);
}

void LocalPrefsDataSaveLoadDal::SaveEngineObject(const std::string& key,
                                                 const engine::Component& value) {
  // Cross-cast to a separate interface. A refusal comes before the store is touched, so an earlier
  // value under the key survives.
  const auto* fields = dynamic_cast<const engine::JsonFields*>(&value);
  if (!fields) throw std::invalid_argument(value.Describe() + " gives no JSON form of its fields");
  Store().SetString(key, EncryptHelper::SetEncrypt(fields->FieldsToJson().dump()));
}

void LocalPrefsDataSaveLoadDal::DeleteData(const std::string& key) {
  if (Store().HasKey(key)) Store().DeleteKey(key);
}

}  // namespace Quenvale::DataAccessLayers
