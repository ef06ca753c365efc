#pragma once
// Composite "{0}" formatting as the shell's messages and configuration texts use it:
// "{index[,alignment][:item]}" with the items F<n>, N<n>, D<n>, x<n>, X<n>; "{{" and "}}" escape.
// A malformed format or a missing argument never throws: the offending item stays as written.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

class FormatArg {
 public:
  using Value = std::variant<std::monostate, int64_t, uint64_t, float, double, bool, std::string>;

  FormatArg() = default;
  FormatArg(std::nullptr_t) {}
  FormatArg(bool b) : v_(b) {}
  FormatArg(float f) : v_(f) {}
  FormatArg(double d) : v_(d) {}
  FormatArg(const char* s) : v_(s ? std::string(s) : std::string()) {}
  FormatArg(std::string s) : v_(std::move(s)) {}
  FormatArg(std::string_view s) : v_(std::string(s)) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T i) {
    if constexpr (std::is_signed_v<T>)
      v_ = static_cast<int64_t>(i);
    else
      v_ = static_cast<uint64_t>(i);
  }
  template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  FormatArg(T e) : FormatArg(static_cast<std::underlying_type_t<T>>(e)) {}

  const Value& value() const { return v_; }
  // The argument as text under one format item ("" for the default form).
  std::string ToString(std::string_view item = {}) const;

 private:
  Value v_;
};

std::string FormatList(std::string_view format, const std::vector<FormatArg>& args);

template <class... A>
std::string Format(std::string_view format, A&&... args) {
  return FormatList(format, std::vector<FormatArg>{FormatArg(std::forward<A>(args))...});
}

// Default text forms shared with the script side: shortest round-trip numbers, True/False.
std::string ToText(double d);
std::string ToText(float f);

// Bytes as lowercase hexadecimal, two digits a byte (digests, keys).
std::string HexLower(const unsigned char* bytes, size_t n);

}  // namespace engine
