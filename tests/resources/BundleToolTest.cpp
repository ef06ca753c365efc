// brix-bundle run as a program, the way the build and content authors run it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/BrixUtils.h"
#include "engine/Files.h"
#include "support/BundleFixture.h"

namespace fs = std::filesystem;

namespace {

struct Run {
  int code;
  std::string output;  // standard output and error
};

// The shell splits args, so paths in it must hold no spaces. Standard error is folded into the
// pipe because the tests look for refusals and warnings in the same text as normal output.
Run Tool(const std::string& args) {
  Run r{0, {}};
  FILE* p = popen((brixtest::BrixBundleTool() + " " + args + " 2>&1").c_str(), "r");
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  // Reading to the end comes first, so the tool cannot block on a full pipe. pclose then waits for
  // it to exit and returns a wait status, from which WEXITSTATUS takes the exit code.
  r.code = WEXITSTATUS(pclose(p));
  return r;
}

// Each process works in its own temporary folder, named by process id, so test processes running
// side by side do not meet. SetUp also removes the folder, in case an earlier run with the same id
// left one. Content goes to "src" and builds to "out"; the publish tests add server roots next to
// them.
class BundleToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("brix-bundle-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Names may contain folders, such as "T/x.txt", that no test creates first: the write has to
  // make them.
  void File(const std::string& name, const std::string& bytes) {
    engine::WriteFileAtomic((dir / "src" / name).string(), bytes);
  }
  // Takes just the JSON array of bundles and supplies the other keys. Cases about those keys write
  // content.json themselves through File.
  void Content(const std::string& bundles) {
    File("content.json",
         R"({"version": "2.0.1", "asset_date": "d", "askForUpdate": true, "bundles": )" + bundles + "}");
  }
  std::string Src() { return (dir / "src").string(); }
  // The smallest complete game, as `brix-bundle new` writes it, for a test to break.
  void NewGame() { ASSERT_EQ(Tool("new " + Src()).code, 0); }
  // Replaces the first occurrence. The assertion matters: if the generated game stopped containing
  // the text, the edit would change nothing and its case would no longer test what it names.
  void Edit(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = engine::ReadFileText((dir / "src" / name).string());
    ASSERT_NE(text.find(from), std::string::npos) << from;
    File(name, text.replace(text.find(from), from.size(), to));
  }
  std::string Out() { return (dir / "out").string(); }
  fs::path dir;
};

// Builds the fixtures a second time and compares each file with the one the project's build made
// earlier, so anything that varies between runs, such as a timestamp or an unstable order, would
// show up here.
TEST_F(BundleToolTest, SameInputGivesTheSameBytes) {
  ASSERT_EQ(Tool("build " + std::string(BRIX_SOURCE_DIR) + "/content/fixtures " + Out()).code, 0);
  const std::string built = brixtest::FixtureDir() + "/data/Bundles/";
  for (const auto& e : fs::directory_iterator(built))
    EXPECT_EQ(engine::ReadFileText(e.path().string()),
              engine::ReadFileText(Out() + "/data/Bundles/" + e.path().filename().string()))
        << e.path();
  auto version = nlohmann::json::parse(engine::ReadFileText(built + "version.json"));
  EXPECT_EQ(version["version"], "1.0.3");
  std::vector<std::string> names;
  for (const auto& b : version["bundles"]) names.push_back(b["bundle_name"]);
  // Bundles appear in the order content.json gives them, followed by the two the tool adds: the
  // index and then the platform's manifest.
  EXPECT_EQ(names, (std::vector<std::string>{"Bundles/common", "Bundles/ui", "Bundles/lua", "Bundles/config",
                                             "Bundles/bundleindex", "Bundles/Android"}));
  auto ls = Tool("ls " + built + "ui");
  EXPECT_EQ(ls.code, 0);
  EXPECT_NE(ls.output.find("bundle ui (depends on: common)"), std::string::npos) << ls.output;
  EXPECT_NE(ls.output.find("ObjectTemplate\tUI/Panel"), std::string::npos) << ls.output;
}

// Each case prepares one content folder with one mistake. The build must end with the expected
// exit code, name the file and the problem, and write no version.json. To add a case, list the
// fragments a content author needs to see, not the whole message.
TEST_F(BundleToolTest, RefusesBadContentNamingTheFile) {
  const std::string image = R"({"name": "P", "components": [{"type": "Image", "sprite": {"asset": "%s"}}]})";
  // Swaps the two characters of "%s" for the asset path, giving a template with one Image that
  // refers to it.
  auto withSprite = [&](const std::string& path) {
    std::string t = image;
    return t.replace(t.find("%s"), 2, path);
  };
  // Exit code 1 means refused content and 2 a bad command line. Options are appended straight
  // after the output path, so they must begin with a space.
  struct Case {
    std::string name;
    std::function<void()> make;
    std::vector<std::string> mentions;
    int code = 1;
    std::string options = "";
  };
  // The make functions run later, in the loop at the end, and capture by reference, so everything
  // they use must live until then.
  std::vector<Case> cases = {
      {"colon",
       [&] { Content(R"([{"name": "a", "assets": ["**"]}])"), File("Texts/a:b.txt", "x"); },
       {"Texts/a:b.txt", "':'"}},
      {"hash collision",
       [&] {
         // These two file names are picked because their asset paths give the same path hash.
         // Renaming either one removes the collision the case depends on.
         Content(R"([{"name": "a", "assets": ["T/*"]}])"), File("T/24651.txt", "x"), File("T/71262.txt", "y");
       },
       {"T/24651.txt", "T/71262.txt", "path hash"}},
      {"invalid template",
       [&] {
         Content(R"([{"name": "a", "assets": ["UI/*"]}])"),
             File("UI/Bad.template.json", R"({"components": [{"type": "Nope"}]})");
       },
       {"UI/Bad.template.json", "'Nope'", "the component kinds are: ", "TextLabel"}},
      {"missing reference",
       [&] {
         Content(R"([{"name": "a", "assets": ["UI/*"]}])"),
             File("UI/P.template.json", withSprite("Images/None"));
       },
       {"UI/P.template.json", "Images/None", "Image.sprite"}},
      {"wrong kind",
       [&] {
         // T/x exists this time, so the refusal is about its type and not about a missing asset.
         Content(R"([{"name": "a", "assets": ["UI/*", "T/*"]}])"),
             File("UI/P.template.json", withSprite("T/x"));
         File("T/x.txt", "text");
       },
       {"UI/P.template.json", "'T/x' is a TextAsset"}},
      {"two bundles",
       [&] {
         Content(R"([{"name": "a", "assets": ["T/*"]}, {"name": "b", "assets": ["**/*.txt"]}])"),
             File("T/x.txt", "x");
       },
       {"T/x.txt", "'a'", "'b'"}},
      {"reserved bundle name",
       [&] { Content(R"([{"name": "bundleindex", "assets": ["T/*"]}])"); },
       {"bundleindex"}},
      {"not a png",
       [&] { Content(R"([{"name": "a", "assets": ["I/*"]}])"), File("I/x.png", "nope"); },
       {"I/x.png", "PNG"}},
      {"Lua syntax",
       [&] {
         // The first line is valid and the second is not, so the expected "Main.lua:2:" also
         // checks the reported line number.
         Content(R"([{"name": "a", "assets": ["L/*"]}])"), File("L/Main.lua", "local a = 1\nlocal = 2\n");
       },
       {"L/Main.lua:2:", "fix the Lua syntax"}},
      {"a pattern matching nothing",
       [&] { Content(R"([{"name": "a", "assets": ["T/*", "Tx/*"]}])"), File("T/x.txt", "x"); },
       {"content.json", "\"Tx/*\"", "'a'", "matches no file"}},
      {"a version that is no number",
       [&] {
         // Content always writes version 2.0.1, so this case needs a content.json of its own.
         File("content.json", R"({"version": "1.0-beta", "bundles": [{"name": "a", "assets": ["T/*"]}]})");
         File("T/x.txt", "x");
       },
       {"\"version\" is \"1.0-beta\"", "numbers separated by dots"}},
      {"a key of the wrong type",
       [&] { File("content.json", R"({"version": "1", "askForUpdate": "yes", "bundles": []})"); },
       {"content.json", "\"askForUpdate\" is string", "true or false"}},
      {"a bundle without assets",
       [&] { File("content.json", R"({"version": "1", "bundles": [{"name": "a"}]})"); },
       {"\"bundles[0].assets\" is missing"}},
      {"no game scene",
       [&] { NewGame(), fs::remove(dir / "src/Resources/scenes/Game.scene.json"); },
       {"Resources/scenes/Game.scene.json' is missing", "BrixLuaEngine", "brix-bundle new"}},
      {"no start scene",
       [&] { NewGame(), fs::remove(dir / "src/Resources/scenes/Start.scene.json"); },
       {"Resources/scenes/Start.scene.json' is missing"}},
      {"no app configuration of a platform built for",
       [&] { NewGame(), fs::remove(dir / "src/Resources/iOSAppConfig.json"); },
       {"Resources/iOSAppConfig.json' is missing"},
       1,
       " --platform Android,iOS"},
      {"app configuration not JSON",
       [&] { NewGame(), File("Resources/AndroidAppConfig.json", "{\"VERSION\": "); },
       {"Resources/AndroidAppConfig.json"}},
      {"app configuration key of the wrong type",
       [&] {
         // Starting from the complete game and changing one value leaves that value as the only
         // thing to complain about. The string "no" takes the place of a boolean.
         NewGame(),
             Edit("Resources/AndroidAppConfig.json", "\"NativePrivacy\": false", "\"NativePrivacy\": \"no\"");
       },
       {"Resources/AndroidAppConfig.json", "NativePrivacy"}},
      {"no static configuration",
       [&] { NewGame(), fs::remove(dir / "src/Resources/BrixConfigs/BrixStaticConfig.json"); },
       {"Resources/BrixConfigs/BrixStaticConfig.json' is missing"}},
      {"static configuration malformed in the bundles",
       [&] { NewGame(), File("BrixConfigs/BrixStaticConfig.json", R"({"languages": [10]})"); },
       {"BrixConfigs/BrixStaticConfig.json", "languages"}},
      {"a bad asset in a built-in scene",
       [&] {
         // Resources are checked as well as bundled templates: the scene's Canvas becomes an Image
         // whose sprite does not exist.
         NewGame(), Edit("Resources/scenes/Game.scene.json", R"({"type": "Canvas"})",
                         R"({"type": "Image", "sprite": {"asset": "Images/None"}})");
       },
       {"Resources/scenes/Game.scene.json", "Images/None", "fix the path"}},
      {"a bad option", [&] { NewGame(); }, {"unknown option '--fast'"}, 2, " --fast"},
      {"bundle names that differ only by case",
       [&] {
         // Two distinct names here, but a single file on a file system that ignores case.
         Content(R"([{"name": "ui", "assets": ["T/*"]}, {"name": "UI", "assets": ["U/*"]}])");
         File("T/x.txt", "x"), File("U/y.txt", "y");
       },
       {"the bundle name 'UI' and the bundle name 'ui' would be one file", "rename one"}},
      {"a bundle name that is the index's in another case",
       [&] { Content(R"([{"name": "BundleIndex", "assets": ["T/*"]}])"), File("T/x.txt", "x"); },
       {"'BundleIndex' and the built file 'bundleindex'"}},
      {"one bundle name in two Unicode normalisations",
       [&] {
         Content(
             "[{\"name\": \"caf\u00e9\", \"assets\": [\"T/*\"]}, {\"name\": \"cafe\u0301\", \"assets\": "
             "[\"U/*\"]}]");
         File("T/x.txt", "x"), File("U/y.txt", "y");
       },
       {"would be one file where case or Unicode normalisation is not told apart"}},
  };
  // One case for each name that cannot serve as a file everywhere or is already taken:
  // version.json in another case, device names with and without an extension, a trailing dot or
  // space, a forbidden character, and the ".Download" ending.
  for (const char* bad : {"Version.json", "NUL.txt", "con", "ui.", "ui ", "a|b", "b.Download"})
    cases.push_back({bad,
                     [&, bad] {
                       // The name is captured by value, since the loop variable is gone by the
                       // time this runs.
                       Content(std::string(R"([{"name": ")") + bad + R"(", "assets": ["T/*"]}])");
                       File("T/x.txt", "x");
                     },
                     {std::string("the bundle name '") + bad + "' cannot be used", "no device name"}});
  const std::vector<Case> more = {
      {"an asset over the player's entry cap",
       [&] {
         Content(R"([{"name": "a", "assets": ["T/*"]}])"), File("T/big.bytes", "x");
         // 600 << 20 is 629145600 bytes, which the message prints as 600.0 MiB. The refusal has to
         // come from the size, whatever the content.
         fs::resize_file(dir / "src/T/big.bytes", (600ull << 20));  // sparse: nothing written
       },
       {"'T/big.bytes' is 600.0 MiB", "over 256 MiB"}},
      {"sound header that lies",
       [&] {
         Content(R"([{"name": "a", "assets": ["S/*"]}])");
         // The length 20 is given because the text contains zero bytes, where a plain literal
         // would end. The last four bytes are the size of the "junk" chunk, low byte first: f8 ff
         // ff ff is 0xFFFFFFF8, or 4294967288, in a file of 20 bytes.
         File("S/x.wav", std::string("RIFF\x0c\0\0\0WAVEjunk\xf8\xff\xff\xff", 20));
       },
       {"S/x.wav", "claims 4294967288 bytes"}},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  for (const auto& c : cases) {
    // An empty folder for each case, so files or output of the previous one cannot satisfy or
    // disturb the next.
    fs::remove_all(dir);
    c.make();
    auto r = Tool("build " + Src() + " " + Out() + c.options);
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.output;
    for (const auto& m : c.mentions)
      EXPECT_NE(r.output.find(m), std::string::npos) << c.name << ": " << r.output;
    // A refused build must not leave a version.json behind, since that is the file publish goes
    // by.
    EXPECT_FALSE(fs::exists(Out() + "/data/Bundles/version.json")) << c.name;
  }
}

TEST_F(BundleToolTest, SoundClipsKeepTheLengthReadAtBuildTime) {
  Content(R"([{"name": "sfx", "assets": ["S/*"]}])");
  const std::string sounds = std::string(BRIX_SOURCE_DIR) + "/content/fixtures/Sounds/";
  File("S/click.wav", engine::ReadFileText(sounds + "click.wav"));
  // The copy is renamed because asset paths drop the extension: click.wav and click.ogg would both
  // become S/click.
  File("S/click2.ogg", engine::ReadFileText(sounds + "click.ogg"));
  ASSERT_EQ(Tool("build " + Src() + " " + Out()).code, 0);
  auto ls = Tool("ls " + Out() + "/data/Bundles/sfx");
  EXPECT_NE(ls.output.find("SoundClip\tS/click\t0.080 s"), std::string::npos) << ls.output;
  EXPECT_NE(ls.output.find("SoundClip\tS/click2\t0.250 s"), std::string::npos) << ls.output;
}

// Deflate is kept only where it saves a real share: a small entry is stored and read out
// without an inflate, while large compressible text still shrinks.
TEST_F(BundleToolTest, SmallEntriesAreStoredAndOnlyWorthwhileOnesDeflated) {
  Content(R"([{"name": "t", "assets": ["T/*"]}])");
  std::string text, binary;  // printable noise deflate shrinks by a sixth; random bytes it cannot
  // A fixed seed gives the same bytes on each run, and unsigned overflow wraps by definition. The
  // text uses the 94 printable characters from 0x21 to 0x7e, while the binary takes the full range
  // of a byte from the same state.
  for (uint32_t x = 12345; text.size() < 20000;) {
    x = x * 1103515245 + 12345;
    text += char(0x21 + (x >> 16) % 94);
    binary += char(x >> 16);
  }
  // To be deflated an entry must save at least 512 bytes and also a sixteenth of its size.
  // T/mostly.bytes shows why both count: it has 21000 bytes, a sixteenth is about 1312, and saving
  // 900 passes the first limit but not the second.
  const struct {
    std::string entry, bytes;
    uint16_t method;
  } cases[] = {
      {"T/tiny.txt", "hello", ZIP_CM_STORE},
      {"T/small.txt", std::string(500, 'a'), ZIP_CM_STORE},  // saves under 512 bytes
      {"T/large.txt", std::string(20000, 'a'), ZIP_CM_DEFLATE},
      {"T/text.txt", text, ZIP_CM_DEFLATE},
      {"T/short.txt", text.substr(0, 600), ZIP_CM_STORE},                 // saves 80 bytes
      {"T/mostly.bytes", binary + std::string(1000, 'a'), ZIP_CM_STORE},  // 900 bytes, under a sixteenth
  };
  for (const auto& c : cases) File(c.entry, c.bytes);
  ASSERT_EQ(Tool("build " + Src() + " " + Out()).code, 0);
  int err = 0;
  // A bundle is a zip archive, so libzip can show how each entry was written.
  zip_t* z = zip_open((Out() + "/data/Bundles/t").c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(z, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat(z, "bundle.json", 0, &st), 0);
  EXPECT_EQ(st.comp_method, ZIP_CM_STORE) << "bundle.json";
  for (const auto& c : cases) {
    ASSERT_EQ(zip_stat(z, c.entry.c_str(), 0, &st), 0) << c.entry;
    EXPECT_EQ(st.comp_method, c.method) << c.entry;
    // This is the uncompressed size, so it equals the input whichever method was chosen.
    EXPECT_EQ(st.size, c.bytes.size()) << c.entry;
  }
  zip_close(z);
}

// The dependency list is not written by hand in content.json. The tool derives it from the asset
// paths in templates, so a template in one bundle that uses a sprite in another makes the first
// depend on the second.
TEST_F(BundleToolTest, DependenciesFollowTemplateReferences) {
  Content(
      R"([{"name": "art", "assets": ["I/*"]}, {"name": "screens", "assets": ["UI/*"]}, {"name": "top", "assets": ["Top/*"]}])");
  // The smallest thing the build takes for a PNG: the 8-byte signature and a 25-byte IHDR chunk
  // for a 1x1 image, 33 bytes together. There is no pixel data and the checksum is zero, so a
  // build that decoded images would need a real file here.
  File("I/x.png",
       std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\0\0\0\0", 33));
  File("UI/P.template.json", R"({"components": [{"type": "Image", "sprite": {"asset": "I/x"}}]})");
  File("Top/T.template.json", R"({"components": [{"type": "Image", "sprite": {"asset": "I/x"}}],
                                  "children": [{"name": "c", "components": [{"type": "TextLabel", "text": "t"}]}]})");
  ASSERT_EQ(Tool("build " + Src() + " " + Out()).code, 0);
  auto ls = Tool("ls " + Out() + "/data/Bundles/screens");
  EXPECT_NE(ls.output.find("bundle screens (depends on: art)"), std::string::npos) << ls.output;
  // The line break directly after the name shows that no dependency list follows: being referred
  // to creates none.
  EXPECT_NE(Tool("ls " + Out() + "/data/Bundles/art").output.find("bundle art\n"), std::string::npos);
}

// The server layout is <root>/<game>/<platform>/version.json, with the bundles beside it under
// Versions/<version>/. The version file is a copy of the built one, and each bundle must match the
// MD5 it lists before anything goes live.
TEST_F(BundleToolTest, PublishWritesTheServerLayoutAndChecksEveryFile) {
  ASSERT_EQ(Tool("build " + std::string(BRIX_SOURCE_DIR) + "/content/fixtures " + Out()).code, 0);
  const std::string root = (dir / "www").string();
  auto r = Tool("publish " + Out() + " " + root + " --game demo");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(engine::ReadFileText(root + "/demo/Android/version.json"),
            engine::ReadFileText(Out() + "/data/Bundles/version.json"));
  for (const char* b : {"common", "ui", "lua", "config", "bundleindex", "Android"})
    EXPECT_EQ(engine::ReadFileText(root + "/demo/Android/Versions/1.0.3/Bundles/" + b),
              engine::ReadFileText(Out() + "/data/Bundles/" + b));

  // The build covered Android alone, so there is no iOS content to publish.
  EXPECT_EQ(Tool("publish " + Out() + " " + root + " --game demo --platform iOS").code, 1);
  // The game name becomes a folder below the root, so a name that climbs out of it is refused.
  EXPECT_EQ(Tool("publish " + Out() + " " + root + " --game ../x").code, 1);
  // Changes a built bundle after version.json recorded its MD5.
  engine::WriteFileAtomic(Out() + "/data/Bundles/lua", "tampered");
  // Publishes to a fresh root, because the first one already holds a version.json and its absence
  // could not be checked there.
  auto bad = Tool("publish " + Out() + " " + (dir / "www2").string() + " --game demo");
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.output.find("MD5"), std::string::npos) << bad.output;
  EXPECT_FALSE(fs::exists(dir / "www2" / "demo" / "Android" / "version.json"));
}

// Publishing over earlier versions: the changed bundle gets a patch from each of the last N
// distinct earlier bytes, listed in its entry (the unchanged bundles get none), and one that
// saves too little is left out; the same inputs give the same files.
TEST_F(BundleToolTest, PublishWithEarlierVersionsListsPatchesOfChangedBundles) {
  // Digits that look random but are the same on each run. They make the bundle large and hard to
  // compress, so a small patch can come only from reusing the earlier bundle's bytes.
  std::string big;
  for (int i = 0; big.size() < 20000; ++i) big += std::to_string(i * 2654435761u % 1000003) + ",";
  // Each version builds into its own folder, so an earlier build can be published again later. The
  // script changes every time and the text in "other" does not, so "game" differs between versions
  // while "other" stays the same.
  auto version = [&](const std::string& v, const std::string& script, const std::string& data) {
    File("content.json", R"({"version": ")" + v + R"(", "bundles": [{"name": "game", "assets": ["G/**"]},
                                                    {"name": "other", "assets": ["O/**"]}]})");
    File("G/s.lua", script);
    File("G/data.bytes", data);
    File("O/o.txt", "unchanged");
    const std::string out = (dir / ("out" + v)).string();
    auto r = Tool("build " + Src() + " " + out);
    EXPECT_EQ(r.code, 0) << r.output;
    return out;
  };
  const std::string root = (dir / "www").string(), game = root + "/demo/Android";
  auto publish = [&](const std::string& out, const std::string& extra = "") {
    auto r = Tool("publish " + out + " " + root + " --game demo" + extra);
    EXPECT_EQ(r.code, 0) << r.output;
    return nlohmann::json::parse(engine::ReadFileText(game + "/version.json"));
  };
  // Gives a null value for an unlisted bundle. A null contains no keys, so look for an entry that
  // must exist with care: a "no patches" check would pass on it too.
  auto entry = [](const nlohmann::json& v, const std::string& name) {
    for (const auto& b : v["bundles"])
      if (b["bundle_name"] == name) return b;
    return nlohmann::json();
  };
  publish(version("1.0.1", "return 1", big));
  publish(version("1.0.2", "return 2", big));
  const std::string v3 = version("1.0.3", "return 3", big);
  // Two earlier versions are on the server by now; the option limits the patches to the newest of
  // them.
  auto v = publish(v3, " --delta-from 1");
  ASSERT_EQ(entry(v, "Bundles/game")["patches"].size(), 1u);
  EXPECT_FALSE(entry(v, "Bundles/other").contains("patches"));
  // Publishing the same version again is allowed and rewrites its version.json, here with a longer
  // patch list.
  v = publish(v3);  // the default: both earlier versions
  const auto game3 = entry(v, "Bundles/game");
  ASSERT_EQ(game3["patches"].size(), 2u);
  // A patch is found by the bytes it starts from: the MD5 of the 1.0.2 bundle is both its base_md5
  // and its folder name. A player compares that with the bundle it has.
  const std::string previous = brix::BrixUtils::GetMD5HashFromFile(game + "/Versions/1.0.2/Bundles/game");
  const auto& p = game3["patches"][0];  // the newest earlier version first
  EXPECT_EQ(p["base_md5"], previous);
  EXPECT_EQ(p["path"], "Patches/" + previous + "/Bundles/game");
  // Patch paths are relative to the version's own folder, like the bundle paths.
  const std::string patch = engine::ReadFileText(game + "/Versions/1.0.3/" + p["path"].get<std::string>());
  EXPECT_EQ(p["size"], patch.size());
  // Only the short script differs between the two bundles, so the patch must stay below roughly
  // 2000 bytes for a bundle of more than 20000.
  EXPECT_LT(patch.size(), big.size() / 10);
  EXPECT_TRUE(game3.contains("sha256"));
  const std::string text = engine::ReadFileText(game + "/version.json");
  publish(v3);
  EXPECT_EQ(engine::ReadFileText(game + "/version.json"), text) << "the same inputs, the same version file";
  // Zero turns patches off. Entry 0 is "Bundles/game", the bundle that would otherwise have them.
  EXPECT_FALSE(publish(v3, " --delta-from 0")["bundles"][0].contains("patches"));

  // Everything new: a patch would be as big as the bundle, so none is listed.
  std::string fresh;
  for (int i = 0; fresh.size() < 20000; ++i) fresh += std::to_string(i * 40503u % 999983 + 7) + ";";
  EXPECT_FALSE(entry(publish(version("1.0.4", "return 4", fresh)), "Bundles/game").contains("patches"));
  // A value that is no number is a command line mistake, so the exit code is 2 and not 1.
  EXPECT_EQ(Tool("publish " + v3 + " " + root + " --game demo --delta-from many").code, 2);
}

// Players compare versions by a number made by writing the parts together without dots: 1.0.10 is
// 1010, 1.1.0 is 110. Publish must hold to that same order, since players would ignore a version
// whose number is not higher, however new it looks to a person.
TEST_F(BundleToolTest, PublishRefusesAVersionPlayersWouldNotTakeForNewerAndBuildWarns) {
  const std::string root = (dir / "www").string();
  const std::string published = root + "/demo/Android/version.json";
  // All builds go to one output folder, so publish takes whichever was built last. The version is
  // also the asset's text, which makes each version's bundle different.
  auto build = [&](const std::string& version) {
    File("content.json",
         R"({"version": ")" + version + R"(", "bundles": [{"name": "a", "assets": ["T/*"]}]})");
    File("T/x.txt", version);
    return Tool("build " + Src() + " " + Out());
  };
  auto publish = [&] { return Tool("publish " + Out() + " " + root + " --game demo"); };
  ASSERT_EQ(build("1.0.10").code, 0);
  ASSERT_EQ(publish().code, 0);

  // 1.1.0 gives 110, below 1010: built with a warning, refused by publish, the server untouched.
  auto built = build("1.1.0");
  EXPECT_EQ(built.code, 0) << built.output;
  EXPECT_NE(built.output.find("warning: the version 1.1.0 (number 110) is not above"), std::string::npos)
      << built.output;
  auto refused = publish();
  EXPECT_EQ(refused.code, 1);
  for (const char* m :
       {"the version 1.1.0 (number 110) is not above the published version 1.0.10 (number 1010)",
        "1.0.10 gives 1010, 1.1.0 gives 110", "such as 1.0.11"})
    EXPECT_NE(refused.output.find(m), std::string::npos) << refused.output;
  // The refusal comes before any writing: the old version file stays and no folder for the new
  // version appears.
  EXPECT_EQ(nlohmann::json::parse(engine::ReadFileText(published))["version"], "1.0.10");
  EXPECT_FALSE(fs::exists(root + "/demo/Android/Versions/1.1.0"));

  // An older one, or one of the same number written otherwise: refused. The same version again is
  // published anew.
  ASSERT_EQ(build("1.0.9").code, 0);
  // 1.0.9 gives 109, below 1010.
  EXPECT_EQ(publish().code, 1);
  ASSERT_EQ(build("1.01.0").code, 0);  // 1010 too
  // The number equals the published one but the text differs, so this is not the same version
  // again and players would see no update.
  EXPECT_EQ(publish().code, 1);
  ASSERT_EQ(build("1.0.10").code, 0);
  EXPECT_EQ(publish().code, 0);
  // A higher number is published; so is a version whose publish stopped before its version.json.
  ASSERT_EQ(build("1.0.11").code, 0);
  EXPECT_EQ(publish().code, 0);
  // Imitates an interrupted publish: the version's folder exists, but version.json still names
  // 1.0.11. A folder alone must not count as published.
  fs::create_directories(root + "/demo/Android/Versions/1.0.12/Bundles");
  ASSERT_EQ(build("1.0.12").code, 0);
  auto resumed = publish();
  EXPECT_EQ(resumed.code, 0) << resumed.output;
  EXPECT_EQ(nlohmann::json::parse(engine::ReadFileText(published))["version"], "1.0.12");
  // Parts players cannot order: publish refuses, build warns.
  auto two = build("2.0");
  EXPECT_EQ(two.code, 0);
  EXPECT_NE(two.output.find("warning: the version '2.0' cannot be ordered"), std::string::npos) << two.output;
  EXPECT_EQ(publish().code, 1);
}

TEST_F(BundleToolTest, TheNewGameBuildsForBothPlatformsAndARebuildDropsRemovedResources) {
  NewGame();
  // A file in Resources that no bundle or scene needs; it is copied to the output all the same,
  // which the first check confirms before the rebuild.
  File("Resources/Old.txt", "stale");
  ASSERT_EQ(Tool("build " + Src() + " " + Out() + " --platform Android,iOS").code, 0);
  EXPECT_TRUE(fs::exists(Out() + "/Resources/Old.txt"));
  fs::remove(dir / "src/Resources/Old.txt");
  auto r = Tool("build " + Src() + " " + Out() + " --platform Android,iOS");
  ASSERT_EQ(r.code, 0) << r.output;
  // The rebuild goes to the same output folder, so the stale copy disappears only if the tool
  // removes what the source no longer has.
  EXPECT_FALSE(fs::exists(Out() + "/Resources/Old.txt"));
  EXPECT_TRUE(fs::exists(Out() + "/Resources/scenes/Game.scene.json"));
  std::vector<std::string> names;
  const auto version = nlohmann::json::parse(engine::ReadFileText(Out() + "/data/Bundles/version.json"));
  for (const auto& b : version["bundles"]) names.push_back(b["bundle_name"]);
  // The bundles and the index are shared, and each platform adds its own manifest at the end.
  EXPECT_EQ(names, (std::vector<std::string>{"Bundles/ui", "Bundles/lua", "Bundles/config",
                                             "Bundles/bundleindex", "Bundles/Android", "Bundles/iOS"}));
}

TEST_F(BundleToolTest, EveryCommandHasHelp) {
  auto version = Tool("--version");
  EXPECT_EQ(version.code, 0);
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(version.output.rfind("brix-bundle ", 0), 0u) << version.output;
  auto bad = Tool("--frobnicate");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.output.find("unknown option '--frobnicate'"), std::string::npos) << bad.output;
  // Help must work without the arguments a command otherwise needs, and counts as success, while
  // an unknown option or command exits with 2.
  for (const char* c : {"--help", "new --help", "build --help", "ls --help", "publish --help"}) {
    auto r = Tool(c);
    EXPECT_EQ(r.code, 0) << c;
    EXPECT_NE(r.output.find("usage"), std::string::npos) << c;
  }
  EXPECT_EQ(Tool("frobnicate").code, 2);
}

}  // namespace
