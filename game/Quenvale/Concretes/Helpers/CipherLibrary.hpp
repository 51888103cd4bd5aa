#pragma once
// The published pieces of the saved-value cipher, from a well-kept library: the
// MD5 digest, two-key Triple DES in ECB mode with PKCS7 padding, and Base64.
// OpenSSL in the native build (CipherLibraryOpenSsl.cpp); in the browser, the
// crypto-js library the page loads (CipherLibraryWeb.cpp). Both give the same
// bytes for the same input: EncryptHelper's checks and errors are shared.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quenvale::Helpers {

class CipherLibrary {
 public:
  using Bytes = std::vector<unsigned char>;

  CipherLibrary() = delete;

  // The 16-byte MD5 digest of `data`.
  static Bytes Md5(std::string_view data);
  // Triple DES (ECB; the 16-byte key is key 1 then key 2, and key 3 is key 1)
  // with PKCS7 padding added.
  static Bytes Encipher(const Bytes& key, const Bytes& plain);
  // The plain bytes with the padding removed; nothing when the last block does
  // not end in valid PKCS7 padding. `data` is a whole number of 8-byte blocks.
  // The library's objects are released before this returns.
  static std::optional<Bytes> Decipher(const Bytes& key, const Bytes& data);
  // Standard Base64, '=' filling the last group, no line breaks.
  static std::string EncodeBase64(const Bytes& data);
  // The bytes of a text already checked to be standard Base64.
  static Bytes DecodeBase64(std::string_view text);
};

}  // namespace Quenvale::Helpers
