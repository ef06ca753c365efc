/*
 * Turns a type's runtime name into a readable one, falling back to the raw name when demangling
 * fails.
 */
#include "engine/Object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {

std::string DemangledName(const std::type_info& t) {
  int status = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string s = (status == 0 && d) ? d : t.name();
  // The demangler allocates with malloc; s already holds a copy.
  std::free(d);
  // Drop namespaces: "brix::BrixEventManager" reads as "BrixEventManager".
  if (auto p = s.rfind("::"); p != std::string::npos && s.find('<') == std::string::npos) s = s.substr(p + 2);
  return s;
}

}  // namespace engine
