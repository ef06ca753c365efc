// brix-bundle publish OUT ROOT --game ID: a built version into the content server's layout,
//   ROOT/ID/<platform>/Versions/<version>/<bundle_name>   every file of the version file
//   ROOT/ID/<platform>/version.json                       written last
// so a server that is read while publishing never names files it does not have yet.
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Delta.h"
#include "Tool.h"
#include "engine/Files.h"
#include "resources/ContentLayout.h"
#include "update/ContentSignature.h"

namespace brixtool {

namespace fs = std::filesystem;

namespace {
const char* kPublishHelp =
    R"(usage: brix-bundle publish OUT ROOT --game ID [--platform Android|iOS] [--sign KEY]
                           [--delta-from N]

Copies the version built into OUT (OUT/data/Bundles/version.json and the files it lists) to
ROOT/ID/<platform>/Versions/<version>/<bundle_name>, checking every MD5, then writes
ROOT/ID/<platform>/version.json. The platform defaults to Android.
With --sign KEY (a private key made by "brix-bundle keygen"), every entry of the published
version.json also carries its "sha256", and version.json.sig beside it holds the Ed25519
signature of version.json's exact bytes (hex).
With --delta-from N (default 3; 0 turns it off), every bundle that differs from the same bundle
of one of the N highest versions already under ROOT/ID/<platform>/Versions also gets a patch
from those bytes, Versions/<version>/Patches/<md5 of the old bundle>/<bundle_name>, listed in
its entry's "patches" when it is smaller than half the bundle. A player whose installed bundle
is one of those downloads the patch instead; any other downloads the whole bundle. Keep the
earlier version folders on the server for as long as players may still have them.
)";

}  // namespace

int Publish(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string game, platform = "Android", signKey;
  int deltaFrom = 3;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kPublishHelp;
      return 0;
    }
    if (args[i] == "--game" && i + 1 < args.size()) {
      game = args[++i];
    } else if (args[i] == "--sign" && i + 1 < args.size()) {
      signKey = args[++i];
    } else if (args[i] == "--delta-from" && i + 1 < args.size()) {
      const std::string n = args[++i];
      if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("--delta-from takes a count of earlier versions, not '" + n + "'");
      deltaFrom = std::stoi(n);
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
  if (platform != "Android" && platform != "iOS") throw ToolError("--platform must be Android or iOS");
  if (!engine::IsSafeFileName(game)) throw ToolError("the game id '" + game + "' cannot be a folder name");
  const fs::path out = positional[0], root = positional[1];
  const fs::path data = out / "data";
  const std::string versionFile = (data / "Bundles" / "version.json").string();
  if (!fs::exists(data / "Bundles" / platform))
    throw ToolError("'" + out.string() + "' holds no build for " + platform + " (no Bundles/" + platform +
                    ")");
  std::string versionText = ReadFile(versionFile);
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
  size_t count = 0;
  std::vector<std::string> bytesOf;  // for the patches
  if (!v.contains("bundles") || !v["bundles"].is_array()) v["bundles"] = nlohmann::ordered_json::array();
  for (auto& b : v["bundles"]) {
    const std::string name = b.value("bundle_name", "");
    if (!brix::content::VersionFilePath::Parse(name))
      throw ToolError("'" + versionFile + "': the bundle_name '" + name + "' is not a file below Bundles/");
    const std::string bytes = ReadFile((data / name).string());
    if (Md5Hex(bytes) != b.value("md5", ""))
      throw ToolError("'" + (data / name).string() + "' does not match the MD5 in '" + versionFile + "'");
    WriteFileAtomic((versionDir / name).string(), bytes);
    if (!keyPem.empty()) b["sha256"] = brix::Sha256Hex(bytes);
    bytesOf.push_back(bytes);
    ++count;
  }
  const DeltaReport delta = AddPatches(v["bundles"], bytesOf, target / "Versions", version, deltaFrom);
  if (delta.written > 0) versionText = v.dump();
  const std::string published = (target / "version.json").string();
  if (!keyPem.empty()) {
    versionText = v.dump();
    std::string signature;
    try {
      signature = brix::SignContent(keyPem, versionText);
    } catch (const std::exception& e) {
      throw ToolError("'" + signKey + "': " + e.what());
    }
    // The signature first: a server never shows a new version file with an old signature.
    WriteFileAtomic(published + std::string(brix::kSignatureSuffix), signature + "\n");
  } else {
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
