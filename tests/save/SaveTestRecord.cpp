/*
 * Turns the shared test record into JSON text and back for typed saves; both directions must use
 * the same three member names, or values are lost.
 */
#include "SaveTestSupport.h"
#include "core/JsonDetail.h"

namespace brix {

std::string JsonTraits<savetest::PlayerRecord>::Write(const savetest::PlayerRecord& r) {
  json::Value v;
  v["name"] = r.name;
  v["level"] = r.level;
  v["items"] = r.items;
  return v.dump();
}

savetest::PlayerRecord JsonTraits<savetest::PlayerRecord>::Read(std::string_view text) {
  json::Value v = json::Parse(text);
  savetest::PlayerRecord r;
  json::Get(v, "name", r.name);
  json::Get(v, "level", r.level);
  json::Get(v, "items", r.items);
  return r;
}

}  // namespace brix
