#pragma once
// Base of user-data records kept in the local save store (BrixLocalSave). A record type T derives
// from UserDataBase, adds its fields and declares brix::JsonTraits<T> (core/Json.h), which is how
// the store saves it. Records are handed around as std::shared_ptr<T>; null means "none".
#include <memory>
#include <string>
#include <type_traits>

#include "engine/Log.h"
#include "save/BrixLocalSave.h"

namespace brix {

class UserDataBase {
 public:
  UserDataBase() = default;
  virtual ~UserDataBase() = default;

  virtual void OnInstanceCreated() {}

  // A new T, after its OnInstanceCreated has run.
  template <class T>
  static std::shared_ptr<T> CreateInstance() {
    static_assert(std::is_base_of_v<UserDataBase, T>);
    auto t = std::make_shared<T>();
    t->OnInstanceCreated();
    return t;
  }

  // The record saved under `dataKey`, or null (with an information line) when there is none or it
  // cannot be read.
  template <class T>
  static std::shared_ptr<T> LoadLocalData(const std::string& dataKey) {
    static_assert(std::is_base_of_v<UserDataBase, T>);
    auto t = BrixLocalSave::Load<std::shared_ptr<T>>(dataKey);
    if (!t) engine::Log::InfoF("本地数据加载失败: {0}", dataKey);
    return t;
  }

  // The saved record, or a fresh T. The fresh one has not run OnInstanceCreated.
  template <class T>
  static std::shared_ptr<T> LoadOrCreateLocalData(const std::string& dataKey) {
    auto t = LoadLocalData<T>(dataKey);
    return t ? t : std::make_shared<T>();
  }
};

}  // namespace brix
