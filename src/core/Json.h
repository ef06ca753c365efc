#pragma once
// JSON for the shell's records without JSON headers in public headers. A type is readable and
// writable when JsonTraits<T> is specialised: declare the specialisation next to the type and
// define it in the type's .cpp with nlohmann::ordered_json (see JsonDetail.h).
//   Write(value)  -> compact JSON text, members in declaration order
//   Read(text)    -> the value; throws JsonError (with the reason) on malformed text or wrong types
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brix {

using StringMap = std::map<std::string, std::string>;
using IntMap = std::map<std::string, int32_t>;

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class T>
struct JsonTraits;

#define BRIX_JSON_TRAITS(T)                   \
  template <>                                 \
  struct JsonTraits<T> {                      \
    static std::string Write(const T& value); \
    static T Read(std::string_view text);     \
  }

BRIX_JSON_TRAITS(bool);
BRIX_JSON_TRAITS(int32_t);
BRIX_JSON_TRAITS(int64_t);
BRIX_JSON_TRAITS(float);
BRIX_JSON_TRAITS(double);
BRIX_JSON_TRAITS(std::string);
BRIX_JSON_TRAITS(std::vector<int32_t>);
BRIX_JSON_TRAITS(std::vector<std::string>);
BRIX_JSON_TRAITS(std::vector<float>);
BRIX_JSON_TRAITS(StringMap);
BRIX_JSON_TRAITS(IntMap);

template <class T>
concept JsonRecord = requires(const T& v, std::string_view s) {
  { JsonTraits<T>::Write(v) } -> std::convertible_to<std::string>;
  { JsonTraits<T>::Read(s) } -> std::convertible_to<T>;
};

}  // namespace brix
