// Every include of src/, apps/ and tests/ points down the library order (BRIX_LAYERS, the same
// table the build links by), so no library can come to use one of its own tier or above; and
// every include inside src/engine points down the engine's own order (BRIX_ENGINE_LAYERS).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Tier of each library folder, lowest 0, from "engine luabind core,filter ...".
std::map<std::string, int> Tiers(const std::string& layers) {
  std::map<std::string, int> out;
  std::istringstream in(layers);
  std::string tier;
  for (int n = 0; in >> tier; ++n) {
    std::istringstream names(tier);
    for (std::string name; std::getline(names, name, ',');) out[name] = n;
  }
  return out;
}

// Why `from` (a library folder) may not include `header`, or nullopt when it may. Headers of
// folders outside the table (system and library headers, a folder's own relative ones) are not
// this test's business.
std::optional<std::string> FaultBetween(const std::map<std::string, int>& tiers, const std::string& from,
                                        const std::string& to) {
  const auto target = tiers.find(to);
  if (target == tiers.end() || to == from) return std::nullopt;
  const int own = tiers.at(from);
  if (target->second < own) return std::nullopt;
  return target->second == own ? "shares its tier with " + to : to + " is above it";
}

std::optional<std::string> Fault(const std::map<std::string, int>& tiers, const std::string& from,
                                 const std::string& header) {
  const auto slash = header.find('/');
  if (slash == std::string::npos) return std::nullopt;
  return FaultBetween(tiers, from, header.substr(0, slash));
}

// The engine folder an engine header belongs to: "engine/ui/Canvas.h" is ui's, "engine/App.h"
// the engine folder's own ("."); nullopt for a header outside the engine.
std::optional<std::string> EngineFolderOfHeader(const std::string& header) {
  if (header.rfind("engine/", 0) != 0) return std::nullopt;
  const std::string rest = header.substr(7);
  const auto slash = rest.find('/');
  return slash == std::string::npos ? "." : rest.substr(0, slash);
}

// Why a file of engine folder `from` may not include `header`, by the engine's own order.
std::optional<std::string> EngineFault(const std::map<std::string, int>& tiers, const std::string& from,
                                       const std::string& header) {
  const auto to = EngineFolderOfHeader(header);
  if (!to) return std::nullopt;
  if (auto why = FaultBetween(tiers, from, *to)) return "engine/" + *why;
  return std::nullopt;
}

struct Upward {
  std::string where;  // "src/core/X.cpp:12"
  std::string header;
  std::string why;
};

// The folder below `root` that a file's includes are judged as: src/<lib>, apps/* as "apps",
// tests/<lib> as <lib>, tests/apps as "apps" and the shared test support as the engine's (it
// links only the engine).
std::string FolderOf(const std::string& top, const std::string& first) {
  if (top == "apps") return "apps";
  if (top == "tests" && first == "support") return "engine";
  return first;
}

std::vector<Upward> Scan(const fs::path& root, const std::map<std::string, int>& tiers,
                         const std::map<std::string, int>& engineTiers, std::vector<std::string>& unplaced) {
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Upward> out;
  for (const char* top : {"src", "apps", "tests"}) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& dir : fs::directory_iterator(root / top)) {
      if (!dir.is_directory()) continue;
      const std::string first = dir.path().filename().string();
      const std::string folder = FolderOf(top, first);
      if (!tiers.count(folder)) {
        // Every library folder has its place in the order; tests may hold folders of their own.
        if (std::string(top) == "src") unplaced.push_back(std::string(top) + "/" + first);
        continue;
      }
      // Inside src/engine, each file also has its engine folder ("." for the engine's own files).
      const bool engine = std::string(top) == "src" && first == "engine";
      if (engine)
        for (const auto& sub : fs::directory_iterator(dir.path()))
          if (sub.is_directory() && !engineTiers.count(sub.path().filename().string()))
            unplaced.push_back("src/engine/" + sub.path().filename().string());
      for (const auto& file : fs::recursive_directory_iterator(dir.path())) {
        const auto ext = file.path().extension();
        if (!file.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) continue;
        const fs::path inEngine = fs::relative(file.path(), dir.path());
        const std::string engineFolder =
            std::distance(inEngine.begin(), inEngine.end()) > 1 ? inEngine.begin()->string() : ".";
        const bool judged = engine && engineTiers.count(engineFolder);
        std::ifstream in(file.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
          std::smatch m;
          if (!std::regex_search(line, m, include)) continue;
          auto why = Fault(tiers, folder, m[1]);
          if (!why && judged) why = EngineFault(engineTiers, engineFolder, m[1]);
          if (why)
            out.push_back({fs::relative(file.path(), root).string() + ":" + std::to_string(n), m[1], *why});
        }
      }
    }
  }
  return out;
}

const std::map<std::string, int>& Order() {
  static const auto tiers = Tiers(BRIX_LAYERS);
  return tiers;
}

const std::map<std::string, int>& EngineOrder() {
  static const auto tiers = Tiers(BRIX_ENGINE_LAYERS);
  return tiers;
}

struct RuleCase {
  const char* from;
  const char* header;
  bool allowed;
};

