/*
 * Covers two base classes that a game derives from: a receiver for numbered packages, reached
 * through one shared instance, and user data that is loaded from local storage or created when
 * absent. Small subclasses count their creation hooks and record what arrives, and a log recorder
 * lets the tests check the exact messages of the fallback paths. Each test builds its own TestApp
 * before touching either class.
 */
#include <gtest/gtest.h>

#include "core/JsonDetail.h"
#include "core/PackageHandleMap.h"
#include "engine/App.h"
#include "engine/TestApp.h"
#include "save/OptionUserData.h"
#include "save/UserDataBase.h"

using brix::PackageHandleMap;
using brix::UserDataBase;
using engine::LogLevel;

namespace {

struct Profile : UserDataBase {
  std::string nick;
  int32_t stars = 0;
  int createdCalls = 0;  // not saved
  void OnInstanceCreated() override { ++createdCalls; }
};

struct GamePackages : PackageHandleMap {
  int createCalls = 0;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> received;
  void OnCreateInstance() override { ++createCalls; }
  void OnHandlePackage(int32_t id, const std::vector<uint8_t>& data) override {
    received.emplace_back(id, data);
  }
};

// The handler captures this, so lines is declared ahead of id to exist before messages arrive, and
// the destructor unregisters before lines is destroyed.
struct Lines {
  std::vector<std::pair<LogLevel, std::string>> lines;
  int id = engine::Log::AddThreadedHandler(
      [this](const std::string& m, const std::string&, LogLevel l) { lines.emplace_back(l, m); });
  ~Lines() { engine::Log::RemoveHandler(id); }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.second == text;
    return n;
  }
};

}  // namespace

namespace brix {
BRIX_JSON_TRAITS(Profile);
std::string JsonTraits<Profile>::Write(const Profile& p) {
  json::Value v;
  v["nick"] = p.nick;
  v["stars"] = p.stars;
  return v.dump();
}
// Starts from a default Profile, so createdCalls is 0 in whatever is loaded.
Profile JsonTraits<Profile>::Read(std::string_view text) {
  json::Value v = json::Parse(text);
  Profile p;
  json::Get(v, "nick", p.nick);
  json::Get(v, "stars", p.stars);
  return p;
}
}  // namespace brix

TEST(PackageHandleMap, InstWithoutAGameReceiverInstallsTheBaseOnce) {
  engine::TestApp app;
  Lines log;
  PackageHandleMap* first = PackageHandleMap::Inst();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PackageHandleMap::Inst(), first);
  // Comparing the whole list proves that the second Inst() call logged nothing further.
  EXPECT_EQ(log.lines, (decltype(log.lines){{LogLevel::Error, "未具体实现PackageHandleMap!"}}));
  EXPECT_EQ(first->sceneObject()->name(), "PackageHandleMap");
  EXPECT_TRUE(first->sceneObject()->survivesSceneLoad());
  first->HandlePackage(7, {1, 2});  // ignored
}

TEST(PackageHandleMap, GameReceiverGetsEveryPackage) {
  engine::TestApp app;
  Lines log;
  // Has to come before the first Inst() call, which would otherwise install the base receiver and
  // log an error.
  GamePackages* game = PackageHandleMap::CreateInstance<GamePackages>();
  EXPECT_EQ(game->createCalls, 1);
  EXPECT_EQ(PackageHandleMap::Inst(), game);
  PackageHandleMap::Inst()->HandlePackage(1001, {0, 255});
  // A negative id and an empty payload are delivered like any other package, in call order.
  PackageHandleMap::Inst()->HandlePackage(-2, {});
  EXPECT_EQ(game->received, (decltype(game->received){{1001, {0, 255}}, {-2, {}}}));
  EXPECT_TRUE(log.lines.empty());
}

TEST(UserDataBase, CreateLoadAndFallBack) {
  engine::TestApp app;
  brix::BrixLocalSave::Init(true, "user-pw", "_data");
  Lines log;

  auto made = UserDataBase::CreateInstance<Profile>();
  EXPECT_EQ(made->createdCalls, 1);

  auto fresh = UserDataBase::LoadOrCreateLocalData<Profile>("profile");
  ASSERT_NE(fresh, nullptr);
  // The fallback object is made without running OnInstanceCreated, unlike the one from
  // CreateInstance above.
  EXPECT_EQ(fresh->createdCalls, 0);
  EXPECT_EQ(log.Count("WARNING: BrixLocalSave Key 不存在: profile"), 1);
  EXPECT_EQ(log.Count("本地数据加载失败: profile"), 1);
  // Creating the fallback stored nothing, so the key is still absent until the explicit Save
  // below.
  EXPECT_EQ(UserDataBase::LoadLocalData<Profile>("profile"), nullptr);

  fresh->nick = "阿星";
  fresh->stars = 3;
  brix::BrixLocalSave::Save("profile", *fresh);
  auto loaded = UserDataBase::LoadOrCreateLocalData<Profile>("profile");
  EXPECT_EQ(loaded->nick, "阿星");
  EXPECT_EQ(loaded->stars, 3);
  EXPECT_EQ(loaded->createdCalls, 0);
}
