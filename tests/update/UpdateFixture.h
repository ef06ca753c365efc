#pragma once
// Builds package and server content for the update tests: bundles of chosen bytes, version files
// with their real MD5s, the app configuration, and a listener that records what the update
// reports.
#include <openssl/evp.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/BrixGameConfig.h"
#include "config/CurrentLanguage.h"
#include "core/AppConfig.h"
#include "core/BrixEventManager.h"
#include "core/BrixUtils.h"
#include "engine/Files.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
#include "update/BrixVersionInfo.h"
#include "update/BrixVersionManager.h"

namespace brix::testing {

// 32 lower-case hex digits of the MD5 of `bytes`, as the version file writes it.
inline std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < len; ++i) hex += engine::Format("{0:x2}", static_cast<int>(digest[i]));
  return hex;
}

struct Content {
  std::string version;
  std::map<std::string, std::string> files;  // bundle_name -> bytes
  bool askForUpdate = false;

  BrixVersionInfo Info() const {
    BrixVersionInfo v;
    v.version = version;
    v.asset_date = "2024-01-01";
    v.askForUpdate = askForUpdate;
    v.bundles.emplace();
    for (const auto& [name, bytes] : files)
      v.bundles->push_back({name, Md5Hex(bytes), static_cast<int64_t>(bytes.size())});
    return v;
  }
  // Writes the bundles and Bundles/version.json under `root`.
  void WriteTo(const std::string& root, bool withVersionFile = true) const {
    for (const auto& [name, bytes] : files) engine::WriteFileAtomic(root + "/" + name, bytes);
    if (withVersionFile)
      engine::WriteFileAtomic(root + "/Bundles/version.json",
                              JsonTraits<std::optional<BrixVersionInfo>>::Write(Info()));
  }
};

// Records state lines, message boxes and questions, and whether the game was let start.
struct UpdateWatch {
  std::vector<std::string> states;
  std::vector<std::string> boxes;  // message keys
  std::function<void()> boxAction;
  int64_t asked = -1;
  std::function<void()> askAction;
  int ends = 0;
  int callbacks = 0;
  int64_t lastTotal = -1, lastNow = -1;

  void Handle(int32_t id, BrixEventParam* p) {
    switch (id) {
      case EventID::Event_OnVersionState:
        states.push_back(static_cast<OnVersionStateParam*>(p)->state);
        break;
      case EventID::Event_OnVersionMsgBox: {
        auto* m = static_cast<OnVersionMsgBoxParam*>(p);
        boxes.push_back(m->msg + "|" + m->btnText);
        boxAction = m->callback;
        break;
      }
      case EventID::Event_AskForUpdate: {
        auto* a = static_cast<OnAskForUpdateParam*>(p);
        asked = a->totalByte;
        askAction = a->callback;
        break;
      }
      case EventID::Event_OnUpdateEnd:
        ++ends;
        break;
      case EventID::Event_OnUpdateProgress: {
        auto* u = static_cast<OnUpdateProgressParam*>(p);
        lastTotal = u->totalUpdateSize;
        lastNow = u->nowUpdatedSize;
        break;
      }
    }
  }
  void Listen() {
    auto* em = BrixEventManager::Inst();
    for (int id : {EventID::Event_OnVersionState, EventID::Event_OnVersionMsgBox, EventID::Event_AskForUpdate,
                   EventID::Event_OnUpdateEnd, EventID::Event_OnUpdateProgress})
      em->RegisterEvent(id, BrixEventCallback(this, &UpdateWatch::Handle));
  }
};

// An Android player of `game` at app version 1.0.0 whose content server is `url`, with an empty
// static configuration.
inline void ConfigurePlayer(engine::TestApp& app, const std::string& game, const std::string& url) {
  engine::device().platform = engine::RuntimePlatform::Android;
  engine::WriteFileAtomic(app.packagePath() + "/Resources/AndroidAppConfig.json",
                          R"({"ChannelName":"Release","VERSION":"1.0.0","GameIdentifier":")" + game +
                              R"(","ResRemoteUrl":")" + url + R"("})");
  engine::WriteFileAtomic(app.packagePath() + "/Resources/BrixConfigs/BrixStaticConfig.json",
                          R"({"languages":{}})");
  AppConfig::Reset();
}

// Starts the update as the start-up does, with the remote steps on, recording into `watch`;
// `started` counts the times the game was let start.
inline void StartRemoteUpdate(UpdateWatch& watch, int& started) {
  AppConfig::FORCE_UPDATE = false;
  AppConfig::ASSETS_VERSION.clear();
  watch.Listen();
  auto* vm = BrixVersionManager::Inst();
  vm->FORCE_IGNORE_UPDATE = false;
  vm->StartUpdate("Demo", [&started] { ++started; });
}

}  // namespace brix::testing
