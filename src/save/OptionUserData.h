#pragma once
// Result codes of user-data loads, and a loaded record or network answer together with its code.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/ComponentRegistry.h"

namespace brix {

enum class EnUserDataResult : int32_t { None = 0, OK = 1, NetworkError = 2, NoData = 3 };

inline constexpr engine::EnumName kEnUserDataResultNames[] = {
    {0, "None"}, {1, "OK"}, {2, "NetworkError"}, {3, "NoData"}};

// T is a UserDataBase; `data` may be null (nothing loaded).
template <class T>
struct OptionUserData {
  EnUserDataResult result;
  std::shared_ptr<T> data;
  OptionUserData(EnUserDataResult result, std::shared_ptr<T> data) : result(result), data(std::move(data)) {}
};

struct OptionUserNetData {
  EnUserDataResult result;
  std::string jsonData;
  OptionUserNetData(EnUserDataResult result, std::string jsonStr)
      : result(result), jsonData(std::move(jsonStr)) {}
};

}  // namespace brix
