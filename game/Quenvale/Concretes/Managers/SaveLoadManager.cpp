/*
 * Forwards saves, key checks and deletes to one back-end object, which a factory picks from the
 * storage kind. CreateInstance has to come first, since it both makes the single manager and sets
 * the back-end pointer that the other calls go through. A save is logged before it is stored, so
 * its log line appears even if the store then throws.
 */
#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"

#include "Quenvale/Concretes/Helpers/SaveLoadDalFactory.hpp"
#include "engine/log.hpp"

namespace Quenvale::Managers {

namespace {

// A value as the log shows it: integers in decimal, booleans as True or False,
// strings as they are, anything else as its JSON.
std::string TextForm(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  // dump() would put quotes around the string and escape characters in it.
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

}  // namespace

SaveLoadManager* SaveLoadManager::CreateInstance(Enums::SaveLoadType saveLoadType) {
  const std::lock_guard<std::mutex> hold(_lock);
  // The constructor is private, so std::make_unique could not call it; new works here inside a
  // member.
  if (!_instance) _instance.reset(new SaveLoadManager());
  // This runs for an existing manager too, so the latest caller's storage kind applies to everyone
  // who holds the pointer.
  _instance->SetDalOperation(saveLoadType);
  return _instance.get();
}

void SaveLoadManager::SetDalOperation(Enums::SaveLoadType saveLoadType) {
  Abstracts::DataAccessLayers::IDataSaveLoadDal* dal = Helpers::SaveLoadDalFactory::CreateInstance(saveLoadType);
  if (dal != _dataSaveLoadDal) _dataSaveLoadDal = dal;
}

void SaveLoadManager::SaveJsonProcess(const std::string& key, const nlohmann::json& value) {
  engine::Log::Info("<color=red>" + key + "</color> <color=red>" + TextForm(value) +
                    "</color> data saved");
  _dataSaveLoadDal->SaveData(key, value);
}

void SaveLoadManager::LogLoaded(const std::string& key) {
  engine::Log::Info("<color=red>" + key + "</color> data loaded");
}

void SaveLoadManager::SaveEngineObjectProcess(const std::string& key, const engine::Component& value) {
  engine::Log::Info("<color=red>" + key + "</color> <color=red>" + value.Name() +
                    "</color> engine object saved");
  _dataSaveLoadDal->SaveEngineObject(key, value);
}

bool SaveLoadManager::HasKeyAvailable(const std::string& key) { return _dataSaveLoadDal->HasKey(key); }

void SaveLoadManager::DeleteData(const std::string& name) { _dataSaveLoadDal->DeleteData(name); }

}  // namespace Quenvale::Managers
