#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brix {

struct Base64Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Base64Encode(std::string_view bytes);
std::string Base64Encode(const std::vector<uint8_t>& bytes);
// Strict: the length must be a multiple of 4, only the alphabet, padding only at the end.
// Throws Base64Error otherwise.
std::vector<uint8_t> Base64Decode(std::string_view text);

}  // namespace brix
