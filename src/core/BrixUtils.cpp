/*
 * Clock, platform, text, file and random helpers behind static functions. The time functions learn
 * the present only through Now(), so a clock set with SetClock also moves the time stamps and day
 * differences. Stamps are distances from Epoch(), and the two conversions undo each other for
 * whole seconds. What lasts between calls sits in function-local statics: the replaceable clock,
 * the fetched MD5 algorithm, the random engine and its mutex. File trouble is reported by
 * exceptions, with small owner structs releasing the handles on the way out.
 */
#include "core/BrixUtils.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "engine/App.h"
#include "engine/Device.h"
#include "engine/Format.h"
#include "engine/NativeBridge.h"
#include "engine/Prefs.h"

namespace brix {
namespace fs = std::filesystem;
using namespace std::chrono;

const std::array<std::string, 7> BrixUtils::DayOfWeek = {"日", "一", "二", "三", "四", "五", "六"};

namespace {
std::function<DateTime()>& Clock() {
  // Being local, it is built on first use, so a call made while other statics are being set up
  // still finds it ready. Empty means the device's clock.
  static std::function<DateTime()> clock;
  return clock;
}

DateTime DeviceNow() {
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The zone offset turns UTC into wall-clock time: at 00:00 UTC on a UTC+8 device tm_gmtoff is
  // 28800 and the result reads 08:00. The sum starts from `now`, not `t`, because time_t has lost
  // the fraction of a second.
  return DateTime(duration_cast<microseconds>(now.time_since_epoch()) + seconds(tm.tm_gmtoff));
}

// The ending as the content tools see it: from the last dot on, so ".DS_Store" is all ending.
std::string_view Extension(std::string_view name) {
  size_t dot = name.rfind('.');
  // A closing dot is no ending: "a." gives an empty view, while "a.tar.gz" gives ".gz".
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  return name.substr(dot);
}

std::string WithoutExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Closes the descriptor on each way out of Md5OfFile, the throws included.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct MdCtx {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~MdCtx() { EVP_MD_CTX_free(ctx); }
};

// A failed fetch is kept as well: the static stays null and each later digest reports that MD5 is
// not available.
const EVP_MD* Md5() {
  // Fetched once: an implicit fetch on every digest costs a provider lookup.
  static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

std::string Md5OfFile(const std::string& fileName) {
  Fd f{::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) throw std::runtime_error("cannot open '" + fileName + "': " + std::strerror(errno));
  ::posix_fadvise(f.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const EVP_MD* md = Md5();
  MdCtx c;
  if (!md || !c.ctx || EVP_DigestInit_ex(c.ctx, md, nullptr) != 1)
    throw std::runtime_error("MD5 is not available");
  constexpr size_t kBuffer = 1 << 20;
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kBuffer]);
  for (;;) {
    // A read may deliver less than the buffer holds, so only 0 means the end of the file. A read
    // interrupted by a signal is simply tried again.
    ssize_t n = ::read(f.fd, buf.get(), kBuffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read '" + fileName + "': " + std::strerror(errno));
    }
    if (EVP_DigestUpdate(c.ctx, buf.get(), static_cast<size_t>(n)) != 1)
      throw std::runtime_error("MD5 update failed");
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(c.ctx, digest, &len) != 1) throw std::runtime_error("MD5 final failed");
  // MD5 yields 16 bytes, hence 32 hex digits.
  return engine::HexLower(digest, len);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Time

DateTime BrixUtils::Now() { return Clock() ? Clock()() : DeviceNow(); }
void BrixUtils::SetClock(std::function<DateTime()> clock) { Clock() = std::move(clock); }
// With UTC+8 on the device, Unix time 0 reads 08:00 and its stamp is 0; with UTC it reads 00:00
// and the stamp is -28800.
DateTime BrixUtils::Epoch() { return local_days{year{1970} / January / 1} + hours{8}; }

int64_t BrixUtils::GetNowTimestamp() { return DateTime2UnixTimestamp(Now()); }

int64_t BrixUtils::GetNowTimestamp13() { return duration_cast<milliseconds>(Now() - Epoch()).count(); }

DateTime BrixUtils::UnixTimestamp2DateTime(int64_t timestamp) {
  // Years 1 to 9999 (a day of margin for the local offset); beyond them the microsecond clock
  // overflows and the calendar reads nonsense.
  constexpr int64_t kFirst = -62135596800 + 86400, kLast = 253402300799 - 86400;
  if (timestamp < kFirst || timestamp > kLast)
    throw std::out_of_range("timestamp " + std::to_string(timestamp) + " is outside the years 1 to 9999");
  return Epoch() + seconds{timestamp};
}

int64_t BrixUtils::DateTime2UnixTimestamp(DateTime time) {
  // The cast cuts toward zero, so half a second before the epoch gives 0, not -1.
  return duration_cast<seconds>(time - Epoch()).count();
}

const std::string& BrixUtils::GetDayOfWeek(int dayOfWeek) {
  // Tested while still signed; a negative index cast to size_t would become a huge one.
  if (dayOfWeek < 0 || dayOfWeek >= static_cast<int>(DayOfWeek.size()))
    throw std::out_of_range("day of week " + std::to_string(dayOfWeek) + " is outside 0-6");
  return DayOfWeek[static_cast<size_t>(dayOfWeek)];
}

bool BrixUtils::IsWeekend(DateTime dt) {
  // floor, unlike a cast, rounds down before 1970 too, so such times stay on their own day.
  weekday w{floor<days>(dt)};
  return w == Saturday || w == Sunday;
}

int BrixUtils::DayDiffOfNow(DateTime dt) {
  // Both sides are cut to midnight first: from 23:59 yesterday to 00:01 today is 1 day, though
  // only two minutes passed.
  return static_cast<int>((floor<days>(Now()) - floor<days>(dt)).count());
}

DateTime BrixUtils::GetFutureDate(DateTime from, int addDays) { return floor<days>(from) + days{addDays}; }

// ---------------------------------------------------------------------------------------------
// Platform

bool BrixUtils::IsiOS() { return engine::device().platform == engine::RuntimePlatform::IPhonePlayer; }
bool BrixUtils::IsAndroid() { return engine::device().platform == engine::RuntimePlatform::Android; }

bool BrixUtils::IsEditor() {
  auto p = engine::device().platform;
  return p == engine::RuntimePlatform::WindowsEditor || p == engine::RuntimePlatform::OSXEditor;
}
bool BrixUtils::IsRuntimeEditor() { return IsEditor(); }

bool BrixUtils::IsChineseRegion() {
  using engine::LanguageId;
  auto l = engine::device().systemLanguage;
  return l == LanguageId::Chinese || l == LanguageId::ChineseSimplified ||
         l == LanguageId::ChineseTraditional;
}

std::string BrixUtils::GetAndroidSha1() {
  return engine::NativeBridge::CallStatic(kNativeClass, "getSha1").value_or(std::string());
}

void BrixUtils::LoadScene(const std::string& sceneName) { engine::App::Current().LoadScene(sceneName); }

// ---------------------------------------------------------------------------------------------
// Data and text

void BrixUtils::SaveStrDataToLocal(const std::string& key, const std::string& data) {
  engine::Prefs::SetString(key, data);
}

std::string BrixUtils::LoadStrDataFromLocal(const std::string& key) {
  return engine::Prefs::GetString(key, "");
}

int BrixUtils::GetContentLength(std::string_view s) {
  // Walks the UTF-8 text as UTF-16 would hold it: a code point above U+FFFF is two units (never
  // ideographs of the counted range); a malformed byte is one unit, as its replacement would be.
  int len = 0;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length: 0xE4 >> 4 is 14, so three bytes. 0 marks a byte that cannot
    // start a sequence, such as a lone continuation byte.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text counts as malformed, which keeps the loop below
    // from reading past the end.
    bool ok = n > 0 && i + n <= s.size();
    uint32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; ok && k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 2) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      // Only the bad byte is skipped, so the bytes after it are judged afresh: E4 41 42 counts 3,
      // one for the stray lead and one each for "A" and "B".
      len += 1;
      i += 1;
      continue;
    }
    i += n;
    if (cp >= 0x10000)
      len += 2;
    else
      len += (cp >= 0x4E00 && cp <= 0x9FBB) ? 2 : 1;
  }
  return len;
}

