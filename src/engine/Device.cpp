/*
 * Converts the engine's language, platform and network enums to text and holds the one Device
 * record of the process. Language ids and names convert both ways through a single table; platform
 * and network names go one way, through switches. device() returns a mutable reference to a shared
 * object, and OpenURL appends to that object's list. Nothing here locks the object, so callers
 * must not touch it from several threads at once.
 */
#include "engine/Device.h"

#include "engine/Log.h"

namespace engine {
namespace {
// A name's position is its language id, so the order must match LanguageId: index 10 is "English"
// and index 40 "ChineseSimplified". A missing entry would leave a null pointer at the end, which
// LanguageFromName would then compare against.
constexpr const char* kLanguageNames[kLanguageIdCount] = {"Afrikaans",
                                                          "Arabic",
                                                          "Basque",
                                                          "Belarusian",
                                                          "Bulgarian",
                                                          "Catalan",
                                                          "Chinese",
                                                          "Czech",
                                                          "Danish",
                                                          "Dutch",
                                                          "English",
                                                          "Estonian",
                                                          "Faroese",
                                                          "Finnish",
                                                          "French",
                                                          "German",
                                                          "Greek",
                                                          "Hebrew",
                                                          "Hungarian",
                                                          "Icelandic",
                                                          "Indonesian",
                                                          "Italian",
                                                          "Japanese",
                                                          "Korean",
                                                          "Latvian",
                                                          "Lithuanian",
                                                          "Norwegian",
                                                          "Polish",
                                                          "Portuguese",
                                                          "Romanian",
                                                          "Russian",
                                                          "SerboCroatian",
                                                          "Slovak",
                                                          "Slovenian",
                                                          "Spanish",
                                                          "Swedish",
                                                          "Thai",
                                                          "Turkish",
                                                          "Ukrainian",
                                                          "Vietnamese",
                                                          "ChineseSimplified",
                                                          "ChineseTraditional",
                                                          "Hindi",
                                                          "Unknown"};
}  // namespace

// The range test comes before the lookup, so 43 gives "Unknown" while -1 and 44 give "". The
// result points to a string literal and stays valid for the whole run.
const char* LanguageName(int id) { return id >= 0 && id < kLanguageIdCount ? kLanguageNames[id] : ""; }

// Scans the table in id order, with case counting: "English" gives 10 and "english" gives -1.
// "Unknown" is itself an entry and gives 43, so -1 means the text is no table name at all.
int LanguageFromName(const std::string& name) {
  for (int i = 0; i < kLanguageIdCount; ++i)
    if (name == kLanguageNames[i]) return i;
  return -1;
}

// The switch has no default, which lets a compiler warn when a new platform has no name here.
const char* PlatformName(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::IPhonePlayer:
      return "IPhonePlayer";
    case RuntimePlatform::WindowsEditor:
      return "WindowsEditor";
    case RuntimePlatform::OSXEditor:
      return "OSXEditor";
    case RuntimePlatform::LinuxPlayer:
      return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer:
      return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer:
      return "OSXPlayer";
    case RuntimePlatform::LinuxEditor:
      return "LinuxEditor";
  }
  return "Unknown";
}

const char* ReachabilityName(NetworkReachability r) {
  switch (r) {
    case NetworkReachability::NotReachable:
      return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork:
      return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork:
      return "ReachableViaLocalAreaNetwork";
  }
  // Reached only by a number cast to the enum that matches none of its values; it counts as having
  // no network.
  return "NotReachable";
}

Device& device() {
  // Built on the first call, which the language makes safe across threads; every later call
  // returns the same object.
  static Device d;
  return d;
}

void OpenURL(const std::string& url) {
  // The address is passed as an argument, not as the format, so braces inside it are logged
  // unchanged. Log handlers run within this call and do not yet see the address in openedUrls.
  Log::InfoF("OpenURL: {0}", url);
  device().openedUrls.push_back(url);
}

}  // namespace engine
