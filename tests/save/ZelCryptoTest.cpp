/*
 * Checks the two AES text families of ZelCrypto and the Base64 codec they rest on. The CBC family
 * throws a typed error on bad input, while the family that takes the caller's key returns an empty
 * optional. Round trips and length tables pin the format, and the openssl command line serves as a
 * second implementation in both directions. The tests share constants but no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>

#include "engine/TestApp.h"
#include "save/ZelCrypto.h"
#include "save/ZelCryptoSettings.h"

using brix::ZelCrypto;
using Bytes = ZelCrypto::Bytes;

namespace {

// Copies by the view's length, so zero bytes inside the text are kept.
Bytes B(std::string_view s) { return {s.begin(), s.end()}; }

// Runs the openssl command line on `input` and returns what it writes.
std::string OpensslEnc(const std::string& args, const std::string& input) {
  // The app is here for its folder and lives until the function returns, so the input file is
  // there for as long as openssl runs.
  engine::TestApp app;
  std::string in = app.root() + "/in.bin";
  // The temporary stream closes at the end of this statement, so the input is complete before
  // openssl opens it.
  std::ofstream(in, std::ios::binary) << input;
  // Error text is merged into the output so that a failed run can show it; a mere warning from
  // openssl would therefore break the comparison too.
  std::string cmd = "openssl enc " + args + " -in '" + in + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  // pclose returns the exit status of the command, so a failing openssl is noticed even if it has
  // written something.
  EXPECT_EQ(pclose(p), 0) << cmd << "\n" << out;
  return out;
}

// The same 32 bytes in two notations, Base64 for ZelCrypto and hex for openssl; a change to one
// needs the same change to the other.
const std::string kKey256 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";  // bytes 0..31
const std::string kKey256Hex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

}  // namespace

// PKCS7 adds 1 to 16 bytes, so 15 bytes fill one block while 16 need a second one for padding.
// Base64 then turns each started group of 3 bytes into 4 characters: 16 bytes give 24, 32 give 44
// and 48 give 64.
TEST(ZelCrypto, CipherLengthsFollowPkcs7Blocks) {
  struct Case {
    std::string text;
    size_t cipherBytes, base64Chars;
  } cases[] = {
      {"a", 16, 24},
      {std::string(15, 'x'), 16, 24},
      {std::string(16, 'x'), 32, 44},
      {std::string(17, 'x'), 32, 44},
      {std::string(32, 'x'), 48, 64},
      {"中文字", 16, 24},        // 9 UTF-8 bytes
      {"存档数据六个", 32, 44},  // 18 UTF-8 bytes
  };
  for (const auto& c : cases) {
    std::string b64 = ZelCrypto::EncryptToAesBase64(c.text);
    EXPECT_EQ(b64.size(), c.base64Chars) << c.text;
    EXPECT_EQ(brix::Base64Decode(b64).size(), c.cipherBytes) << c.text;
    EXPECT_EQ(ZelCrypto::EncryptToAesBase64(c.text), b64) << "fixed IV: same text, same output";
    EXPECT_EQ(ZelCrypto::DecryptFromAesBase64(b64), c.text);
    EXPECT_EQ(ZelCrypto::DecryptFromBase64Bytes(brix::Base64Decode(b64)), c.text);

    auto ecb = ZelCrypto::AesEncryptor_Base64(c.text, kKey256);
    ASSERT_TRUE(ecb.has_value());
    EXPECT_EQ(ecb->size(), c.base64Chars);
    // ECB has no IV, so the same text and key give the same output here too.
    EXPECT_EQ(ZelCrypto::AesEncryptor_Base64(c.text, kKey256), ecb);
    EXPECT_EQ(ZelCrypto::AesDecryptor_Base64(*ecb, kKey256), c.text);
  }
}

// The text is checked first, then the key, then the IV. The cases with several empty arguments pin
// this order, as the error must name the first of them.
TEST(ZelCrypto, CbcFamilyChecksArgumentsInOrder) {
  Bytes key(16, 1), iv(16, 2);
  struct Case {
    std::function<void()> call;
    const char* param;
  } cases[] = {
      {[&] { ZelCrypto::EncryptStringToBytes_Aes("", key, iv); }, "plainText"},
      {[&] { ZelCrypto::EncryptStringToBytes_Aes("", {}, {}); }, "plainText"},
      {[&] { ZelCrypto::EncryptStringToBytes_Aes("a", {}, {}); }, "Key"},
      {[&] { ZelCrypto::EncryptStringToBytes_Aes("a", key, {}); }, "IV"},
      {[&] { ZelCrypto::DecryptStringFromBytes_Aes({}, {}, {}); }, "cipherText"},
      {[&] { ZelCrypto::DecryptStringFromBytes_Aes(Bytes(16), {}, iv); }, "Key"},
      {[&] { ZelCrypto::DecryptStringFromBytes_Aes(Bytes(16), key, {}); }, "IV"},
      {[&] { ZelCrypto::EncryptToAesBase64(""); }, "plainText"},
      {[&] { ZelCrypto::DecryptFromAesBase64(""); }, "cipherText"},
  };
  for (const auto& c : cases) {
    // Another exception type is not caught here and would fail the test.
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.param;
    } catch (const brix::ArgumentMissingError& e) {
      EXPECT_EQ(e.paramName, c.param);
      EXPECT_NE(std::string(e.what()).find(c.param), std::string::npos);
    }
  }
}

TEST(ZelCrypto, CbcFamilyRaisesOnBadInput) {
  std::string good = ZelCrypto::EncryptToAesBase64("some saved text");
  Bytes cipher = brix::Base64Decode(good);
  EXPECT_THROW(ZelCrypto::DecryptFromAesBase64("not base64!"), brix::Base64Error);
  // The 15 characters of text make one block, whose 16 bytes take 24 Base64 characters ending in
  // two padding signs. Cutting to 22 removes just those signs, and the decoder still refuses.
  EXPECT_THROW(ZelCrypto::DecryptFromAesBase64(good.substr(0, 22)), brix::Base64Error);
  // 15 bytes are not a whole number of AES blocks.
  EXPECT_THROW(ZelCrypto::DecryptFromBase64Bytes(Bytes(cipher.begin(), cipher.end() - 1)), brix::CryptoError);
  // CBC carries no authentication tag, so a wrong key shows only through malformed decrypted data
  // such as bad padding. The inputs are fixed, so the result is the same on every run.
  EXPECT_THROW(ZelCrypto::DecryptStringFromBytes_Aes(cipher, Bytes(16, 9), Bytes(16, 2)), brix::CryptoError);
  // AES keys have 16, 24 or 32 bytes and the IV has 16, so a key of 10 and an IV of 8 are refused.
  EXPECT_THROW(ZelCrypto::EncryptStringToBytes_Aes("a", Bytes(10, 1), Bytes(16, 2)), brix::CryptoError);
  EXPECT_THROW(ZelCrypto::EncryptStringToBytes_Aes("a", Bytes(16, 1), Bytes(8, 2)), brix::CryptoError);
}

TEST(ZelCrypto, CallerKeyFamilyGivesNullOnEveryFailure) {
  // Valid Base64 of an invalid key length, so it gets past decoding and fails at the cipher; the
  // key "***" already fails at decoding.
  std::string tenByteKey = brix::Base64Encode(std::string(10, 'k'));
  auto good = ZelCrypto::AesEncryptor_Base64("hello", kKey256);
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(ZelCrypto::AesEncryptor_Base64("hello", tenByteKey), std::nullopt);
  EXPECT_EQ(ZelCrypto::AesEncryptor_Base64("hello", "***"), std::nullopt);
  EXPECT_EQ(ZelCrypto::AesDecryptor_Base64(*good, tenByteKey), std::nullopt);
  EXPECT_EQ(ZelCrypto::AesDecryptor_Base64("###", kKey256), std::nullopt);
  EXPECT_EQ(ZelCrypto::AesDecryptor_Base64("", kKey256), std::nullopt);
  EXPECT_EQ(ZelCrypto::AesDecryptor_Base64("AAAA", kKey256), std::nullopt) << "3 bytes is no AES block";
  // A 16-byte key is a valid length, so decryption is attempted. Wrong keys can leave valid
  // padding by chance, so the check asks only that the original text does not come back.
  auto wrong = ZelCrypto::AesDecryptor_Base64(*good, brix::Base64Encode(std::string(16, 'w')));
  EXPECT_NE(wrong, std::optional<std::string>("hello"));
  // An empty text is a text: one block of padding.
  auto empty = ZelCrypto::AesEncryptor_Base64("", kKey256);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 24u);
  // The result is a present but empty string, distinct from the null that an empty cipher text
  // gives above.
  EXPECT_EQ(ZelCrypto::AesDecryptor_Base64(*empty, kKey256), "");
}

TEST(ZelCrypto, InteroperatesWithOpensslCommandLine) {
  // Taken from the settings header that holds the cipher's constants, so the command line follows
  // a change made there.
  std::string keyHex = brix::cipher_settings::kKeyHex, ivHex = brix::cipher_settings::kIvHex;
  // Passing the key with -K skips password derivation, so openssl writes no salt header. Without
  // -A it would break the Base64 into lines, which the strict decoder refuses.
  std::string cbc = "-aes-128-cbc -K " + keyHex + " -iv " + ivHex + " -base64 -A";
  std::string ecb = "-aes-256-ecb -K " + kKey256Hex + " -base64 -A";
  // The second text is exactly 16 bytes long, which forces a whole block of padding; the third has
  // multi-byte characters.
  for (std::string text : {"x", "Sixteen bytes!!!", "玩家存档：等级 12，金币 3400"}) {
    EXPECT_EQ(OpensslEnc(cbc, text), ZelCrypto::EncryptToAesBase64(text));
    EXPECT_EQ(OpensslEnc(cbc + " -d", ZelCrypto::EncryptToAesBase64(text)), text);
    EXPECT_EQ(OpensslEnc(ecb, text), ZelCrypto::AesEncryptor_Base64(text, kKey256));
    EXPECT_EQ(OpensslEnc(ecb + " -d", *ZelCrypto::AesEncryptor_Base64(text, kKey256)), text);
  }
  // Text written with a byte-order mark by another tool reads without it.
  EXPECT_EQ(ZelCrypto::DecryptFromAesBase64(OpensslEnc(cbc, "\xEF\xBB\xBFhi")), "hi");
}

TEST(Base64, EncodesAndStrictlyDecodes) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xff\xfe\0z", 4), "//4Aeg=="}};
  for (const auto& c : cases) {
    EXPECT_EQ(brix::Base64Encode(c.bytes), c.text);
    EXPECT_EQ(brix::Base64Decode(c.text), B(c.bytes));
  }
  // Missing or surplus padding, padding at the front, spaces and line ends are all refused. "Z==="
  // has a single data character, whose 6 bits are too few for a byte.
  for (std::string bad : {"Zg=", "Zg", "Z===", "====", "Zm 9", "Zm9v\n", "=Zm9"})
    EXPECT_THROW(brix::Base64Decode(bad), brix::Base64Error) << bad;
}