float BrixUtils::Keep2Decimal(float value) {
  // Storing the product as a float matters: 0.29f * 100 rounds to 29 and stays 0.29, where a wider
  // type would hold 28.9999992 and cut it to 0.28.
  float scaled = value * 100.0f;
  return std::trunc(scaled) / 100.0f;
}

// ---------------------------------------------------------------------------------------------
// Files

std::string BrixUtils::GetMD5HashFromFile(const std::string& fileName) {
  try {
    return Md5OfFile(fileName);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("GetMD5HashFromFile() fail,error:") + e.what());
  }
}

void BrixUtils::DirectoryCopy(const std::string& sourceDirName, const std::string& destDirName,
                              bool copySubDirs, const std::string& newExt) {
  fs::path source(sourceDirName);
  if (!fs::is_directory(source))
    throw DirectoryNotFoundError("Source directory does not exist or could not be found: " + sourceDirName);
  // The listing is complete before the target folder is made, so a new target directly inside the
  // source is not part of it.
  std::vector<fs::path> subDirs, files;
  for (const auto& e : fs::directory_iterator(source)) {
    if (e.is_directory())
      subDirs.push_back(e.path());
    else if (e.is_regular_file())
      files.push_back(e.path());
  }
  fs::create_directories(destDirName);
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    const std::string_view ext = Extension(name);
    if (ext == ".meta" || ext == ".DS_Store") continue;
    // `newExt` brings its own dot: "a.txt" with ".bytes" becomes "a.bytes". If "a.json" lies
    // beside it, both want the same name and the second copy throws.
    const std::string target = newExt.empty() ? name : WithoutExtension(name) + newExt;
    fs::copy_file(file, fs::path(destDirName) / target, fs::copy_options::none);
  }
  if (copySubDirs)
    for (const auto& dir : subDirs)
      DirectoryCopy(dir.string(), (fs::path(destDirName) / dir.filename()).string(), true, newExt);
}

// ---------------------------------------------------------------------------------------------
// Collections

std::mt19937_64& BrixUtils::Rand() {
  // Seeded once per run. The engine has no locking of its own, so hold RandMutex() while drawing,
  // as ShuffleArray does.
  static std::mt19937_64 rand{std::random_device{}()};
  return rand;
}

std::mutex& BrixUtils::RandMutex() {
  static std::mutex m;
  return m;
}

}  // namespace brix
