#include "Concretes/WeaponPoolManager.hpp"

#include <algorithm>

WeaponPoolManager* WeaponPoolManager::GetPoolManager(WeaponType weaponType) {
  for (const auto& pool : _poolManagers)
    if (pool && pool->_weaponType == weaponType) return pool.Get();
  return nullptr;
}

WeaponPoolManager* WeaponPoolManager::GetPoolManager() {
  for (const auto& pool : _poolManagers)
    if (pool) return pool.Get();
  return nullptr;
}

void WeaponPoolManager::OnCreated() { _poolManagers.emplace_back(this); }

// Only this pool leaves the registry (with any entry already gone): a pool
// destroyed on its own must not take the other types' pools with it.
void WeaponPoolManager::OnDestroyed() {
  std::erase_if(_poolManagers, [this](const engine::Ref<WeaponPoolManager>& pool) { return !pool || pool == this; });
}
