/*
 * Pairs an asset's OnEnabled and OnDisabled hooks through one flag, and logs what they throw
 * instead of passing it on.
 */
#include "engine/data_asset.hpp"

#include <exception>

#include "engine/log.hpp"

namespace engine {

namespace {
template <typename F>
void SafeAssetCall(const DataAsset& asset, const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in ") + what + " of asset '" + asset.Name() + "': " + e.what());
  } catch (...) {
    Log::Error(std::string("Exception in ") + what + " of asset '" + asset.Name() +
               "': unknown exception");
  }
}
}  // namespace

void DataAsset::Load() {
  if (loaded_) return;
  // Set before the hook runs, so a nested Load returns at once; an asset whose hook throws still
  // counts as loaded.
  loaded_ = true;
  SafeAssetCall(*this, "OnEnabled", [this] { OnEnabled(); });
}

void DataAsset::Unload() {
  if (!loaded_) return;
  loaded_ = false;
  SafeAssetCall(*this, "OnDisabled", [this] { OnDisabled(); });
}

}  // namespace engine
