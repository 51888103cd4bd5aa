#pragma once
// Turns the JSON text of a saved value into printable text that does not show
// the value, and back: the MD5 digest of the pass phrase is a two-key Triple DES
// key; Triple DES (ECB, PKCS7 padding) enciphers the UTF-8 bytes; Base64 prints them.

#include <string>
#include <string_view>

namespace Quenvale::Helpers {

class EncryptHelper {
 public:
  EncryptHelper() = delete;

  // The pass phrase, a setting of the build (GEARSIEGE_SAVE_PASS_PHRASE). Every
  // save and load of one installation must use the same one.
  static const std::string_view HASH;

  // Plain text to stored text. Same input, same output.
  static std::string SetEncrypt(std::string_view stringData);
  // Stored text to plain text. Throws DamagedSaveDataException: NotBase64 before
  // any cipher object exists; BadLength, BadPadding or NotUtf8 after the cipher
  // and digest objects have been released.
  static std::string GetDecrypt(std::string_view stringData);
};

}  // namespace Quenvale::Helpers
