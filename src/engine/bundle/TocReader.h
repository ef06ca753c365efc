#pragma once
// A bundle's table of contents, bundle.json, read in one pass without building the JSON document,
// when it has the usual shape: an object with a string "name", an array of strings
// "dependencies" (optional), an object "assets" of objects with a string "kind", a string
// "entry" and any "meta", no key twice. Anything else is left to the document reader, which
// words what is wrong; what this one reads is what that one would.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TocText {
  struct Asset {
    std::string kind, entry;
    std::string meta;  // compact JSON text, "" for none (or null)
  };
  std::string name;
  std::vector<std::string> dependencies;
  std::map<std::string, Asset> assets;  // by asset path
};

std::optional<TocText> ReadUsualToc(std::string_view json);

}  // namespace engine
