#include <cstdio>
#include <iostream>

#include "Tool.h"
#include "shell/ShellComponents.h"
#include "engine/Log.h"

namespace {
const char* kHelp = R"(brix-bundle: builds, lists and publishes content bundles.

usage:
  brix-bundle build SRC OUT [--platform Android|iOS]
  brix-bundle ls BUNDLE
  brix-bundle publish OUT ROOT --game ID [--platform Android|iOS] [--sign KEY]
  brix-bundle keygen KEY

Run "brix-bundle COMMAND --help" for the details of one command.
)";
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kHelp;
    return args.empty() ? 2 : 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  engine::Log::SetConsole(false);
  // Templates and scenes may hold the shell's own component kinds.
  brix::RegisterShellComponents();
  try {
    if (command == "build") return brixtool::Build(args);
    if (command == "ls") return brixtool::List(args);
    if (command == "publish") return brixtool::Publish(args);
    if (command == "keygen") return brixtool::Keygen(args);
    std::cerr << "brix-bundle: unknown command '" << command << "'\n\n" << kHelp;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "brix-bundle " << command << ": " << e.what() << "\n";
    return 1;
  }
}
