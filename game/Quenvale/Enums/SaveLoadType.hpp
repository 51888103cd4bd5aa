#pragma once

#include <cstdint>

namespace Quenvale::Enums {

// The storage a caller names to the persistence facade. Every kind is served by
// the local preference store for now.
enum class SaveLoadType : uint8_t {
  LocalPrefs = 0,
  GoogleService = 1,
  AppleService = 2,
};

}  // namespace Quenvale::Enums
