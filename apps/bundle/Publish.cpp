// brix-bundle publish OUT ROOT --game ID: a built version into the content server's layout,
//   ROOT/ID/<platform>/Versions/<version>/<bundle_name>   every file of the version file
//   ROOT/ID/<platform>/version.json                       written last
// so a server that is read while publishing never names files it does not have yet.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Delta.h"
#include "Tool.h"
#include "VersionOrder.h"
#include "engine/Files.h"
#include "resources/ContentLayout.h"
#include "update/ContentSignature.h"
#include "update/VersionFileSignature.h"

namespace brixtool {

namespace fs = std::filesystem;

namespace {
const char* kPublishHelp =
    R"(usage: brix-bundle publish OUT ROOT --game ID [--platform Android|iOS] [--sign KEY [--expires-days N]]
                           [--delta-from N]

Copies the version built into OUT (OUT/data/Bundles/version.json and the files it lists) to
ROOT/ID/<platform>/Versions/<version>/<bundle_name>, checking every MD5, then writes
ROOT/ID/<platform>/version.json. The platform defaults to Android.
The version must order above every other version already published for that game and
platform: players order versions by the digits of the first three parts written one after
another (1.0.10 gives 1010, 1.1.0 gives 110), so 1.1.0 after 1.0.10 is refused. The same
version may be published again (to sign it anew, say).
With --sign KEY (a private key made by "brix-bundle keygen"), every entry of the published
version.json also carries its "sha256", and version.json.sig beside it holds the Ed25519
signature of version.json's exact bytes together with the game id and the platform, so players
of another game or platform refuse it. With --expires-days N the signature also holds for N
days only: after that, players refuse the version file until a new one is published.
With --delta-from N (default 3; 0 turns it off), every bundle that differs from the same bundle
of one of the N highest versions already under ROOT/ID/<platform>/Versions also gets a patch
from those bytes, Versions/<version>/Patches/<md5 of the old bundle>/<bundle_name>, listed in
its entry's "patches" when it is smaller than half the bundle. A player whose installed bundle
is one of those downloads the patch instead; any other downloads the whole bundle. Keep the
earlier version folders on the server for as long as players may still have them.
)";

// Every other version published for one game and platform: the one its version.json names and
// every folder under Versions/. The same version again is a publish of it anew (signed again, say,
// for a fresh expiry), not a new version.
std::vector<std::string> PublishedVersions(const fs::path& target, const std::string& version) {
  // The same version can appear twice, once from version.json and once as a folder. That does no
  // harm, since the caller only looks for the highest number.
  std::vector<std::string> out;
  std::error_code ec;
  if (fs::exists(target / "version.json", ec)) {
    try {
      out.push_back(
          nlohmann::ordered_json::parse(ReadFile((target / "version.json").string())).value("version", ""));
    } catch (const nlohmann::json::exception&) {
      // not readable by players either: it orders nothing
    }
  }
  // On a first publish there is no Versions folder; the constructor then sets ec and the loop
  // never starts.
  for (auto it = fs::directory_iterator(target / "Versions", ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec)) out.push_back(it->path().filename().string());
  std::erase(out, version);
  return out;
}

}  // namespace

