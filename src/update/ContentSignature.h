#pragma once
// Ed25519 signatures of version files. The content tool signs the exact bytes of "version.json"
// and writes the signature beside it as "version.json.sig" (128 hex digits); a player built with
// the public key (64 hex digits) refuses a version file whose signature does not verify.
#include <string>
#include <string_view>

namespace brix {

struct ContentKeyPair {
  std::string privatePem;  // PKCS#8 PEM
  std::string publicHex;   // the raw 32-byte key as hex
};

inline constexpr std::string_view kSignatureSuffix = ".sig";

ContentKeyPair GenerateContentKeyPair();
// The signature of `bytes` as hex. Throws std::runtime_error on a key that is not Ed25519.
std::string SignContent(const std::string& privatePem, std::string_view bytes);
// True when `signatureHex` is a valid signature of `bytes` under `publicHex`. False with `why`
// set otherwise (bad key, bad hex, wrong signature).
bool VerifyContent(const std::string& publicHex, std::string_view bytes, std::string_view signatureHex,
                   std::string& why);
// The SHA-256 of `bytes` as lower-case hex.
std::string Sha256Hex(std::string_view bytes);
// The SHA-256 of a file as lower-case hex; throws engine::IoError.
std::string Sha256OfFile(const std::string& path);

}  // namespace brix
