#pragma once
// Small services for the shell and the scripts: China-time stamps, a weekday table, platform
// tests, JSON conversion, preference-store texts, a directory copy, the MD5 of a file, the display
// length of a text, shuffles and comparisons of arrays and dictionaries.
//
// Time values are local wall-clock date-times without a zone (DateTime). Time stamps count from
// 1970-01-01 08:00:00 of that wall clock: the Unix epoch as seen in UTC+8, so on a device whose
// clock runs in China time they are true Unix time, elsewhere they are off by the zone difference.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/Json.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Object.h"

namespace brix {

// A local wall-clock date-time, to the microsecond.
using DateTime = std::chrono::local_time<std::chrono::microseconds>;

// DirectoryCopy's refusal of a missing source folder.
struct DirectoryNotFoundError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class BrixUtils {
 public:
  // index 0 = Sunday ... 6 = Saturday
  static const std::array<std::string, 7> DayOfWeek;

  // ---- time
  // The device's local wall clock now (or the clock set with SetClock).
  static DateTime Now();
  // Replaces the clock that Now() reads; an empty function restores the device's clock.
  static void SetClock(std::function<DateTime()> clock);
  // 1970-01-01 08:00:00 local wall-clock time.
  static DateTime Epoch();

  static int64_t NowTimestamp() { return GetNowTimestamp(); }
  static int64_t GetNowTimestamp();
  // Milliseconds since the epoch, the fraction cut off toward zero.
  static int64_t GetNowTimestamp13();
  // Throws std::out_of_range outside the years 1 to 9999.
  static DateTime UnixTimestamp2DateTime(int64_t timestamp);
  // Whole seconds from the epoch, cut toward zero.
  static int64_t DateTime2UnixTimestamp(DateTime time);
  // Throws std::out_of_range outside 0-6.
  static const std::string& GetDayOfWeek(int dayOfWeek);
  static bool IsWeekend(DateTime dt);
  // Calendar days from the date of `dt` to today: positive for past dates, 0 today.
  static int DayDiffOfNow(DateTime dt);
  // Midnight of the date of `from`, plus `addDays` days.
  static DateTime GetFutureDate(DateTime from, int addDays);

  // ---- platform
  static bool IsiOS();
  static bool IsAndroid();
  // Inside the editor on Windows or macOS (not on Linux).
  static bool IsEditor();
  static bool IsRuntimeEditor();
  // The system language is Chinese, Simplified Chinese or Traditional Chinese.
  static bool IsChineseRegion();
  // The app's native "getSha1" (Android only). Where no native side is registered, as on the
  // desktop build, the answer is the empty text; what the native side throws reaches the caller.
  static std::string GetAndroidSha1();
  static constexpr const char* kNativeClass = "com.tandel.tandelgames.BrixNative";
  static void RequestRateApp() {}
  // Replaces the current scene at the end of the frame.
  static void LoadScene(const std::string& sceneName);

  // ---- data and text
  template <JsonRecord T>
  static std::string ToJson(const T& obj) {
    return JsonTraits<T>::Write(obj);
  }
  // The text parsed as T; nullopt (after an error line with the text and the type) when it cannot
  // be. nullopt stands where a caller might otherwise get a null or zero it cannot tell apart.
  template <JsonRecord T>
  static std::optional<T> FromJson(std::string_view jsonStr) {
    try {
      return JsonTraits<T>::Read(jsonStr);
    } catch (const std::exception& e) {
      engine::Log::ErrorF("Json 反序列化失败: {0} Type: {1}", std::string(jsonStr),
                          engine::DemangledName(typeid(T)));
      return std::nullopt;
    }
  }

  static void SaveStrDataToLocal(const std::string& key, const std::string& data);
  // "" for a missing key.
  static std::string LoadStrDataFromLocal(const std::string& key);
  // UTF-16 units, those in U+4E00-U+9FBB counting 2.
  static int GetContentLength(std::string_view targetStr);
  // Two decimals cut toward zero, computed in single precision.
  static float Keep2Decimal(float value);
  template <class T>
  static void DebugList(const std::vector<T>& dataList) {
    std::string line;
    for (const auto& e : dataList) line += engine::FormatArg(e).ToString() + ", ";
    engine::Log::Info(line);
  }

  // ---- files
  // 32 lower-case hex digits; failures throw "GetMD5HashFromFile() fail,error:" + the cause.
  static std::string GetMD5HashFromFile(const std::string& fileName);
  // Copies the files of a folder (not ".meta", not ".DS_Store"), optionally with its subfolders,
  // giving each copy the ending `newExt` when that is not empty. Never overwrites: an existing
  // target file ends the whole copy with std::filesystem::filesystem_error.
  static void DirectoryCopy(const std::string& sourceDirName, const std::string& destDirName,
                            bool copySubDirs, const std::string& newExt = {});

  // ---- collections
  // Fisher-Yates in place; two or fewer elements stay as they are.
  template <class T>
  static void ShuffleArray(std::span<T> dataArray) {
    if (dataArray.size() <= 2) return;
    std::lock_guard lock(RandMutex());
    for (size_t i = dataArray.size(); i-- > 0;) {
      size_t r = std::uniform_int_distribution<size_t>(0, i)(Rand());
      std::swap(dataArray[i], dataArray[r]);
    }
  }
  template <class T>
  static void ShuffleList(std::vector<T>& dataList) {
    ShuffleArray(std::span<T>(dataList));
  }
  template <class T>
  static std::vector<T> CloneArray(const std::vector<T>& raw) {
    return raw;
  }
  template <class T>
  static bool IsArraySame(std::span<const T> a, std::span<const T> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }
  template <class T>
  static bool IsArraySame(const std::vector<T>& a, const std::vector<T>& b) {
    return IsArraySame(std::span<const T>(a), std::span<const T>(b));
  }
  // Same number of entries and the same keys; values are not compared.
  template <class Map1, class Map2>
  static bool IsDictSameKey(const Map1& dict1, const Map2& dict2) {
    if (dict1.size() != dict2.size()) return false;
    for (const auto& kv : dict1)
      if (!dict2.contains(kv.first)) return false;
    for (const auto& kv : dict2)
      if (!dict1.contains(kv.first)) return false;
    return true;
  }

 private:
  static std::mt19937_64& Rand();
  static std::mutex& RandMutex();
};

}  // namespace brix
