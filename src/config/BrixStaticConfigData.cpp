/*
 * Converts the static configuration and its two kinds of language map between JSON text and typed
 * data. Reading parses the text, walks the top-level members and hands each map to a shared
 * template that turns numeric names into language ids. Faults in the structure are thrown as
 * JsonError and abort the read, while a bad language id inside a map only costs that entry and a
 * warning. Writing goes the other way, with ids as decimal names.
 */
#include "config/BrixStaticConfigData.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "config/LanguageMapConverters.h"
#include "engine/Format.h"
#include "engine/Log.h"

namespace brix {
namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed;
// unlike std::isspace, the result does not depend on the locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A 32-bit decimal integer with optional surrounding white space and one leading sign.
std::optional<int32_t> ParseInt32(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // After the one sign only digits may follow, so "+-5", "1.0" and a lone "-" are refused.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  uint64_t magnitude = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  // The negative side reaches one further: "-2147483648" has magnitude 2^31 and passes, while
  // "2147483648" exceeds 2^31 - 1 and is refused.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  // Digits too many even for 64 bits are reported by from_chars through ec, so they are refused as
  // well.
  if (r.ec != std::errc() || magnitude > limit) return std::nullopt;
  // Negated in 64 bits, because the magnitude 2^31 does not fit a positive int32_t.
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char is required: std::tolower is undefined for negative values other
  // than EOF, which bytes above 127 can be where char is signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Ids are taken as running from 0 up to kLanguageIdCount without gaps.
bool IsDefined(int32_t id) { return id >= 0 && id < engine::kLanguageIdCount; }

// A map value's text: a string's content, anything else its text form.
std::string ValueText(const json::Value& v) {
  // True becomes "True" with a capital, null an empty text, and integers, arrays and objects their
  // JSON form, so 5 gives "5" and [1,2] gives "[1,2]".
  switch (v.type()) {
    case json::Value::value_t::string:
      return v.get<std::string>();
    case json::Value::value_t::null:
      return {};
    case json::Value::value_t::boolean:
      return v.get<bool>() ? "True" : "False";
    case json::Value::value_t::number_float:
      return engine::ToText(v.get<double>());
    default:
      return v.dump();
  }
}

// The warnings are the only thing in which reading texts and reading fonts differ, so they are
// passed to the shared reader.
struct MapMessages {
  const char* invalidKey;
  const char* unsupportedId;
};
constexpr MapMessages kTextMessages{"Invalid language key: ", "Unsupported language ID: {0}"};
constexpr MapMessages kFontMessages{"Invalid language key in fonts: ",
                                    "Unsupported language ID in fonts: {0}"};

template <class Map>
Map ReadLanguageMap(const json::Value& value, const MapMessages& msg) {
  // Null is no object either, so a null map is an error here and not an empty map.
  if (!value.is_object())
    throw JsonError(std::string("a language map must be a JSON object, not ") + value.type_name());
  Map out;
  for (const auto& [name, text] : value.items()) {
    // The name "abc" is no number and gets the first warning; "-1" parses but lies outside the
    // defined ids and gets the second. Both are skipped and the rest of the map is still read.
    auto id = ParseInt32(name);
    if (!id) {
      engine::Log::Warning(msg.invalidKey + name);
      continue;
    }
    if (!IsDefined(*id)) {
      engine::Log::WarningF(msg.unsupportedId, *id);
      continue;
    }
    out.Set(static_cast<LanguageId>(*id), ValueText(text));
  }
  return out;
}

template <class Map>
json::Value WriteLanguageMap(const Map& map) {
  json::Value out = json::Value::object();
  // Ids are written as decimal names, the form ReadLanguageMap expects.
  for (const auto& [id, text] : map) out[std::to_string(static_cast<int>(id))] = text;
  return out;
}

template <class T>
T ReadText(std::string_view text, T (*read)(const json::Value&)) {
  try {
    return read(json::Parse(text));
  } catch (const JsonError&) {
    throw;
  } catch (const std::exception& e) {
    throw JsonError(e.what());
  }
}

std::string ReadUrl(const json::Value& v) {
  // Null means no URL. Numbers and booleans are accepted in their text form, while arrays and
  // objects are refused.
  if (v.is_null()) return {};
  if (v.is_structured()) throw JsonError("member 'ResRemoteUrl': expected a string");
  return ValueText(v);
}

// A language id written as a number, or as the language's name.
LanguageId ReadLanguage(const json::Value& v, LanguageId fallback) {
  if (v.is_null()) return fallback;
  if (v.is_number_integer()) {
    // The parser stores non-negative integers as unsigned, so the upper bound is tested on that
    // branch and the lower bound on the signed one. Comparing within each value's own type avoids
    // a wrapped result for huge numbers.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t{std::numeric_limits<int32_t>::max()}
                               : v.get<int64_t>() < std::numeric_limits<int32_t>::min())
      throw JsonError("member 'fallbackLanguage': " + v.dump() + " is out of range");
    // Only the 32-bit range is checked, so an id with no defined language, given as a number or a
    // numeric string, is kept as it stands.
    return static_cast<LanguageId>(v.get<int64_t>());
  }
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    // Numeric strings are tried first, so "3" is read like the number 3. Then come the engine's
    // own name lookup, where a negative result means unknown, and a scan of the names that ignores
    // case.
    if (auto id = ParseInt32(s)) return static_cast<LanguageId>(*id);
    if (int id = engine::LanguageFromName(s); id >= 0) return static_cast<LanguageId>(id);
    for (int id = 0; id < engine::kLanguageIdCount; ++id)
      if (EqualsIgnoreCase(s, engine::LanguageName(id))) return static_cast<LanguageId>(id);
    throw JsonError("member 'fallbackLanguage': '" + s + "' is not a language");
  }
  // Fractions, booleans, arrays and objects end here.
  throw JsonError(std::string("member 'fallbackLanguage': expected a language id, not ") + v.type_name());
}

