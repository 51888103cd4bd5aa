#pragma once
// Picks the back-end for a storage kind. Every kind is served by the one local
// back-end until others exist.

#include <memory>

#include "Quenvale/Abstracts/DataAccessLayers/IDataSaveLoadDal.hpp"
#include "Quenvale/Enums/SaveLoadType.hpp"

namespace Quenvale::Helpers {

class SaveLoadDalFactory {
 public:
  SaveLoadDalFactory() = delete;

  static Abstracts::DataAccessLayers::IDataSaveLoadDal* CreateInstance(Enums::SaveLoadType saveLoadType);

 private:
  static const std::unique_ptr<Abstracts::DataAccessLayers::IDataSaveLoadDal> _localSaveLoadInstance;
};

}  // namespace Quenvale::Helpers
