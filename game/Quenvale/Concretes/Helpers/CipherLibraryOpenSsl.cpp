/*
 * Does the digest, cipher and Base64 steps with OpenSSL's EVP calls. Md5, Encipher and Decipher
 * each build a context held by a unique_ptr, so it is freed on return and on a throw alike.
 * Library failures throw runtime_error through FailInLibrary, whereas bad padding is an expected
 * outcome and comes back as nothing.
 */
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "Quenvale/Concretes/Helpers/CipherLibrary.hpp"

namespace Quenvale::Helpers {

namespace {

using Bytes = CipherLibrary::Bytes;
using DigestObject = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using CipherObject = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr size_t kBlockSize = 8;

// Reports the oldest queued error, then empties the queue so that a later failure is not blamed on
// leftovers.
[[noreturn]] void FailInLibrary(const char* step) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char text[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  throw std::runtime_error(std::string("saved-value cipher: ") + step + " failed: " + text);
}

// The key must hold 16 bytes: OpenSSL gets a bare pointer and cannot check its length. ECB takes
// no initialisation vector, hence the null.
CipherObject MakeCipherObject(const Bytes& key, bool encrypt) {
  CipherObject cipher(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!cipher) FailInLibrary("creating the cipher");
  // Two-key Triple DES in ECB mode; PKCS7 padding is the library's default.
  if (EVP_CipherInit_ex(cipher.get(), EVP_des_ede_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1)
    FailInLibrary("setting up the cipher");
  return cipher;
}

}  // namespace

Bytes CipherLibrary::Md5(std::string_view data) {
  DigestObject digest(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!digest) FailInLibrary("creating the digest");
  Bytes key(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestInit_ex(digest.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(digest.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(digest.get(), key.data(), &length) != 1)
    FailInLibrary("deriving the key");
  key.resize(length);
  return key;
}

Bytes CipherLibrary::Encipher(const Bytes& key, const Bytes& plain) {
  const CipherObject cipher = MakeCipherObject(key, true);
  // PKCS7 adds 1 to 8 bytes, so one spare block is enough: 5 bytes become 8, and 8 become 16.
  Bytes enciphered(plain.size() + kBlockSize);
  int written = 0;
  int last = 0;
  if (EVP_CipherUpdate(cipher.get(), enciphered.data(), &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
      EVP_CipherFinal_ex(cipher.get(), enciphered.data() + written, &last) != 1)
    FailInLibrary("enciphering");
  enciphered.resize(static_cast<size_t>(written + last));
  return enciphered;
}

std::optional<Bytes> CipherLibrary::Decipher(const Bytes& key, const Bytes& data) {
  const CipherObject cipher = MakeCipherObject(key, false);
  Bytes plain(data.size() + kBlockSize);
  int written = 0;
  int last = 0;
  if (EVP_CipherUpdate(cipher.get(), plain.data(), &written, data.data(), static_cast<int>(data.size())) != 1)
    FailInLibrary("deciphering");
  if (EVP_CipherFinal_ex(cipher.get(), plain.data() + written, &last) != 1) {
    // The failed padding check leaves an entry in the error queue, which a later FailInLibrary
    // would report as its own cause.
    ERR_clear_error();
    return std::nullopt;
  }
  plain.resize(static_cast<size_t>(written + last));
  return plain;
}

std::string CipherLibrary::EncodeBase64(const Bytes& data) {
  // Four characters for each started group of three bytes: 8 bytes give 4 * (10 / 3) = 12.
  std::string text(4 * ((data.size() + 2) / 3), '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(), static_cast<int>(data.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

Bytes CipherLibrary::DecodeBase64(std::string_view text) {
  Bytes data(text.size() / 4 * 3);
  const int length =
      EVP_DecodeBlock(data.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return {};
  data.resize(static_cast<size_t>(length));
  // EVP_DecodeBlock counts the '=' fill as zero bytes.
  size_t padding = 0;
  // Twelve characters ending in a single '=' decode to 9 bytes; cutting 1 leaves the 8 that were
  // encoded.
  if (!text.empty() && text.back() == '=') padding = text.size() > 1 && text[text.size() - 2] == '=' ? 2 : 1;
  data.resize(data.size() - padding);
  return data;
}

}  // namespace Quenvale::Helpers
