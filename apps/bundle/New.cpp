// brix-bundle new DIR: writes the smallest complete game as a content source folder, ready for
// `brix-player --package DIR`. docs/content-guide.md walks through the same files.
#include <cctype>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Tool.h"

namespace brixtool {

namespace fs = std::filesystem;

// The shell's own texts (update screen, message boxes, buttons), shipped with every game.
extern const char* const kShellTexts;

namespace {

// Shown for --help and appended to the usage errors as well, so it has to stay in step with the
// checks and the file list in New.
const char* kNewHelp = R"(usage: brix-bundle new DIR

Writes the smallest complete game into DIR (which must not exist yet or be empty): content.json,
the app configurations, the start scene with the update screen, the scene "Game" with the Lua
host, LuaScripts/Main.lua, a screen template and the static configuration. Then
  brix-player --package DIR
builds and runs it, and picks up every edit while it runs.
)";

const char* kContent = R"({
  "version": "1.0.0",
  "asset_date": "2026-01-01",
  "askForUpdate": false,
  "bundles": [
    {"name": "ui", "assets": ["UI/**"]},
    {"name": "lua", "assets": ["LuaScripts/**"]},
    {"name": "config", "assets": ["BrixConfigs/*.json"]}
  ]
}
)";

// The "ref" values are paths of object names counted from UpdateCanvas down, even on a nested
// object: the Slider sits on Progress yet names its bar "Progress/Fill", not "Fill". Renaming or
// moving State, Progress or MessageBox therefore means changing the refs of BrixVersionManagerUI
// with it. Fill has both horizontal anchors at 0 and no size of its own, so the bar starts with no
// width; the slider's range is 0 to 100.
const char* kStartScene = R"({
  "objects": [
    {"name": "ZelLog", "components": [{"type": "ZelLog"}]},
    {"name": "BrixVersionManager", "components": [{"type": "BrixVersionManager", "FORCE_IGNORE_UPDATE": true}]},
    {"name": "BrixGameStarter", "components": [{"type": "BrixGameStarter", "HAS_LOGIN": false}]},
    {
      "name": "UpdateCanvas",
      "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [
        {"type": "Canvas"},
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"},
        {"type": "PointerHitTester"},
        {"type": "Image", "color": [0.1, 0.12, 0.16, 1]},
        {"type": "BrixVersionManagerUI",
         "mSlider": {"ref": "Progress", "component": "Slider"},
         "mStateText": {"ref": "State", "component": "TextLabel"},
         "mMessageBox": {"ref": "MessageBox"},
         "msgAutoLanguageKey": {"ref": "MessageBox/Message", "component": "AutoLanguageKey"},
         "btnAutoLanguageKey": {"ref": "MessageBox/Confirm/Label", "component": "AutoLanguageKey"},
         "confirmBtn": {"ref": "MessageBox/Confirm", "component": "Button"}}
      ],
      "children": [
        {"name": "State", "rect": {"anchoredPosition": [0, -520], "sizeDelta": [960, 60]},
         "components": [{"type": "TextLabel", "text": "", "fontSize": 32, "alignment": "MiddleCenter"}]},
        {"name": "Progress", "rect": {"anchoredPosition": [0, -600], "sizeDelta": [900, 30]},
         "components": [{"type": "Image", "color": [0.3, 0.3, 0.3, 1]},
                        {"type": "Slider", "minValue": 0, "maxValue": 100, "fillRect": {"ref": "Progress/Fill", "component": "LayoutRect"}}],
         "children": [{"name": "Fill", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1], "sizeDelta": [0, 0]},
                       "components": [{"type": "Image", "color": [0.2, 0.7, 0.3, 1]}]}]},
        {"name": "MessageBox", "rect": {"sizeDelta": [800, 420]},
         "components": [{"type": "Image", "color": [0.95, 0.95, 0.95, 1]}],
         "children": [
           {"name": "Message", "rect": {"anchoredPosition": [0, 60], "sizeDelta": [720, 220]},
            "components": [{"type": "TextLabel", "text": "", "fontSize": 34, "alignment": "MiddleCenter", "color": [0.1, 0.1, 0.1, 1]},
                           {"type": "AutoLanguageKey"}]},
           {"name": "Confirm", "rect": {"anchoredPosition": [0, -140], "sizeDelta": [320, 96]},
            "components": [{"type": "Image", "color": [0.2, 0.5, 0.9, 1]}, {"type": "Button"}],
            "children": [{"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                          "components": [{"type": "TextLabel", "text": "", "fontSize": 34, "alignment": "MiddleCenter"},
                                         {"type": "AutoLanguageKey"}]}]}
         ]}
      ]
    }
  ]
}
)";

