/*
 * Writes and checks the signature file that goes with a version file. Signing and checking both
 * build the same byte message from the game, the platform, the expiry and the file's bytes, so a
 * difference in one of them makes the signature fail. The checker takes game and platform from its
 * caller and only the expiry and the signature from the signature file. It hands the expiry out
 * after the signature has held, and leaves comparing it with the clock to the caller.
 */
#include "update/VersionFileSignature.h"

#include <ctime>
#include <vector>

#include "update/ContentSignature.h"

namespace brix {
namespace {

constexpr std::string_view kMagic = "brix-content-signature";
constexpr int kFormat = 2;

// A named field: its name, a NUL, its length as 8 bytes little-endian, its bytes.
void Field(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out.push_back('\0');
  uint64_t n = value.size();
  // The value 'abc' under the name 'game' becomes 'game', a NUL, the bytes 3 0 0 0 0 0 0 0, then
  // 'abc'. With the length in front, bytes cannot move from one field to the next and give the
  // same message.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  out.append(value);
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) out.push_back(line);
    // A last line without a newline has already been taken whole by substr, so the loop can stop
    // here.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

std::string SignedVersionMessage(const SignatureScope& scope, std::string_view versionFile) {
  std::string m(kMagic);
  m += " " + std::to_string(kFormat) + "\n";
  Field(m, "game", scope.game);
  Field(m, "platform", scope.platform);
  // No expiry is signed as an empty value, so adding or removing the expires line changes the
  // message and breaks the signature.
  Field(m, "expires", scope.expiresAt ? std::to_string(*scope.expiresAt) : std::string());
  Field(m, "version.json", versionFile);
  return m;
}

std::string SignVersionFile(const std::string& privatePem, const SignatureScope& scope,
                            std::string_view versionFile) {
  std::string text = std::string(kMagic) + " " + std::to_string(kFormat) + "\n";
  if (scope.expiresAt) text += "expires " + std::to_string(*scope.expiresAt) + "\n";
  text += "signature " + SignContent(privatePem, SignedVersionMessage(scope, versionFile)) + "\n";
  return text;
}

bool VerifyVersionFile(const std::string& publicHex, const std::string& game, const std::string& platform,
                       std::string_view versionFile, std::string_view signatureFile,
                       std::optional<int64_t>& expiresAt, std::string& why) {
  // Cleared first, so a caller that gets false never sees an expiry left from an earlier check.
  expiresAt.reset();
  const auto lines = Lines(signatureFile);
  if (lines.empty() || lines[0] != std::string(kMagic) + " " + std::to_string(kFormat)) {
    why = "the signature file is not of format " + std::to_string(kFormat) +
          " (published by an older brix-bundle? publish again with --sign)";
    return false;
  }
  SignatureScope scope{game, platform, std::nullopt};
  std::string_view signature;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with("expires ")) {
      const std::string_view digits = line.substr(8);
      // At most 18 digits keeps stoll from overflowing: the largest int64_t has 19.
      if (digits.empty() || digits.size() > 18 ||
          digits.find_first_not_of("0123456789") != std::string_view::npos) {
        why = "the signature file's expiry is not a number of seconds";
        return false;
      }
      scope.expiresAt = std::stoll(std::string(digits));
    } else if (line.starts_with("signature ")) {
      // A repeated line replaces the earlier one, so the last expiry and the last signature count.
      signature = line.substr(10);
    } else {
      why = "the signature file has an unknown line";
      return false;
    }
  }
  if (!VerifyContent(publicHex, SignedVersionMessage(scope, versionFile), signature, why)) {
    if (why == "the signature does not match the version file")
      why = "the signature does not match the version file for the game '" + game + "' on " + platform;
    return false;
  }
  expiresAt = scope.expiresAt;
  return true;
}

std::string UtcText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // A time the calendar cannot express comes back as the plain number of seconds.
  if (!gmtime_r(&t, &tm)) return std::to_string(seconds);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

}  // namespace brix
