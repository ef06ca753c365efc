#pragma once
// The inspector's web page: the files of apps/player/inspector, built into the program.
#include <span>
#include <string_view>

namespace player {

struct InspectorFile {
  std::string_view name;  // "index.html", "inspector.js", ...
  const char* type;       // its content type
  std::string_view text;
};

std::span<const InspectorFile> InspectorFiles();

}  // namespace player
