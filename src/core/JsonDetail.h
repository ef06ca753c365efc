#pragma once
// For .cpp files only: the JSON library behind JsonTraits, and helpers to define a record's
// traits member by member. Never include this from a header that other folders include.
#include <nlohmann/json.hpp>

#include "core/Json.h"

namespace brix::json {

using Value = nlohmann::ordered_json;

inline Value Parse(std::string_view text) {
  try {
    return Value::parse(text);
  } catch (const std::exception& e) {
    throw JsonError(e.what());
  }
}

// Reads member `key` into `out` when present and not null; a member of the wrong type throws.
template <class T>
void Get(const Value& obj, const char* key, T& out) {
  if (!obj.is_object()) throw JsonError("expected a JSON object");
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  try {
    out = it->template get<T>();
  } catch (const std::exception& e) {
    throw JsonError(std::string("member '") + key + "': " + e.what());
  }
}

}  // namespace brix::json
