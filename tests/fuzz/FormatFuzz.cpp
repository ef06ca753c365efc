// Composite formatting: a format and its arguments ("format\0arg\0arg"; an argument's first byte
// picks its type). Beside that, the integer items D<n>, x<n> and X<n> must keep every digit.
#include <cstring>

#include "FuzzSupport.h"
#include "engine/Format.h"

namespace {

engine::FormatArg ArgOf(std::string_view s) {
  if (s.empty()) return {};
  const std::string_view rest = s.substr(1);
  // Starts at zero so that an argument shorter than eight bytes still gives a defined value.
  uint64_t bits = 0;
  std::memcpy(&bits, rest.data(), std::min(rest.size(), sizeof bits));
  // Where char is signed, a first byte of 0x80 or more gives a zero or negative remainder; the
  // negative ones reach the default case, as -128 % 7 is -2.
  switch (s[0] % 7) {
    case 0:
      return static_cast<int64_t>(bits);
    case 1:
      return bits;
    case 2: {
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    case 3: {
      float f;
      uint32_t low = static_cast<uint32_t>(bits);
      std::memcpy(&f, &low, sizeof f);
      return f;
    }
    case 4:
      return (bits & 1) != 0;
    case 5:
      return std::string(rest);
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parts = brixfuzz::Parts(brixfuzz::Text(data, size));
  std::vector<engine::FormatArg> args;
  for (size_t i = 1; i < parts.size(); ++i) args.push_back(ArgOf(parts[i]));
  engine::FormatList(parts[0], args);

  // The digit check needs eight bytes for the value and a ninth for the width, which the remainder
  // keeps within 0 to 99.
  if (size < 9) return 0;
  uint64_t v;
  std::memcpy(&v, data, sizeof v);
  const int width = data[8] % 100;
  for (const char* item : {"x", "X", "D"}) {
    const std::string out = engine::Format("{0:" + std::string(item) + std::to_string(width) + "}", v);
    // Drops the zero padding but keeps one digit when all are zero: "0042" gives "42" and "000"
    // gives "0".
    const std::string digits = out.substr(
        out.find_first_not_of('0') == std::string::npos ? out.size() - 1 : out.find_first_not_of('0'));
    BRIX_FUZZ_CHECK(out.size() >= static_cast<size_t>(width),
                    std::string(item) + ": fewer digits than asked");
    BRIX_FUZZ_CHECK(std::strtoull(digits.c_str(), nullptr, item[0] == 'D' ? 10 : 16) == v,
                    std::string(item) + ": '" + out + "' lost digits");
  }
  return 0;
}
