/*
 * Saving takes text through Triple DES to Base64; loading runs the steps backwards and checks the
 * data at each one. Both directions derive the key afresh from the pass phrase through KeyFrom and
 * share no state between calls except OpenSSL's error queue. Damage in a stored value throws
 * DamagedSaveDataException with its Reason, while a failure of OpenSSL itself throws a plain
 * runtime_error. DigestObject and CipherObject own their contexts, so these are freed on either
 * path.
 */
#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "Quenvale/Concretes/Helpers/DamagedSaveDataException.hpp"
#include "engine/utf8.hpp"

#ifndef GEARSIEGE_SAVE_PASS_PHRASE
#error "GEARSIEGE_SAVE_PASS_PHRASE must be set by the build (game/CMakeLists.txt)"
#endif

namespace Quenvale::Helpers {

// Holds the phrase itself, not a digest of it. Changing it changes the key, so values stored
// earlier no longer decipher, which usually shows as BadPadding.
const std::string_view EncryptHelper::HASH = GEARSIEGE_SAVE_PASS_PHRASE;

namespace {

using Reason = DamagedSaveDataException::Reason;
using Bytes = std::vector<unsigned char>;
using DigestObject = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using CipherObject = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr size_t kBlockSize = 8;

// Clearing the queue after taking its first entry keeps old errors out of the next message; with
// an empty queue the text stays "unknown error".
[[noreturn]] void FailInLibrary(const char* step) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char text[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  throw std::runtime_error(std::string("saved-value cipher: ") + step + " failed: " + text);
}

DigestObject MakeDigestObject() {
  DigestObject digest(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!digest) FailInLibrary("creating the digest");
  return digest;
}

// The 16-byte two-key Triple DES key: the MD5 digest of the pass phrase's bytes.
Bytes KeyFrom(EVP_MD_CTX* digest) {
  // Sized for the largest digest OpenSSL supports; MD5 sets length to 16, and the resize below
  // trims the key to that.
  Bytes key(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestInit_ex(digest, EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(digest, EncryptHelper::HASH.data(), EncryptHelper::HASH.size()) != 1 ||
      EVP_DigestFinal_ex(digest, key.data(), &length) != 1)
    FailInLibrary("deriving the key");
  key.resize(length);
  return key;
}

CipherObject MakeCipherObject(const Bytes& key, bool encrypt) {
  CipherObject cipher(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!cipher) FailInLibrary("creating the cipher");
  // Two-key Triple DES in ECB mode; PKCS7 padding is the library's default.
  if (EVP_CipherInit_ex(cipher.get(), EVP_des_ede_ecb(), nullptr, key.data(), nullptr,
                        encrypt ? 1 : 0) != 1)
    FailInLibrary("setting up the cipher");
  return cipher;
}

std::string EncodeBase64(const Bytes& data) {
  // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator, so the
  // size counts only the printed characters.
  std::string text(4 * ((data.size() + 2) / 3), '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                                     static_cast<int>(data.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

bool IsBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Standard alphabet, whole groups of four, '=' only as the last one or two characters.
Bytes DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0)
    throw DamagedSaveDataException(Reason::NotBase64,
                                   "stored text is not Base64: its length " +
                                       std::to_string(text.size()) + " is not a multiple of 4");
  size_t padding = 0;
  // Reading the last but one character is in range, because a non-empty text has at least four by
  // now.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // Checked here because EVP_DecodeBlock trims surrounding whitespace by itself, and so that the
  // error can name the position. In "A===" two '=' count as fill and the one at index 1 is
  // refused.
  for (size_t i = 0; i < text.size() - padding; ++i)
    if (!IsBase64Letter(text[i]))
      throw DamagedSaveDataException(Reason::NotBase64,
                                     "stored text is not Base64: unexpected character at " +
                                         std::to_string(i));
  Bytes data(text.size() / 4 * 3);
  const int length = EVP_DecodeBlock(data.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) throw DamagedSaveDataException(Reason::NotBase64, "stored text is not Base64");
  // The decoder counts fill as zero bytes: 12 characters with one '=' give 9, less 1 is 8.
  data.resize(static_cast<size_t>(length) - padding);
  return data;
}

}  // namespace

std::string EncryptHelper::SetEncrypt(std::string_view stringData) {
  std::string result;
  const Bytes data(stringData.begin(), stringData.end());
  const DigestObject digest = MakeDigestObject();
  const Bytes key = KeyFrom(digest.get());
  const CipherObject cipher = MakeCipherObject(key, true);

  // Padding is added even to whole blocks, so 16 bytes of text need 24 here, and empty text still
  // yields one block of 8.
  Bytes enciphered(data.size() + kBlockSize);
  int written = 0;
  int last = 0;
  if (EVP_CipherUpdate(cipher.get(), enciphered.data(), &written, data.data(),
                       static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(cipher.get(), enciphered.data() + written, &last) != 1)
    FailInLibrary("enciphering");
  enciphered.resize(static_cast<size_t>(written + last));
  result = EncodeBase64(enciphered);
  // The cipher, then the digest, are released on the way out.
  return result;
}

std::string EncryptHelper::GetDecrypt(std::string_view stringData) {
  std::string result;
  const Bytes data = DecodeBase64(stringData);  // before any cipher object exists
  const DigestObject digest = MakeDigestObject();
  const Bytes key = KeyFrom(digest.get());
  const CipherObject cipher = MakeCipherObject(key, false);

  // Errors below leave through the destructors of `cipher` and `digest`.
  if (data.empty() || data.size() % kBlockSize != 0)
    throw DamagedSaveDataException(Reason::BadLength,
                                   "stored value is damaged: ciphertext of " +
                                       std::to_string(data.size()) +
                                       " bytes is not a whole number of 8-byte blocks");
  // When deciphering, Update holds back the last block and Final writes it without its padding: 16
  // bytes in give 8 from Update and 0 to 7 from Final.
  Bytes plain(data.size() + kBlockSize);
  int written = 0;
  int last = 0;
  if (EVP_CipherUpdate(cipher.get(), plain.data(), &written, data.data(),
                       static_cast<int>(data.size())) != 1)
    FailInLibrary("deciphering");
  if (EVP_CipherFinal_ex(cipher.get(), plain.data() + written, &last) != 1) {
    // Bad padding is reported as damage, so its library error must not stay queued for a later
    // FailInLibrary.
    ERR_clear_error();
    throw DamagedSaveDataException(
        Reason::BadPadding,
        "stored value is damaged: bad padding (altered, or saved under another pass phrase)");
  }
  result.assign(plain.begin(), plain.begin() + written + last);
  // A wrong key can still end in valid padding by chance, for instance a last byte of 1, so this
  // check catches many of the garbled texts that get past Final.
  if (!engine::IsValidUtf8(result))
    throw DamagedSaveDataException(Reason::NotUtf8, "stored value is damaged: not UTF-8 text");
  return result;
}

}  // namespace Quenvale::Helpers