// The order of the steps matters: arguments, key file, version file and version order are checked
// before the first write, then come the bundles, the patches, the signature and last version.json.
// Until that final write, version.json still names the previous version.
int Publish(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string game, platform = "Android", signKey;
  int deltaFrom = 3;
  int expiresDays = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kPublishHelp;
      return 0;
    }
    // An option given last, without its value, fails the size test and ends in the "unknown
    // option" branch below. The same holds for the other options that take a value.
    if (args[i] == "--game" && i + 1 < args.size()) {
      game = args[++i];
    } else if (args[i] == "--sign" && i + 1 < args.size()) {
      signKey = args[++i];
    } else if (args[i] == "--delta-from" && i + 1 < args.size()) {
      const std::string n = args[++i];
      // The length and digit tests come before stoi, so it can neither overflow nor meet a sign:
      // "-1" is refused and the largest count is 9999.
      if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("--delta-from takes a count of earlier versions, not '" + n + "'");
      deltaFrom = std::stoi(n);
    } else if (args[i] == "--expires-days" && i + 1 < args.size()) {
      const std::string& n = args[++i];
      // stoi runs only once the text is known to be one to five digits, so it cannot throw.
      // "00000" passes the digit test and is caught by the comparison with 1, which leaves 0 free
      // to mean "no expiry" further down.
      if (n.empty() || n.size() > 5 || n.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(n) < 1)
        throw UsageError("--expires-days takes a whole number of days from 1 to 99999, not '" + n + "'");
      expiresDays = std::stoi(n);
    } else if (args[i] == "--platform" && i + 1 < args.size()) {
      platform = args[++i];
    } else if (args[i].starts_with("--")) {
      throw UsageError("unknown option '" + args[i] + "'\n" + kPublishHelp);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2 || game.empty())
    throw UsageError(std::string("expected OUT, ROOT and --game\n") + kPublishHelp);
  if (expiresDays && signKey.empty()) throw UsageError("--expires-days needs --sign KEY");
  if (platform != "Android" && platform != "iOS") throw ToolError("--platform must be Android or iOS");
  if (!engine::IsSafeFileName(game)) throw ToolError("the game id '" + game + "' cannot be a folder name");
  const fs::path out = positional[0], root = positional[1];
  const fs::path data = out / "data";
  const std::string versionFile = (data / "Bundles" / "version.json").string();
  if (!fs::exists(data / "Bundles" / platform))
    throw ToolError("'" + out.string() + "' holds no build for " + platform + " (no Bundles/" + platform +
                    ")");
  // The original text is kept beside the parsed form. An unsigned publish without patches writes
  // these exact bytes back, not a reformatted copy.
  std::string versionText = ReadFile(versionFile);
  // Read here and not at the signing step, so a wrong key path fails before any bundle is copied.
  const std::string keyPem = signKey.empty() ? std::string() : ReadFile(signKey);
  nlohmann::ordered_json v;
  try {
    v = nlohmann::ordered_json::parse(versionText);
  } catch (const nlohmann::json::exception& e) {
    throw ToolError("'" + versionFile + "' is not valid JSON: " + e.what());
  }
  const std::string version = v.value("version", "");
  if (!engine::IsSafeFileName(version))
    throw ToolError("'" + versionFile + "': the version '" + version + "' cannot be a folder name");
  const fs::path target = root / game / platform;
  const fs::path versionDir = target / "Versions" / version;
  // An empty answer means the version may be published. The version itself is left out of the
  // list, or publishing it anew would fail for not being above itself.
  if (std::string why = VersionOrderProblem(version, PublishedVersions(target, version)); !why.empty())
    throw ToolError("'" + versionFile + "': " + why);
  size_t count = 0;
  // Holds every bundle in memory, with bytesOf[i] belonging to v["bundles"][i]. The copy loop has
  // to push exactly one element per entry to keep the two in step.
  std::vector<std::string> bytesOf;  // for the patches
  if (!v.contains("bundles") || !v["bundles"].is_array()) v["bundles"] = nlohmann::ordered_json::array();
  std::vector<std::string> names;
  for (const auto& b : v["bundles"]) names.push_back(b.value("bundle_name", ""));
  // This has to run over all names before the copy loop. On a file system that ignores case,
  // "Ui.zip" and "ui.zip" would be one file, and the second write would replace the first although
  // each had passed its own MD5 check.
  if (auto clash = brix::content::ClashingNames(names))
    throw ToolError("'" + versionFile + "': the files '" + clash->first + "' and '" + clash->second +
                    "' would be one file where case or Unicode normalisation is not told apart");
  for (auto& b : v["bundles"]) {
    const std::string name = b.value("bundle_name", "");
    // Checked before the name is joined to the source and target folders, because the name comes
    // straight from the version file.
    if (!brix::content::VersionFilePath::Parse(name))
      throw ToolError("'" + versionFile + "': the bundle_name '" + name + "' is not a file below Bundles/");
    const std::string bytes = ReadFile((data / name).string());
    // An entry without "md5" compares as the empty string and is refused too. The comparison is
    // exact and Md5Hex gives lower case, so upper-case digits do not match. The bytes hashed are
    // the ones written next, without a second read of the file.
    if (Md5Hex(bytes) != b.value("md5", ""))
      throw ToolError("'" + (data / name).string() + "' does not match the MD5 in '" + versionFile + "'");
    WriteFileAtomic((versionDir / name).string(), bytes);
    if (!keyPem.empty()) b["sha256"] = brix::Sha256Hex(bytes);
    bytesOf.push_back(bytes);
    ++count;
  }
  // Runs after the loop because it needs the bytes of every bundle, and before signing because it
  // changes the entries that the signature covers.
  const DeltaReport delta = AddPatches(v["bundles"], bytesOf, target / "Versions", version, deltaFrom);
  if (delta.written > 0) versionText = v.dump();
  const std::string published = (target / "version.json").string();
  if (!keyPem.empty()) {
    // Serialised after the last change to v, since the signature covers exact bytes. The same
    // string is signed here and written at the end; another dump with different spacing would no
    // longer fit the signature.
    versionText = v.dump();
    brix::SignatureScope scope{game, platform, std::nullopt};
    if (expiresDays) {
      const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
      // The product is taken in 64 bits: 30 days add 2592000 seconds, but 99999 days make
      // 8639913600, more than a 32-bit int holds.
      scope.expiresAt = now + int64_t{expiresDays} * 86400;
    }
    std::string signature;
    try {
      signature = brix::SignVersionFile(keyPem, scope, versionText);
    } catch (const std::exception& e) {
      throw ToolError("'" + signKey + "': " + e.what());
    }
    // The signature first: a server never shows a new version file with an old signature.
    WriteFileAtomic(published + std::string(brix::kSignatureSuffix), signature);
    if (scope.expiresAt) std::cout << "the signature holds until " << brix::UtcText(*scope.expiresAt) << "\n";
  } else {
    // A signature left from before would not fit the new bytes. Removing a file that does not
    // exist is no error here, so a first publish passes as well.
    fs::remove(published + std::string(brix::kSignatureSuffix));  // an earlier signed publish's
  }
  WriteFileAtomic(published, versionText);
  std::cout << "published version " << version << " (" << count << " files) to " << target.string() << "\n";
  if (!delta.earlier.empty())
    std::cout << "patches: " << delta.written << " of " << delta.considered << " changed bundles from "
              << delta.earlier.size() << " earlier versions, " << delta.patchBytes << " bytes\n";
  return 0;
}

}  // namespace brixtool