// GameCanvas is only a background here. The title, counter and button come from kScreen, which
// kMain opens at run time, and the LuaEngine object is the host that kMain needs. The canvases of
// all the scenes and templates in this file share the reference size 1080 x 1920, so their
// coordinates agree.
const char* kGameScene = R"({
  "objects": [
    {"name": "LuaEngine", "components": [{"type": "BrixLuaEngine"}]},
    {
      "name": "GameCanvas",
      "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [
        {"type": "Canvas"},
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"},
        {"type": "PointerHitTester"},
        {"type": "Image", "color": [0.12, 0.2, 0.28, 1]}
      ]
    }
  ]
}
)";

// linkNames and linkWidgets are parallel lists: the name at one position belongs to the ref at the
// same position, so an entry has to be added to or removed from both. kMain asks the bridge for
// "Taps" and "Button" by these names. Title and the button's Label take their texts through lanKey
// values that StaticConfigText defines, whereas Taps has no key because the script fills in its
// number. The sorting order 10 lies below the 1000 of kLoading.
const char* kScreen = R"({
  "name": "Main",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "components": [
    {"type": "Canvas", "sortingOrder": 10},
    {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"},
    {"type": "PointerHitTester"},
    {"type": "SceneObjectLuaBridge",
     "linkNames": ["Title", "Taps", "Button"],
     "linkWidgets": [{"ref": "Title"}, {"ref": "Taps"}, {"ref": "Button"}]}
  ],
  "children": [
    {"name": "Title", "rect": {"anchoredPosition": [0, 300], "sizeDelta": [900, 100]},
     "components": [{"type": "TextLabel", "text": "", "fontSize": 64, "alignment": "MiddleCenter"},
                    {"type": "AutoLanguageKey", "lanKey": "game_title"}]},
    {"name": "Taps", "rect": {"anchoredPosition": [0, 100], "sizeDelta": [900, 80]},
     "components": [{"type": "TextLabel", "text": "", "fontSize": 44, "alignment": "MiddleCenter"}]},
    {"name": "Button", "rect": {"anchoredPosition": [0, -150], "sizeDelta": [420, 140]},
     "components": [{"type": "Image", "color": [0.95, 0.55, 0.2, 1]}, {"type": "Button"}],
     "children": [{"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                   "components": [{"type": "TextLabel", "text": "", "fontSize": 48, "alignment": "MiddleCenter"},
                                  {"type": "AutoLanguageKey", "lanKey": "game_button"}]}]}
  ]
}
)";

// The loading overlay the shell shows over screens while it loads (hidden at the start).
const char* kLoading = R"({
  "name": "LoadingCanvas",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "components": [
    {"type": "Canvas", "sortingOrder": 1000},
    {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"},
    {"type": "Image", "color": [0, 0, 0, 0.8]}
  ],
  "children": [
    {"name": "Text", "rect": {"sizeDelta": [600, 80]},
     "components": [{"type": "TextLabel", "text": "Loading...", "fontSize": 40, "alignment": "MiddleCenter"}]}
  ]
}
)";

// The path "UI/Main" stands for the template that New writes as UI/Main.template.json. In show(),
// the outer parentheses around gsub matter: gsub returns the new string and a count of
// replacements, and the parentheses keep just the string. Braces are plain characters in a Lua
// pattern, so "{0}" matches literally and "Taps: {0}" with a count of 3 becomes "Taps: 3". The
// click handler saves the count before it redraws.
const char* kMain = R"(-- The entry chunk: runs once when the scene "Game" starts.
LuaEngineConfig = { lua = { gc_time = 30 } }

local function text(key) return BrixGameConfig.Inst:GetGameCurrentLanguageText(key) end

-- The screen from UI/Main.template.json; its bridge finds the linked children by name.
local root = BrixUIManager.Inst:OpenUI("UI/Main")
local screen = LuaInterface.GetComponent(root, ComponentType.SceneObjectLuaBridge)
local taps = screen:GetComponentFromChildObj(ComponentType.Text, "Taps")
local button = screen:GetComponentFromChildObj(ComponentType.Button, "Button")

-- A saved value: the taps survive a restart of the game.
local count = BrixLocalSave.LoadInt("taps") or 0
local function show() taps.text = (text("game_taps"):gsub("{0}", tostring(count))) end
show()

button:AddClick(function()
  count = count + 1
  BrixLocalSave.Save("taps", count)
  show()
end)

print("the game is running; taps so far: " .. count)

-- Called every frame.
function OnMonoUpdate()
end

-- Called every frame after all other per-frame updates.
function OnMonoLateUpdate()
end
)";

