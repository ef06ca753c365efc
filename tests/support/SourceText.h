#pragma once
// A file of the source tree as text, for tests that compare committed copies with what is generated.
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(BRIX_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace testsupport
