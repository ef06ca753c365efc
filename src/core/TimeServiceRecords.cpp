/*
 * Converts the time services' answers between JSON text and records. Each Read parses the text and
 * copies the known member by name; a missing or null one leaves the field's default, and malformed
 * text or a wrong type raises JsonError.
 */
#include "core/TimeServiceRecords.h"

#include "core/JsonDetail.h"

namespace brix {
namespace {
// The inner braces form one key and value pair, so the list becomes an object such as {"t":"5"}.
json::Value ToValue(const TaobaoTimestampInternalData& v) { return json::Value{{"t", v.t}}; }

TaobaoTimestampInternalData InternalFrom(const json::Value& obj) {
  TaobaoTimestampInternalData v;
  json::Get(obj, "t", v.t);
  return v;
}
}  // namespace

std::string JsonTraits<TaobaoTimestampInternalData>::Write(const TaobaoTimestampInternalData& v) {
  return ToValue(v).dump();
}
TaobaoTimestampInternalData JsonTraits<TaobaoTimestampInternalData>::Read(std::string_view text) {
  return InternalFrom(json::Parse(text));
}

std::string JsonTraits<TaobaoTimestamp>::Write(const TaobaoTimestamp& v) {
  return json::Value{{"data", ToValue(v.data)}}.dump();
}
TaobaoTimestamp JsonTraits<TaobaoTimestamp>::Read(std::string_view text) {
  json::Value obj = json::Parse(text);
  TaobaoTimestamp v;
  json::Value data;
  json::Get(obj, "data", data);
  // Get demands an object, so without this test an answer lacking "data" would throw.
  if (!data.is_null()) v.data = InternalFrom(data);
  return v;
}

std::string JsonTraits<PinduoduoTimestamp>::Write(const PinduoduoTimestamp& v) {
  return json::Value{{"server_time", v.server_time}}.dump();
}
PinduoduoTimestamp JsonTraits<PinduoduoTimestamp>::Read(std::string_view text) {
  PinduoduoTimestamp v;
  json::Get(json::Parse(text), "server_time", v.server_time);
  return v;
}

}  // namespace brix
