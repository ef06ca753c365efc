/*
 * Makes and checks Ed25519 signatures over raw bytes and computes SHA-256 digests, with keys,
 * signatures and digests passed around as hex, except the private key, which is PEM. SignContent
 * takes the privatePem of a generated pair, and VerifyContent takes its publicHex. Making a key
 * and signing throw on failure, whereas verifying returns false and gives a reason. OpenSSL
 * objects are held in unique_ptr, so early returns and exceptions free them.
 */
#include "update/ContentSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/Files.h"
#include "engine/Format.h"

namespace brix {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Ctx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string Hex(const unsigned char* p, size_t n) { return engine::HexLower(p, n); }

// Decodes two digits to a byte, in either case: "4f" gives 4 * 16 + 15 = 79. Empty input succeeds
// with no bytes, so callers must check the decoded size. After a false return, out may hold part
// of the data.
bool FromHex(std::string_view hex, std::vector<unsigned char>& out) {
  auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Text read from a file often ends in a line break, which must not count as a digit.
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' '))
    hex.remove_suffix(1);
  if (hex.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = value(hex[i]), lo = value(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

ContentKeyPair GenerateContentKeyPair() {
  EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!raw) throw std::runtime_error("cannot make an Ed25519 key pair");
  Key key(raw, EVP_PKEY_free);
  ContentKeyPair pair;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // No cipher or passphrase is given, so the PEM text holds the private key unencrypted.
  if (!bio || !PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
    throw std::runtime_error("cannot write the private key");
  // The pointer received here refers to memory owned by the BIO, so the text is copied into pair
  // before the BIO is freed.
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  pair.privatePem.assign(data, static_cast<size_t>(n));
  unsigned char pub[32];
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  size_t len = sizeof pub;
  if (!EVP_PKEY_get_raw_public_key(key.get(), pub, &len))
    throw std::runtime_error("cannot read the public key");
  pair.publicHex = Hex(pub, len);
  return pair;
}

std::string SignContent(const std::string& privatePem, std::string_view bytes) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())), BIO_free);
  // A failed BIO yields a null key, so that case and unreadable PEM both end in the throw below.
  Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
    throw std::runtime_error("the signing key is not an Ed25519 private key in PEM form");
  Ctx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // An Ed25519 signature is 64 bytes, hence 128 hex digits. The digest argument below is null
  // because Ed25519 does its own hashing and takes the whole message in one call.
  unsigned char sig[64];
  size_t len = sizeof sig;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size()) != 1)
    throw std::runtime_error("cannot sign");
  return Hex(sig, len);
}

// Checks run from the format of the inputs to the signature itself, so why names the first thing
// that failed. On success why is left untouched.
bool VerifyContent(const std::string& publicHex, std::string_view bytes, std::string_view signatureHex,
                   std::string& why) {
  std::vector<unsigned char> pub, sig;
  if (!FromHex(publicHex, pub) || pub.size() != 32) {
    why = "the player's public key is not 64 hex digits";
    return false;
  }
  if (!FromHex(signatureHex, sig) || sig.size() != 64) {
    why = "the signature is not 128 hex digits";
    return false;
  }
  Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub.data(), pub.size()), EVP_PKEY_free);
  Ctx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    why = "the player's public key is not an Ed25519 key";
    return false;
  }
  // OpenSSL returns 1 only for a match; 0 and negative values both mean refusal, so the result
  // must be compared with 1 and not tested as a truth value.
  if (EVP_DigestVerify(ctx.get(), sig.data(), sig.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
    why = "the signature does not match the version file";
    return false;
  }
  return true;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha256(), nullptr);
  return Hex(out, n);
}

// Gives the same digest as Sha256Hex over the same contents, but reads in pieces so that large
// files need not fit in memory.
std::string Sha256OfFile(const std::string& path) {
  std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) throw engine::IoError("cannot open '" + path + "'");
  Ctx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  // Pieces are 65536 bytes. A file of 100000 bytes is hashed as 65536 and then 34464, which is why
  // the update takes n and not the buffer's size.
  std::vector<char> chunk(1 << 16);
  size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), f.get())) > 0)
    EVP_DigestUpdate(ctx.get(), chunk.data(), n);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), out, &len);
  return Hex(out, len);
}

}  // namespace brix
