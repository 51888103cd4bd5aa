// The saved-value cipher: stored lengths, round trips and damaged texts.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "Quenvale/Concretes/Helpers/DamagedSaveDataException.hpp"
#include "Quenvale/Concretes/Helpers/EncryptHelper.hpp"

namespace {

using Quenvale::Helpers::DamagedSaveDataException;
using Quenvale::Helpers::EncryptHelper;
using Reason = DamagedSaveDataException::Reason;

TEST(EncryptHelperTest, StoredLengthFollowsTheBlocksOfThePaddedText) {
  struct Case {
    std::string plain;
    size_t storedLength;
    size_t endPadding;  // trailing '=' characters
  };
  const Case cases[] = {
      {"", 12, 1},                  // one block of padding only
      {"100", 12, 1},               // 3 bytes: one block
      {"true", 12, 1},
      {"1234567", 12, 1},           // 7 bytes: still one block
      {"12345678", 24, 2},          // 8 bytes: a full extra block of padding
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 24, 2},  // 8 UTF-8 bytes, 4 characters
      {"1234567890abcdef", 32, 0},  // 16 bytes: three blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    const std::string stored = EncryptHelper::SetEncrypt(c.plain);
    EXPECT_EQ(stored.size(), c.storedLength);
    const size_t lastLetter = stored.find_last_not_of('=');
    EXPECT_EQ(stored.size() - lastLetter - 1, c.endPadding);
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(EncryptHelper::GetDecrypt(stored), c.plain);
    EXPECT_EQ(EncryptHelper::SetEncrypt(c.plain), stored) << "the same text must give the same stored text";
  }
}

TEST(EncryptHelperTest, TextOutsideAsciiComesBackUnchanged) {
  const std::string texts[] = {"\"Zoë\"", "歯車の包囲", "🦀⚙️ gears", std::string("nul\0inside", 10)};
  for (const std::string& text : texts) EXPECT_EQ(EncryptHelper::GetDecrypt(EncryptHelper::SetEncrypt(text)), text);
}

#if GEARSIEGE_SAVE_PASS_PHRASE_IS_DEFAULT
TEST(EncryptHelperTest, DefaultPassPhraseReadsSavesMadeByEarlierVersions) {
  EXPECT_EQ(EncryptHelper::SetEncrypt("100"), "UXzBiciAZU8=");
  EXPECT_EQ(EncryptHelper::GetDecrypt("UXzBiciAZU8="), "100");
}

// The table the browser build is held to as well (tests/web): both store the same texts.
TEST(EncryptHelperTest, StoresTheSharedTableOfVectors) {
  std::ifstream file(GEARSIEGE_SOURCE_DIR "/tests/framework/saved_value_vectors.json");
  ASSERT_TRUE(file) << "tests/framework/saved_value_vectors.json is missing";
  const nlohmann::json table = nlohmann::json::parse(file);
  ASSERT_FALSE(table["vectors"].empty());
  for (const nlohmann::json& row : table["vectors"]) {
    const std::string plain = row["plain"];
    SCOPED_TRACE(plain);
    EXPECT_EQ(EncryptHelper::SetEncrypt(plain), row["stored"].get<std::string>());
    EXPECT_EQ(EncryptHelper::GetDecrypt(row["stored"].get<std::string>()), plain);
  }
}
#endif

Reason ReasonOf(const std::string& stored) {
  try {
    EncryptHelper::GetDecrypt(stored);
  } catch (const DamagedSaveDataException& e) {
    return e.GetReason();
  }
  ADD_FAILURE() << "\"" << stored << "\" was read as a valid stored text";
  return Reason::WrongType;
}

// The Base64 text of the first 8 bytes of a stored text: 11 letters and '=', the
// last letter's two low bits cleared as they belong to no byte.
std::string FirstBlockOnly(const std::string& stored) {
  static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text = stored.substr(0, 11) + "=";
  text[10] = letters[letters.find(text[10]) & ~size_t{3}];
  return text;
}

TEST(EncryptHelperTest, DamagedTextsRaiseTheirTypedError) {
  struct Case {
    std::string stored;
    Reason reason;
  };
  const Case cases[] = {
      {"abc", Reason::NotBase64},           // not a whole group: refused before any cipher work
      {"ab!d", Reason::NotBase64},
      {"UXzB iciAZU8", Reason::NotBase64},  // no spaces or line breaks inside
      {"=UXzBiciAZU8", Reason::NotBase64},  // padding only at the end
      {"UXzBiciAZU8=\n", Reason::NotBase64},
      {"", Reason::BadLength},              // no ciphertext at all
      {"QUJDREU=", Reason::BadLength},      // 5 bytes
      {"QUJDREVGR0hJ", Reason::BadLength},  // 9 bytes
      // Bits after the last byte must be zero: each of these would read as the one beside it.
      {"UXzBiciAZU9=", Reason::NotBase64},  // "UXzBiciAZU8=", the coins' 100
      {"QUJDREV=", Reason::NotBase64},      // "QUJDREU="
      {"QR==", Reason::NotBase64},          // "QQ=="
      // The first block alone deciphers to "ABCDEFGH", which does not end in padding.
      {FirstBlockOnly(EncryptHelper::SetEncrypt("ABCDEFGH")), Reason::BadPadding},
      {EncryptHelper::SetEncrypt("\xff\xfe"), Reason::NotUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(ReasonOf(c.stored), c.reason);
  }
}

}  // namespace
