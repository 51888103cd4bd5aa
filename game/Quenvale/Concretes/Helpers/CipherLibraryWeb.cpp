// The browser build's cipher: the crypto-js library (web/package-lock.json pins
// it; the page loads it before the game). Bytes cross as hexadecimal text.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "Quenvale/Concretes/Helpers/CipherLibrary.hpp"

namespace Quenvale::Helpers {

namespace {

using Bytes = CipherLibrary::Bytes;

// clang-format off
// operation: 0 MD5 of the bytes, 1 encipher with PKCS7 padding, 2 decipher
// without removing the padding, 3 Base64 of the bytes, 4 bytes of a Base64 text
// (given as its characters' hexadecimal). Answers hexadecimal, or Base64 for 3;
// a null pointer when the library is missing.
EM_JS(char*, gearsiege_cipher_library, (int operation, const char* keyHex, const char* dataHex), {
  if (typeof CryptoJS === 'undefined') return 0;
  const C = CryptoJS;
  const key = C.enc.Hex.parse(UTF8ToString(keyHex));
  const data = C.enc.Hex.parse(UTF8ToString(dataHex));
  let out;
  if (operation === 0) {
    out = C.MD5(data).toString(C.enc.Hex);
  } else if (operation === 1 || operation === 2) {
    const options = {mode: C.mode.ECB, padding: operation === 1 ? C.pad.Pkcs7 : C.pad.NoPadding};
    out = operation === 1 ? C.TripleDES.encrypt(data, key, options).ciphertext.toString(C.enc.Hex)
                          : C.TripleDES.decrypt(C.lib.CipherParams.create({ciphertext: data}), key, options)
                                .toString(C.enc.Hex);
  } else if (operation === 3) {
    out = C.enc.Base64.stringify(data);
  } else {
    out = C.enc.Base64.parse(C.enc.Latin1.stringify(data)).toString(C.enc.Hex);
  }
  return allocateUTF8(out);
});
// clang-format on

std::string Hex(const unsigned char* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text.push_back(digits[data[i] >> 4]);
    text.push_back(digits[data[i] & 15]);
  }
  return text;
}

std::string Call(int operation, const Bytes& key, const std::string& dataHex) {
  std::unique_ptr<char, decltype(&std::free)> answer(
      gearsiege_cipher_library(operation, Hex(key.data(), key.size()).c_str(), dataHex.c_str()), &std::free);
  if (!answer) throw std::runtime_error("saved-value cipher: the page has not loaded crypto-js");
  return answer.get();
}

Bytes FromHex(const std::string& text) {
  const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  Bytes bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>(value(text[2 * i]) * 16 + value(text[2 * i + 1]));
  return bytes;
}

}  // namespace

Bytes CipherLibrary::Md5(std::string_view data) {
  return FromHex(Call(0, {}, Hex(reinterpret_cast<const unsigned char*>(data.data()), data.size())));
}

Bytes CipherLibrary::Encipher(const Bytes& key, const Bytes& plain) {
  return FromHex(Call(1, key, Hex(plain.data(), plain.size())));
}

std::optional<Bytes> CipherLibrary::Decipher(const Bytes& key, const Bytes& data) {
  Bytes plain = FromHex(Call(2, key, Hex(data.data(), data.size())));
  // crypto-js's own unpadding trusts the last byte; PKCS7 wants 1 to 8 bytes
  // that all hold that count, as OpenSSL checks.
  if (plain.empty()) return std::nullopt;
  const unsigned count = plain.back();
  if (count < 1 || count > 8 || count > plain.size()) return std::nullopt;
  for (size_t i = plain.size() - count; i < plain.size(); ++i)
    if (plain[i] != count) return std::nullopt;
  plain.resize(plain.size() - count);
  return plain;
}

std::string CipherLibrary::EncodeBase64(const Bytes& data) { return Call(3, {}, Hex(data.data(), data.size())); }

Bytes CipherLibrary::DecodeBase64(std::string_view text) {
  return FromHex(Call(4, {}, Hex(reinterpret_cast<const unsigned char*>(text.data()), text.size())));
}

}  // namespace Quenvale::Helpers
