// brix-bundle publish OUT ROOT --game ID: a built version into the content server's layout,
//   ROOT/ID/<platform>/Versions/<version>/<bundle_name>   every file of the version file
//   ROOT/ID/<platform>/version.json                       written last
// so a server that is read while publishing never names files it does not have yet.
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Tool.h"

namespace brixtool {

namespace fs = std::filesystem;

namespace {
const char* kPublishHelp = R"(usage: brix-bundle publish OUT ROOT --game ID [--platform Android|iOS]

Copies the version built into OUT (OUT/data/Bundles/version.json and the files it lists) to
ROOT/ID/<platform>/Versions/<version>/<bundle_name>, checking every MD5, then writes
ROOT/ID/<platform>/version.json. The platform defaults to Android.
)";

bool PlainPart(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find_first_of("/\\") == std::string::npos;
}

// A path from the version file stays below the folder it is meant for.
bool SafeRelative(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    if (!PlainPart(p.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

int Publish(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string game, platform = "Android";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kPublishHelp;
      return 0;
    }
    if (args[i] == "--game" && i + 1 < args.size()) {
      game = args[++i];
    } else if (args[i] == "--platform" && i + 1 < args.size()) {
      platform = args[++i];
    } else if (args[i].starts_with("--")) {
      throw ToolError("unknown option '" + args[i] + "'\n" + kPublishHelp);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2 || game.empty())
    throw ToolError(std::string("expected OUT, ROOT and --game\n") + kPublishHelp);
  if (platform != "Android" && platform != "iOS") throw ToolError("--platform must be Android or iOS");
  if (!PlainPart(game)) throw ToolError("the game id '" + game + "' cannot be a folder name");
  const fs::path out = positional[0], root = positional[1];
  const fs::path data = out / "data";
  const std::string versionFile = (data / "Bundles" / "version.json").string();
  if (!fs::exists(data / "Bundles" / platform))
    throw ToolError("'" + out.string() + "' holds no build for " + platform + " (no Bundles/" + platform +
                    ")");
  const std::string versionText = ReadFile(versionFile);
  nlohmann::ordered_json v;
  try {
    v = nlohmann::ordered_json::parse(versionText);
  } catch (const nlohmann::json::exception& e) {
    throw ToolError("'" + versionFile + "' is not valid JSON: " + e.what());
  }
  const std::string version = v.value("version", "");
  if (!PlainPart(version))
    throw ToolError("'" + versionFile + "': the version '" + version + "' cannot be a folder name");
  const fs::path target = root / game / platform;
  const fs::path versionDir = target / "Versions" / version;
  size_t count = 0;
  for (const auto& b : v.value("bundles", nlohmann::ordered_json::array())) {
    const std::string name = b.value("bundle_name", "");
    if (!SafeRelative(name))
      throw ToolError("'" + versionFile + "': the bundle_name '" + name + "' leaves its folder");
    const std::string bytes = ReadFile((data / name).string());
    if (Md5Hex(bytes) != b.value("md5", ""))
      throw ToolError("'" + (data / name).string() + "' does not match the MD5 in '" + versionFile + "'");
    WriteFileAtomic((versionDir / name).string(), bytes);
    ++count;
  }
  WriteFileAtomic((target / "version.json").string(), versionText);
  std::cout << "published version " << version << " (" << count << " files) to " << target.string() << "\n";
  return 0;
}

}  // namespace brixtool
