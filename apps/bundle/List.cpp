// brix-bundle ls BUNDLE: what a bundle holds, read the way the engine reads it.
#include <iostream>

#include "Tool.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/assets/SoundClip.h"
#include "engine/bundle/Bundle.h"

namespace brixtool {

int List(const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << "usage: brix-bundle ls BUNDLE\n\nPrints the bundle's name, its dependencies and every asset "
                 "with its "
                 "kind.\n";
    return 0;
  }
  if (args.size() != 1) throw UsageError("expected one bundle file; see brix-bundle ls --help");
  std::string error;
  // A failed load returns no bundle, and the reason arrives through the log. The handler keeps the
  // latest error message for the ToolError below.
  int id = engine::Log::AddThreadedHandler([&](const std::string& m, const std::string&, engine::LogLevel l) {
    if (l == engine::LogLevel::Error) error = m;
  });
  auto bundle = engine::Bundle::LoadFromFile(args[0]);
  // The handler refers to the local variable error, so it must be gone before this function
  // returns or throws.
  engine::Log::RemoveHandler(id);
  if (!bundle) throw ToolError(error);
  std::cout << "bundle " << bundle->name();
  if (!bundle->dependencies().empty()) {
    std::cout << " (depends on:";
    for (const auto& d : bundle->dependencies()) std::cout << " " << d;
    std::cout << ")";
  }
  std::cout << "\n";
  // One line for each asset, with kind and path separated by a tab.
  for (const auto& a : bundle->AllAssetNames()) {
    std::cout << "  " << engine::AssetKindName(bundle->KindOf(a)) << "\t" << a;
    // Sound clips are loaded to show their length with three decimals, such as "1.500 s"; a clip
    // that fails to load gets no length.
    if (bundle->KindOf(a) == engine::AssetKind::SoundClip)
      if (auto clip = bundle->LoadAsset<engine::SoundClip>(a))
        std::cout << "\t" << engine::Format("{0:F3}", clip->length()) << " s";
    std::cout << "\n";
  }
  bundle->Unload(true);
  return 0;
}

}  // namespace brixtool
