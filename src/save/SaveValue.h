#pragma once
// How the save store turns a typed value into text and back: through brix::JsonTraits<T>, under a
// type name that is stored beside the value, so that a load of another type is an error rather
// than a misread. std::optional<R> and std::shared_ptr<R> are stored as R; their empty state is
// JSON null and is what a load of a missing key gives.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/Json.h"

namespace brix {

// "game::PlayerData" for a record type, namespaces included.
std::string SaveRecordTypeName(const std::type_info& type);

template <class T>
std::string SaveTypeName() {
  if constexpr (std::is_same_v<T, bool>)
    return "bool";
  else if constexpr (std::is_same_v<T, int32_t>)
    return "int32";
  else if constexpr (std::is_same_v<T, int64_t>)
    return "int64";
  else if constexpr (std::is_same_v<T, float>)
    return "float";
  else if constexpr (std::is_same_v<T, double>)
    return "double";
  else if constexpr (std::is_same_v<T, std::string>)
    return "string";
  else if constexpr (std::is_same_v<T, std::vector<int32_t>>)
    return "int32[]";
  else if constexpr (std::is_same_v<T, std::vector<std::string>>)
    return "string[]";
  else if constexpr (std::is_same_v<T, std::vector<float>>)
    return "float[]";
  else if constexpr (std::is_same_v<T, StringMap>)
    return "map<string,string>";
  else if constexpr (std::is_same_v<T, IntMap>)
    return "map<string,int32>";
  // Records go by their qualified C++ name: renaming a record type orphans what was saved.
  else
    return SaveRecordTypeName(typeid(T));
}

template <class T>
struct SaveValue {
  static std::string TypeName() { return SaveTypeName<T>(); }
  static std::string Write(const T& v) { return JsonTraits<T>::Write(v); }
  static T Read(std::string_view text) { return text == "null" ? T{} : JsonTraits<T>::Read(text); }
  static T Default() { return T{}; }
};

template <class R>
struct SaveValue<std::optional<R>> {
  static std::string TypeName() { return SaveValue<R>::TypeName(); }
  static std::string Write(const std::optional<R>& v) { return v ? SaveValue<R>::Write(*v) : "null"; }
  static std::optional<R> Read(std::string_view text) {
    if (text == "null") return std::nullopt;
    return SaveValue<R>::Read(text);
  }
  static std::optional<R> Default() { return std::nullopt; }
};

template <class R>
struct SaveValue<std::shared_ptr<R>> {
  static std::string TypeName() { return SaveValue<R>::TypeName(); }
  static std::string Write(const std::shared_ptr<R>& v) { return v ? SaveValue<R>::Write(*v) : "null"; }
  static std::shared_ptr<R> Read(std::string_view text) {
    if (text == "null") return nullptr;
    return std::make_shared<R>(SaveValue<R>::Read(text));
  }
  static std::shared_ptr<R> Default() { return nullptr; }
};

}  // namespace brix
