#pragma once
// Shared by the fuzz harnesses: a quiet headless app for the harnesses that need scenes or
// folders, the shell's component kinds, and the check that turns a broken promise into a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TestApp.h"

namespace brixfuzz {

// A broken round trip or invariant: libFuzzer reports the abort with the input that caused it.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

#define BRIX_FUZZ_CHECK(cond, what)      \
  do {                                   \
    if (!(cond)) ::brixfuzz::Fail(what); \
  } while (0)

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each NUL byte: harnesses that take several inputs read them in this order,
// so seeds stay readable files ("words\0text").
inline std::vector<std::string_view> Parts(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t end = s.find('\0', start);
    if (end == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

// The one app of the process, with logging to the console off and every shell kind registered.
engine::TestApp& App();

}  // namespace brixfuzz
