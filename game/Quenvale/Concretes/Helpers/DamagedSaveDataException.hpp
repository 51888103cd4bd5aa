#pragma once
// A stored value that cannot be read back: its text, its cipher or its JSON.

#include <stdexcept>
#include <string>

namespace Quenvale::Helpers {

class DamagedSaveDataException : public std::runtime_error {
 public:
  enum class Reason {
    NotBase64,   // the stored text is not Base64; found before any cipher work
    BadLength,   // the ciphertext is not a whole number of 8-byte blocks
    BadPadding,  // the last block does not end in valid padding (other pass phrase, or altered)
    NotUtf8,     // the deciphered bytes are not UTF-8 text
    NotJson,     // the deciphered text is not JSON
    WrongType,   // the JSON value is not of the type asked for
  };

  DamagedSaveDataException(Reason reason, const std::string& message)
      : std::runtime_error(message), reason_(reason) {}

  Reason GetReason() const { return reason_; }

 private:
  Reason reason_;
};

}  // namespace Quenvale::Helpers
