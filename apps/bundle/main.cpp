/*
 * Takes the first argument as the command, hands the rest to the matching brixtool function and
 * turns the outcome into the exit status. A command's own return value passes through, a
 * UsageError gives 2 and another standard exception gives 1, both with the command's name in front
 * of the message.
 */
#include <cstdio>
#include <iostream>

#include "Tool.h"
#include "engine/Log.h"
#include "shell/ShellComponents.h"

#ifndef BRIX_VERSION
#define BRIX_VERSION "0.0.0"
#endif

namespace {
const char* kHelp = R"(brix-bundle: builds, lists and publishes content bundles.

usage:
  brix-bundle new DIR
  brix-bundle build SRC OUT [--platform Android|iOS|Android,iOS]
  brix-bundle ls BUNDLE
  brix-bundle publish OUT ROOT --game ID [--platform Android|iOS] [--sign KEY [--expires-days N]]
                      [--delta-from N]
  brix-bundle keygen KEY
  brix-bundle --version

Run "brix-bundle COMMAND --help" for the details of one command.
Exit status: 0 done, 1 the content or a file was refused (the message says which and why),
2 a bad command line.
)";
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kHelp;
    // Both cases print the help, but a bare call counts as a bad command line while asking for
    // help succeeds.
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    std::cout << "brix-bundle " << BRIX_VERSION << "\n";
    return 0;
  }
  const std::string command = args[0];
  // The command functions get their own arguments alone: "ls a.bundle" reaches List as one
  // argument.
  args.erase(args.begin());
  if (command.starts_with("-")) {
    std::cerr << "brix-bundle: unknown option '" << command << "'\n\n" << kHelp;
    return 2;
  }
  engine::Log::SetConsole(false);
  // Templates and scenes may hold the shell's own component kinds.
  brix::RegisterShellComponents();
  try {
    if (command == "new") return brixtool::New(args);
    if (command == "build") return brixtool::Build(args);
    if (command == "ls") return brixtool::List(args);
    if (command == "publish") return brixtool::Publish(args);
    if (command == "keygen") return brixtool::Keygen(args);
    std::cerr << "brix-bundle: unknown command '" << command << "'\n\n" << kHelp;
    return 2;
  } catch (const brixtool::UsageError& e) {
    // Handlers are tried in order, so the narrower type has to stand before std::exception to keep
    // its status of 2.
    std::cerr << "brix-bundle " << command << ": " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "brix-bundle " << command << ": " << e.what() << "\n";
    return 1;
  }
}
