// Any deciphered text given to the saved-value reader either gives a value or
// raises the typed damage error, for every type the game asks for; a value
// that reads back prints and reads again as itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Quenvale/Concretes/Helpers/DamagedSaveDataException.hpp"
#include "Quenvale/Concretes/Helpers/SavedValueJson.hpp"

using Quenvale::Helpers::DamagedSaveDataException;
using Quenvale::Helpers::SavedValueJson;

namespace {

template <typename T>
void ReadAs(const nlohmann::json& value) {
  try {
    (void)SavedValueJson::FromJson<T>(value);
  } catch (const DamagedSaveDataException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json value;
  try {
    value = SavedValueJson::ParseText(text);
  } catch (const DamagedSaveDataException&) {
    return 0;
  }
  ReadAs<int>(value);
  ReadAs<bool>(value);
  ReadAs<long long>(value);
  ReadAs<unsigned>(value);
  ReadAs<float>(value);
  ReadAs<double>(value);
  ReadAs<std::string>(value);
  if (value.is_number_float()) (void)SavedValueJson::ToJson(value.get<double>());

  const std::string printed = value.dump();
  if (SavedValueJson::ParseText(printed) != value) std::abort();
  return 0;
}
