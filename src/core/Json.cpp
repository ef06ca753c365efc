/*
 * Defines the JSON reader and writer for the basic types, lists and maps by stamping one macro per
 * type.
 */
#include "core/Json.h"

#include "core/JsonDetail.h"

namespace brix {

// JsonError passes through unchanged, so its catch must stand before the general one, which turns
// other failures, such as a wrong type in get, into JsonError. Write has no such wrapping.
#define BRIX_JSON_PLAIN(T)                                                       \
  std::string JsonTraits<T>::Write(const T& v) { return json::Value(v).dump(); } \
  T JsonTraits<T>::Read(std::string_view text) {                                 \
    try {                                                                        \
      return json::Parse(text).get<T>();                                         \
    } catch (const JsonError&) {                                                 \
      throw;                                                                     \
    } catch (const std::exception& e) {                                          \
      throw JsonError(e.what());                                                 \
    }                                                                            \
  }

// Map types go in by alias, since the comma in std::map would split the macro argument.
BRIX_JSON_PLAIN(bool)
BRIX_JSON_PLAIN(int32_t)
BRIX_JSON_PLAIN(int64_t)
BRIX_JSON_PLAIN(float)
BRIX_JSON_PLAIN(double)
BRIX_JSON_PLAIN(std::string)
BRIX_JSON_PLAIN(std::vector<int32_t>)
BRIX_JSON_PLAIN(std::vector<std::string>)
BRIX_JSON_PLAIN(std::vector<float>)
BRIX_JSON_PLAIN(StringMap)
BRIX_JSON_PLAIN(IntMap)

}  // namespace brix