TEST(IncludeOrder, TheRuleReadsTheTable) {
  const auto tiers = Tiers("engine luabind core,filter save config apps");
  const RuleCase cases[] = {
      {"core", "engine/Log.h", true},
      {"core", "luabind/Bind.h", true},
      {"core", "core/Json.h", true},
      {"save", "core/Json.h", true},
      {"apps", "config/X.h", true},
      {"core", "nlohmann/json.hpp", true},
      {"core", "ScriptTestUtil.h", true},
      {"core", "filter/WordSet.h", false},
      {"core", "save/BrixLocalSave.h", false},
      {"engine", "luabind/Bind.h", false},
      {"config", "apps/player/Options.h", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!Fault(tiers, c.from, c.header), c.allowed) << c.from << " includes " << c.header;
}

TEST(IncludeOrder, TheEngineRuleReadsItsTable) {
  const auto tiers = Tiers(". assets,input bundle ui render");
  const RuleCase cases[] = {
      {".", "engine/Log.h", true},
      {"ui", "engine/App.h", true},
      {"ui", "engine/input/PointerEvent.h", true},
      {"render", "engine/ui/Canvas.h", true},
      {"ui", "engine/ui/Canvas.h", true},
      {"ui", "nlohmann/json.hpp", true},
      {"ui", "core/Json.h", true},
      {".", "engine/ui/Canvas.h", false},
      {"assets", "engine/bundle/Bundle.h", false},
      {"assets", "engine/input/Input.h", false},
      {"ui", "engine/render/Renderer.h", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!EngineFault(tiers, c.from, c.header), c.allowed) << c.from << " includes " << c.header;
}

TEST(IncludeOrder, NoIncludePointsUpTheLibraryOrderOrTheEngines) {
  std::vector<std::string> unplaced;
  const auto upward = Scan(BRIX_SOURCE_DIR, Order(), EngineOrder(), unplaced);
  for (const auto& u : upward) ADD_FAILURE() << u.where << " includes " << u.header << ": " << u.why;
  EXPECT_TRUE(unplaced.empty()) << unplaced.front() << " has no place in BRIX_LAYERS or BRIX_ENGINE_LAYERS";
}

TEST(IncludeOrder, AnUpwardIncludeInATreeIsFound) {
  const fs::path root = fs::temp_directory_path() / ("brix-layering-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "src/core");
  fs::create_directories(root / "src/stray");
  fs::create_directories(root / "tests/support");
  std::ofstream(root / "src/core/A.cpp")
      << "#include \"core/A.h\"\n#include <vector>\n  #  include \"script/B.h\"\n";
  std::ofstream(root / "tests/support/F.h") << "#include \"engine/Log.h\"\n#include \"save/S.h\"\n";
  std::vector<std::string> unplaced;
  auto upward = Scan(root, Order(), EngineOrder(), unplaced);
  fs::remove_all(root);
  ASSERT_EQ(upward.size(), 2u);
  std::sort(upward.begin(), upward.end(), [](const Upward& a, const Upward& b) { return a.where < b.where; });
  EXPECT_EQ(upward[0].where, "src/core/A.cpp:3");
  EXPECT_EQ(upward[0].header, "script/B.h");
  EXPECT_EQ(upward[1].where, "tests/support/F.h:2");
  EXPECT_EQ(unplaced, std::vector<std::string>{"src/stray"});
}

TEST(IncludeOrder, AnUpwardIncludeInTheEngineIsFound) {
  const fs::path root = fs::temp_directory_path() / ("brix-engine-layering-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "src/engine/ui");
  fs::create_directories(root / "src/engine/render/sdl");
  fs::create_directories(root / "src/engine/stray");
  std::ofstream(root / "src/engine/App.cpp")
      << "#include \"engine/App.h\"\n#include \"engine/ui/Canvas.h\"\n";
  std::ofstream(root / "src/engine/ui/Canvas.cpp")
      << "#include \"engine/ui/Canvas.h\"\n#include \"engine/input/Input.h\"\n#include "
         "\"engine/render/Renderer.h\"\n";
  std::ofstream(root / "src/engine/render/sdl/Sdl.cpp")
      << "#include \"engine/ui/Canvas.h\"\n#include \"core/X.h\"\n";
  std::vector<std::string> unplaced;
  auto upward = Scan(root, Order(), EngineOrder(), unplaced);
  fs::remove_all(root);
  std::sort(upward.begin(), upward.end(), [](const Upward& a, const Upward& b) { return a.where < b.where; });
  ASSERT_EQ(upward.size(), 3u);
  EXPECT_EQ(upward[0].where, "src/engine/App.cpp:2");
  EXPECT_EQ(upward[0].why, "engine/ui is above it");
  EXPECT_EQ(upward[1].where, "src/engine/render/sdl/Sdl.cpp:2");  // the library order still holds
  EXPECT_EQ(upward[2].where, "src/engine/ui/Canvas.cpp:3");
  EXPECT_EQ(upward[2].header, "engine/render/Renderer.h");
  EXPECT_EQ(unplaced, std::vector<std::string>{"src/engine/stray"});
}

}  // namespace
