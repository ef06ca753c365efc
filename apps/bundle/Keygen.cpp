// brix-bundle keygen: the key pair that signs published version files.
#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "Tool.h"
#include "update/ContentSignature.h"

namespace brixtool {
namespace fs = std::filesystem;

namespace {
const char* kKeygenHelp = R"(usage: brix-bundle keygen KEY

Makes an Ed25519 key pair: writes the private key to KEY (PEM, readable by its owner only) and
the public key, 64 hex digits, to KEY.pub and to the standard output. Sign with
"brix-bundle publish ... --sign KEY"; build the player with
-DBRIX_CONTENT_PUBLIC_KEY=<the public key> so that it accepts only content signed with KEY.
Refuses to overwrite an existing KEY.
)";
}  // namespace

int Keygen(const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kKeygenHelp;
    return 0;
  }
  // A leading "--" is refused so that a mistyped option does not become the name of a key file.
  if (args.size() != 1 || args[0].starts_with("--"))
    throw ToolError(std::string("expected KEY\n") + kKeygenHelp);
  const std::string key = args[0];
  // Tested before a pair is generated or anything is written, so a refusal changes nothing.
  if (fs::exists(key)) throw ToolError("'" + key + "' exists already; keygen never overwrites a key");
  const brix::ContentKeyPair pair = brix::GenerateContentKeyPair();
  // The private key goes first, then mode 0600 limits it to reading and writing by its owner. The
  // public half in KEY.pub keeps its normal permissions.
  WriteFileAtomic(key, pair.privatePem);
  ::chmod(key.c_str(), 0600);
  WriteFileAtomic(key + ".pub", pair.publicHex + "\n");
  std::cout << pair.publicHex << "\n";
  return 0;
}

}  // namespace brixtool
