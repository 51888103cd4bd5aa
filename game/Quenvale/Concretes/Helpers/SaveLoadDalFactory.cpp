/*
 * One back-end is built during static initialisation and lent out as a raw pointer; the factory
 * keeps ownership, so callers must not delete it.
 */
#include "Quenvale/Concretes/Helpers/SaveLoadDalFactory.hpp"

#include "Quenvale/Concretes/DataAccessLayers/LocalPrefsDataSaveLoadDal.hpp"

namespace Quenvale::Helpers {

const std::unique_ptr<Abstracts::DataAccessLayers::IDataSaveLoadDal>
    SaveLoadDalFactory::_localSaveLoadInstance =
        std::make_unique<DataAccessLayers::LocalPrefsDataSaveLoadDal>();

Abstracts::DataAccessLayers::IDataSaveLoadDal* SaveLoadDalFactory::CreateInstance(
    Enums::SaveLoadType /*saveLoadType*/) {
  return _localSaveLoadInstance.get();
}

}  // namespace Quenvale::Helpers
