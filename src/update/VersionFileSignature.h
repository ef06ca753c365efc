#pragma once
// What a signed version file's signature covers, and the file "version.json.sig" that carries it.
// The signature is over a message of its own kind and format version, naming the game and the
// platform folder it was published for and, when set, the time after which it no longer holds,
// followed by the version file's exact bytes: a file signed for another game or platform, or
// replayed after its time, is refused although the studio's key signed it.
//
// version.json.sig, lines of text:
//   brix-content-signature 2
//   expires 1801234567          (optional: seconds since 1970-01-01 00:00 UTC)
//   signature <128 hex digits>  (Ed25519 over SignedVersionMessage)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brix {

struct SignatureScope {
  std::string game;                  // the game's folder on the content server
  std::string platform;              // "Android" or "iOS"
  std::optional<int64_t> expiresAt;  // UTC seconds since 1970; none: never
};

// The bytes that are signed: unambiguous for every game, platform and file.
std::string SignedVersionMessage(const SignatureScope& scope, std::string_view versionFile);

// The text of version.json.sig for `versionFile`. Throws std::runtime_error on a key that is not
// an Ed25519 private key in PEM form.
std::string SignVersionFile(const std::string& privatePem, const SignatureScope& scope,
                            std::string_view versionFile);

// Checks `signatureFile` against `versionFile` for `game` and `platform` under `publicHex`.
// True with `expiresAt` set from the file when the signature holds (its time is for the caller
// to compare); false with `why` saying what is wrong otherwise.
bool VerifyVersionFile(const std::string& publicHex, const std::string& game, const std::string& platform,
                       std::string_view versionFile, std::string_view signatureFile,
                       std::optional<int64_t>& expiresAt, std::string& why);

// "2027-02-03 07:40:00 UTC".
std::string UtcText(int64_t secondsSince1970);

}  // namespace brix
