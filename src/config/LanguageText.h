#pragma once
// One text of a label in one language, as scene data sets it.
#include <string>

#include "engine/Device.h"

namespace brix {

struct LanguageText {
  engine::LanguageId language = engine::LanguageId::English;
  std::string text;
  bool operator==(const LanguageText&) const = default;
};

}  // namespace brix
