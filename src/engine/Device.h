#pragma once
// Facts about the device the app runs on. The player's command line and the tests set them.
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform {
  Android,
  IPhonePlayer,
  WindowsEditor,
  OSXEditor,
  LinuxPlayer,
  WindowsPlayer,
  OSXPlayer,
  LinuxEditor
};

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2
};

// The language ids 0-43 shared by the static configuration, the preference store and scripts.
enum class LanguageId : int {
  Afrikaans = 0,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,
  Czech,
  Danish,
  Dutch,
  English = 10,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hungarian,
  Icelandic,
  Indonesian = 20,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Polish,
  Portuguese,
  Romanian,
  Russian = 30,
  SerboCroatian,
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
  ChineseSimplified = 40,
  ChineseTraditional,
  Hindi,
  Unknown = 43
};
constexpr int kLanguageIdCount = 44;
// The language's name as the table writes it ("ChineseSimplified"); "" outside 0-43.
const char* LanguageName(int id);
// The id of a language name (exact match), or -1.
int LanguageFromName(const std::string& name);

const char* PlatformName(RuntimePlatform p);
const char* ReachabilityName(NetworkReachability r);

struct Device {
  RuntimePlatform platform = RuntimePlatform::Android;
  LanguageId systemLanguage = LanguageId::English;
  int screenWidth = 1080;
  int screenHeight = 1920;
  float dpi = 320;
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  std::string packagePath;              // the application data path: holds Resources/ and data/
  std::string dataPath;                 // the writable data folder
  int sleepTimeout = -2;                // -1: never sleep, -2: system setting
  std::vector<std::string> openedUrls;  // what the app asked the system to open
  bool quitRequested = false;
  int quitCode = 0;

  // The package data folder, <package>/data (read through web requests on Android).
  std::string StreamingPath() const { return packagePath + "/data"; }
  std::string ResourcesPath() const { return packagePath + "/Resources"; }
};

// The device of the running app.
Device& device();

// Asks the system to open a web address (recorded in device().openedUrls, and logged).
void OpenURL(const std::string& url);

}  // namespace engine
