// Any stored text given to the saved-value decoder either comes back as text
// or raises the typed damage error; a decoded text enciphers back to a text
// that decodes to the same thing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Quenvale/Concretes/Helpers/DamagedSaveDataException.hpp"
#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"

using Quenvale::Helpers::DamagedSaveDataException;
using Quenvale::Helpers::EncryptHelper;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string stored(reinterpret_cast<const char*>(data), size);
  std::string plain;
  try {
    plain = EncryptHelper::GetDecrypt(stored);
  } catch (const DamagedSaveDataException&) {
    return 0;
  }
  if (EncryptHelper::GetDecrypt(EncryptHelper::SetEncrypt(plain)) != plain) std::abort();
  return 0;
}