enum class Member { None, ResRemoteUrl, Languages, LanguageFonts, FallbackLanguage };
constexpr std::pair<const char*, Member> kMembers[] = {{"ResRemoteUrl", Member::ResRemoteUrl},
                                                       {"languages", Member::Languages},
                                                       {"languageFonts", Member::LanguageFonts},
                                                       {"fallbackLanguage", Member::FallbackLanguage}};

// Exact spelling is tried before the comparison that ignores case, so "LANGUAGES" is found in the
// second pass.
Member FindMember(const std::string& name) {
  for (const auto& [n, m] : kMembers)
    if (name == n) return m;
  for (const auto& [n, m] : kMembers)
    if (EqualsIgnoreCase(name, n)) return m;
  return Member::None;
}

BrixStaticConfigData ReadConfig(const json::Value& doc) {
  if (!doc.is_object())
    throw JsonError(std::string("the configuration must be a JSON object, not ") + doc.type_name());
  BrixStaticConfigData c;
  // Document order, so that of two members naming the same property the later one wins.
  for (const auto& [name, value] : doc.items()) {
    switch (FindMember(name)) {
      case Member::ResRemoteUrl:
        c.ResRemoteUrl = ReadUrl(value);
        break;
      case Member::Languages:
        // Cleared first so that a second member such as "Languages" replaces the earlier texts and
        // does not merge with them. A null member therefore leaves the table empty.
        c.Languages.Clear();
        if (value.is_null()) break;
        if (!value.is_object())
          throw JsonError(std::string("member 'languages': expected an object, not ") + value.type_name());
        for (const auto& [key, entry] : value.items())
          c.Languages.Set(key, SystemLanguageDictionaryConverter::ReadJson(entry));
        break;
      case Member::LanguageFonts:
        // Null is refused for the fonts, in contrast to "languages" above, because the map reader
        // demands an object.
        c.LanguageFonts = SystemLanguageFontDictionaryConverter::ReadJson(value);
        break;
      case Member::FallbackLanguage:
        // The value so far is passed as the fallback, so null keeps the default or what an earlier
        // member of that name set.
        c.FallbackLanguage = ReadLanguage(value, c.FallbackLanguage);
        break;
      // Unknown members are ignored, so extra data does not stop the configuration from loading.
      case Member::None:
        break;
    }
  }
  return c;
}

}  // namespace

LanguageEntry SystemLanguageDictionaryConverter::ReadJson(const json::Value& value) {
  return ReadLanguageMap<LanguageEntry>(value, kTextMessages);
}
json::Value SystemLanguageDictionaryConverter::WriteJson(const LanguageEntry& value) {
  return WriteLanguageMap(value);
}

LanguageFonts SystemLanguageFontDictionaryConverter::ReadJson(const json::Value& value) {
  return ReadLanguageMap<LanguageFonts>(value, kFontMessages);
}
json::Value SystemLanguageFontDictionaryConverter::WriteJson(const LanguageFonts& value) {
  return WriteLanguageMap(value);
}

std::string JsonTraits<LanguageEntry>::Write(const LanguageEntry& v) {
  return SystemLanguageDictionaryConverter::WriteJson(v).dump();
}
LanguageEntry JsonTraits<LanguageEntry>::Read(std::string_view text) {
  return ReadText<LanguageEntry>(text, &SystemLanguageDictionaryConverter::ReadJson);
}

std::string JsonTraits<LanguageFonts>::Write(const LanguageFonts& v) {
  return SystemLanguageFontDictionaryConverter::WriteJson(v).dump();
}
LanguageFonts JsonTraits<LanguageFonts>::Read(std::string_view text) {
  return ReadText<LanguageFonts>(text, &SystemLanguageFontDictionaryConverter::ReadJson);
}

// Uses the exact member names of kMembers and writes the fallback language as a number, which
// ReadLanguage takes back without a name lookup.
std::string JsonTraits<BrixStaticConfigData>::Write(const BrixStaticConfigData& c) {
  json::Value out = json::Value::object();
  out["ResRemoteUrl"] = c.ResRemoteUrl;
  json::Value languages = json::Value::object();
  for (const auto& [key, entry] : c.Languages)
    languages[key] = SystemLanguageDictionaryConverter::WriteJson(entry);
  out["languages"] = std::move(languages);
  out["languageFonts"] = SystemLanguageFontDictionaryConverter::WriteJson(c.LanguageFonts);
  out["fallbackLanguage"] = static_cast<int>(c.FallbackLanguage);
  return out.dump();
}
BrixStaticConfigData JsonTraits<BrixStaticConfigData>::Read(std::string_view text) {
  return ReadText<BrixStaticConfigData>(text, &ReadConfig);
}

// An id outside the defined range is shown as its number, which matters because ReadLanguage can
// let one through.
std::string LanguageLabel(LanguageId id) {
  const int n = static_cast<int>(id);
  return IsDefined(n) ? engine::LanguageName(n) : std::to_string(n);
}

}  // namespace brix