// Builds the same settings for both platforms; New passes the id as the product name too. The id
// goes unescaped into the dotted BundleName, which relies on GameId having reduced it to a small
// set of characters.
std::string AppConfigText(const std::string& id, const std::string& product) {
  // An ordered_json keeps the keys in the order given here instead of sorting them, so the written
  // file reads in this order.
  nlohmann::ordered_json j{{"BundleName", "com.example." + id},
                           {"ChannelName", "Release"},
                           {"ProductName", product},
                           {"CustomKey", "00000"},
                           {"Lang", "en"},
                           {"VERSION", "1.0.0"},
                           {"GameIdentifier", id},
                           {"NativePrivacy", false},
                           {"NameAuthentication", false},
                           {"ResRemoteUrl", "http://127.0.0.1:8080"},
                           {"Region", "US"},
                           {"AllowOfflineStart", false}};
  return j.dump(2) + "\n";
}

// Starts from the shell's texts and adds the game's own, so that one file serves both the update
// screen and the Lua screen.
std::string StaticConfigText() {
  auto j = nlohmann::ordered_json::parse(kShellTexts);
  // No font of its own: labels draw with the player's fonts until the game ships one.
  j["languageFonts"] = nlohmann::ordered_json::object();
  // nlohmann reads a list of pairs that each start with a string as an object, so this becomes
  // {"10": "My Game", "40": ...}. Indexing with a new key inserts it beside the shell's entries; a
  // key the shell already uses would be replaced. The keys have to match the lanKey values in
  // kScreen and the text() call in kMain.
  j["languages"]["game_title"] = {{"10", "My Game"}, {"40", "我的游戏"}};
  j["languages"]["game_taps"] = {{"10", "Taps: {0}"}, {"40", "点击次数：{0}"}};
  j["languages"]["game_button"] = {{"10", "Tap"}, {"40", "点我"}};
  return j.dump(2) + "\n";
}

// The folder's name as a game id: letters, digits, '_' and '-' only.
std::string GameId(const fs::path& dir) {
  std::string id;
  // The path is made absolute and normalised first, so "demo/../pong" gives "pong". Characters
  // outside the allowed set are dropped, not replaced: "My Game!" becomes "MyGame". The cast is
  // needed because isalnum is undefined for negative values, which the bytes of a UTF-8 name can
  // be where char is signed.
  for (char c : fs::absolute(dir).lexically_normal().filename().string())
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') id += c;
  // A name with no usable character would leave the id empty, and with it the GameIdentifier and
  // the end of the BundleName.
  return id.empty() ? "MyGame" : id;
}

}  // namespace

// Checks the target and prepares the id and the static configuration before the first write, so a
// refusal or a parse failure there leaves the disk untouched.
int New(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kNewHelp;
      return 0;
    }
    if (a.starts_with("--")) throw UsageError("unknown option '" + a + "'\n" + kNewHelp);
    positional.push_back(a);
  }
  if (positional.size() != 1) throw UsageError(std::string("expected DIR\n") + kNewHelp);
  const fs::path dir = positional[0];
  // With an error code these calls answer false instead of throwing. A folder whose contents
  // cannot be listed thus counts as not empty and is refused, and an existing plain file is
  // refused because it is no directory.
  std::error_code ec;
  if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec)))
    throw ToolError("'" + dir.string() + "' exists and is not an empty folder; name a new one");
  const std::string id = GameId(dir);
  const std::string statics = StaticConfigText();
  // The static configuration is written twice with the same bytes: under Resources/, and under
  // BrixConfigs/, where the "config" bundle of kContent picks it up. An edit to one copy does not
  // reach the other.
  const std::pair<const char*, std::string> files[] = {
      {"content.json", kContent},
      {"Resources/AndroidAppConfig.json", AppConfigText(id, id)},
      {"Resources/iOSAppConfig.json", AppConfigText(id, id)},
      {"Resources/BrixConfigs/BrixStaticConfig.json", statics},
      {"Resources/scenes/Start.scene.json", kStartScene},
      {"Resources/scenes/Game.scene.json", kGameScene},
      {"Resources/LoadingCanvas.template.json", kLoading},
      {"BrixConfigs/BrixStaticConfig.json", statics},
      {"UI/Main.template.json", kScreen},
      {"LuaScripts/Main.lua", kMain},
  };
  // WriteFileAtomic creates the missing parent folders, DIR included. Each file is replaced whole,
  // but the set is not: after a failure partway the files already written remain, and the
  // emptiness check above refuses the folder until it is cleared.
  for (const auto& [name, bytes] : files) WriteFileAtomic((dir / name).string(), bytes);
  std::cout << "wrote the game '" << id << "' into " << dir.string() << "\nrun it: brix-player --package "
            << dir.string() << "\n";
  return 0;
}

}  // namespace brixtool
