/*
 * Reads the player's command line into Options and works out the file name of a numbered picture.
 * Parse goes through the arguments once, checking each value as it is met, and stops at the first
 * bad one with a message from Fail. Rules that involve several options, and defaults that depend
 * on others, wait until the loop has ended, so the order of those options on the line does not
 * matter. When no data folder is given, GameId looks into the chosen package for a folder name.
 */
#include "player/Options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/AppConfig.h"
#include "engine/Files.h"
#include "player/Dev.h"

#ifndef BRIX_DEMO_PACKAGE
// Stands in when the build names no demo package; Parse refuses a package path that is still empty
// after all options are read.
#define BRIX_DEMO_PACKAGE ""
#endif
#ifndef BRIX_VERSION
// Printed by --version when the build defines no version of its own.
#define BRIX_VERSION "0.0.0"
#endif

namespace player {
namespace {

// Plain text that nothing derives from the parser: a new option, a changed range or a changed exit
// status has to be edited here as well. The language range 0-43, for one, does not follow
// engine::kLanguageIdCount by itself.
const char* kUsage =
    "usage: brix-player [options]\n"
    "Runs a Brix game package: the start scene, the content update, then the game.\n"
    "\n"
    "  --package DIR     the package (Resources/ and data/), or a content source folder (it holds\n"
    "                    content.json; implies --dev); default: the demo built with Brix\n"
    "  --dev             development mode: build the content source given as --package into a\n"
    "                    cache folder, install it whenever it differs from the installed content,\n"
    "                    and reload the scripts when a source file changes; opens a window when\n"
    "                    there is a display\n"
    "  --data DIR        the writable data folder; default: ~/.local/share/brix/<game id>\n"
    "  --platform P      android (default), iphone, windows-editor, macos-editor or linux\n"
    "  --language ID     the device language: an id 0-43 or a name such as English or\n"
    "                    ChineseSimplified (default English)\n"
    "  --screen WxH      the screen size (default 1080x1920)\n"
    "  --frames N        run N frames, then stop\n"
    "  --seconds S       run S seconds of game time, then stop\n"
    "                    (without --frames or --seconds: until the game quits)\n"
    "  --fps N           frames per second (default 60)\n"
    "  --fast            do not wait for the wall clock between frames\n"
    "  --quiet           no log lines on standard error (the log file still has them)\n"
    "  --log-level L     the least severe log lines shown on standard error: error, warning or\n"
    "                    info (default); the log file keeps every line\n"
    "  --window          draw the game in a window (mouse and touch become pointer input)\n"
    "  --headless        no window, also in development mode\n"
    "  --png FILE        draw the game offscreen into FILE after every frame\n"
    "  --png-at N[,M..]  only after frames N, M, ... (counted from 1), into FILE-N.png, FILE-M.png\n"
    "                    (FILE from --png, default frame.png)\n"
    "  --api-reference   print the script API reference and exit\n"
    "  --components-reference\n"
    "                    print the component kinds templates can use, with their fields, and exit\n"
    "  --format F        the reference's format: markdown (default) or lua (annotations for\n"
    "                    Lua language servers)\n"
    "  --sound           play sound without a window too (a window always tries to)\n"
    "  --strict          end with status 11 when any script error happened or an asset was\n"
    "                    missing (for continuous integration)\n"
    "  --script-time-limit S\n"
    "                    stop a script that holds one frame for more than S seconds with a script\n"
    "                    error and its traceback; 0: no limit (default 5 in development mode,\n"
    "                    none otherwise)\n"
    "  --console-texts T how the console shows the shell's fixed messages: original, english or\n"
    "                    both (the original, then its English); default both, original when the\n"
    "                    device language is Chinese. The log file keeps the original texts\n"
    "  --inspect [PORT]  development mode: serve the live inspector (scene tree, fields, Lua\n"
    "                    console, log, frame times) on 127.0.0.1:PORT (default: a free port);\n"
    "                    prints its address, whose token every request needs\n"
    "  --version         print the version and exit\n"
    "  --help            this text\n"
    "\n"
    "Exit status:\n"
    "   0  the run ended normally (or the game's own code when it quit by itself)\n"
    "   2  a bad command line\n"
    "   3  the package or the data folder cannot be used (also: another player holds the\n"
    "      data folder; in development mode the player waits for it instead)\n"
    "   4  the package has no app configuration for the platform\n"
    "   5  the app configuration is not valid\n"
    "   6  the package has no scene \"Game\"\n"
    "   7  LuaScripts/Main.lua is missing or failed (in development mode the run goes on)\n"
    "   8  the game never started: the run ended on the start scene (an update message box, say)\n"
    "   9  the content source folder does not build\n"
    "  10  --window without a display\n"
    "  11  --strict: a script error happened or an asset was missing (the log says which)\n";

// Accepts a decimal number only if it takes up the whole text: "60" passes, while "60x" and an
// empty text fail. errno is cleared first because strtoll sets it on overflow but does not reset
// it on success. As out is written even on failure, callers have to test the result before using
// it.
bool ParseInt(const char* s, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(s, &end, 10);
  return errno == 0 && end && *end == '\0' && end != s;
}

// The game id of the package's Android configuration, for the default data folder; "brix" when
// there is none or it would not make a plain folder name.
std::string GameId(const std::string& package) {
  std::optional<std::string> id;
  try {
    id = brix::JsonTraits<brix::AppConfig>::Read(
             engine::ReadFileText(package + "/Resources/AndroidAppConfig.json"))
             .GameIdentifier;
  } catch (const std::exception&) {
    return "brix";  // the player reports an unusable package itself
  }
  // Refusing a leading dot keeps out "." and "..", which would lead to another folder.
  if (!id || id->empty() || (*id)[0] == '.') return "brix";
  // A slash is not among the accepted characters, so the id stays a single folder name:
  // com.example.game is kept, my/game becomes "brix". The cast matters because isalnum is
  // undefined for negative char values.
  for (char c : *id)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return "brix";
  return *id;
}

// Returns the exit status along with printing the message, so that Parse can report and leave in
// one statement.
int Fail(const std::string& why) {
  std::fprintf(stderr, "brix-player: %s (see --help)\n", why.c_str());
  return kExitUsage;
}

}  // namespace

// Returns -1 when the player should go on, 0 when --help or --version has done its work, and
// kExitUsage after an error. On an error opt may already hold the options read before it. When an
// option is repeated, the later value replaces the earlier one.
int Parse(int argc, char** argv, Options& opt) {
  // Set before the loop, so that --package overrides it.
  opt.package = BRIX_DEMO_PACKAGE;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option. The
    // argument is taken whatever it looks like, which lets "--frames -1" reach the range check of
    // --frames; nullptr means the line has ended.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    // Acts at once: options after it are not looked at, but a bad one before it has already ended
    // the parse.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("brix-player %s\n", BRIX_VERSION);
      return 0;
    }
    if (a == "--fast") {
      opt.fast = true;
      continue;
    }
    if (a == "--quiet") {
      opt.quiet = true;
      continue;
    }
    if (a == "--window") {
      opt.window = true;
      continue;
    }
    if (a == "--headless") {
      opt.headless = true;
      continue;
    }
    if (a == "--dev") {
      opt.dev = true;
      continue;
    }
    if (a == "--api-reference") {
      opt.apiReference = true;
      continue;
    }
    if (a == "--inspect") {
      // The port is optional: a number right after the option.
      long long port = 0;
      // Whether the next argument belongs to --inspect depends on its being a whole number. In
      // "--inspect --dev" it is not, so i stays put, the port remains 0 and --dev is read on the
      // next pass. "--inspect 70000" is a number, and so an error about the port.
      if (i + 1 < argc && ParseInt(argv[i + 1], port)) {
        if (port < 0 || port > 65535)
          return Fail(std::string("--inspect wants a port 0-65535, not ") + argv[i + 1]);
        ++i;
      }
      opt.inspectPort = static_cast<int>(port);
      continue;
    }
    if (a == "--components-reference") {
      opt.componentsReference = true;
      continue;
    }
    if (a == "--sound") {
      opt.sound = true;
      continue;
    }
    if (a == "--strict") {
      opt.strict = true;
      continue;
    }
    const char* v = nullptr;
    // The options that take a value are listed here and handled in the chain below, and the two
    // have to agree. A name missing here is reported as unknown; one listed here but not handled
    // below would be accepted with no effect. Past this block v is not null.
    if (a == "--package" || a == "--data" || a == "--platform" || a == "--language" || a == "--screen" ||
        a == "--frames" || a == "--seconds" || a == "--fps" || a == "--png" || a == "--png-at" ||
        a == "--log-level" || a == "--format" || a == "--script-time-limit" || a == "--console-texts") {
      v = value();
      if (!v) return Fail(a + " needs a value");
    } else {
      return Fail("unknown option " + a);
    }
    long long n = 0;
    if (a == "--format") {
      if (std::string(v) != "markdown" && std::string(v) != "lua")
        return Fail(std::string("--format wants markdown or lua, not ") + v);
      opt.format = v;
    } else if (a == "--script-time-limit") {
      char* end = nullptr;
      opt.scriptTimeLimit = std::strtod(v, &end);
      // Written as !(x >= 0) because strtod also reads "nan", for which every ordering comparison
      // is false; x < 0 would let it through. The upper limit also shuts out "inf", and end == v
      // catches an empty value.
      if (!end || *end || end == v || !(opt.scriptTimeLimit >= 0) || opt.scriptTimeLimit > 1e6)
        return Fail(std::string("--script-time-limit wants seconds (0 for none), not ") + v);
    } else if (a == "--console-texts") {
      const std::string t = v;
      if (t == "original")
        opt.consoleTexts = ConsoleTexts::Original;
      else if (t == "english")
        opt.consoleTexts = ConsoleTexts::English;
      else if (t == "both")
        opt.consoleTexts = ConsoleTexts::Both;
      else
        return Fail("--console-texts wants original, english or both, not " + t);
    } else if (a == "--package") {
      opt.package = v;
    } else if (a == "--data") {
      opt.data = v;
    } else if (a == "--png") {
      opt.png = v;
    } else if (a == "--png-at") {
      // A second --png-at replaces the first list instead of adding to it.
      opt.pngAt.clear();
      std::string list = v;
      // Running while at <= size gives an empty last piece its turn: "1," yields "1" and then "",
      // which ParseInt rejects. For "1,60" the pieces end at 1 and 4, at becomes 5, and the loop
      // stops.
      for (size_t at = 0; at <= list.size();) {
        // Without a further comma find returns npos, which min brings down to the end of the list.
        size_t end = std::min(list.find(',', at), list.size());
        if (!ParseInt(list.substr(at, end - at).c_str(), n) || n <= 0)
          return Fail(std::string("--png-at wants frame numbers from 1, such as 1,60, not ") + v);
        opt.pngAt.push_back(n);
        at = end + 1;
      }
    } else if (a == "--log-level") {
      const std::string l = v;
      if (l == "error")
        opt.consoleLevel = engine::LogLevel::Error;
      else if (l == "warning")
        opt.consoleLevel = engine::LogLevel::Warning;
      else if (l == "info")
        opt.consoleLevel = engine::LogLevel::Info;
      else
        return Fail("--log-level wants error, warning or info, not " + l);
    } else if (a == "--platform") {
      const std::string p = v;
      if (p == "android")
        opt.platform = engine::RuntimePlatform::Android;
      else if (p == "iphone")
        opt.platform = engine::RuntimePlatform::IPhonePlayer;
      else if (p == "windows-editor")
        opt.platform = engine::RuntimePlatform::WindowsEditor;
      else if (p == "macos-editor")
        opt.platform = engine::RuntimePlatform::OSXEditor;
      else if (p == "linux")
        opt.platform = engine::RuntimePlatform::LinuxPlayer;
      else
        return Fail("unknown platform " + p);
    } else if (a == "--language") {
      // A number in range is taken as the id itself. Anything else, a number out of range
      // included, is looked up as a name, and a negative result from there is the error.
      if (ParseInt(v, n) && n >= 0 && n < engine::kLanguageIdCount) {
        opt.language = static_cast<int>(n);
      } else {
        int id = engine::LanguageFromName(v);
        if (id < 0) return Fail(std::string("unknown language ") + v);
        opt.language = id;
      }
    } else if (a == "--screen") {
      int w = 0, h = 0;
      char x = 0;
      // %c accepts any character, so the separator needs its own test: "1080*1920" fills all three
      // values and is still refused. The size goes into locals first, leaving opt untouched when
      // the value is bad.
      if (std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w <= 0 || h <= 0)
        return Fail(std::string("--screen wants WxH, not ") + v);
      opt.width = w;
      opt.height = h;
    } else if (a == "--frames") {
      // Zero passes here; only negative counts are refused.
      if (!ParseInt(v, n) || n < 0) return Fail(std::string("--frames wants a count, not ") + v);
      opt.frames = n;
    } else if (a == "--seconds") {
      char* end = nullptr;
      opt.seconds = std::strtod(v, &end);
      if (!end || *end || opt.seconds < 0) return Fail(std::string("--seconds wants seconds, not ") + v);
    } else if (a == "--fps") {
      // The range check comes before the cast below, so the conversion from long long to int
      // cannot lose anything.
      if (!ParseInt(v, n) || n <= 0 || n > 1000) return Fail(std::string("--fps wants 1-1000, not ") + v);
      opt.fps = static_cast<int>(n);
    }
  }
  if (opt.package.empty()) return Fail("no package given and no demo package built in");
  // Makes --png-at work without --png; the numbered names are then built from frame.png.
  if (!opt.pngAt.empty() && opt.png.empty()) opt.png = "frame.png";
  // Has to come before the two checks below: a content source folder turns development mode on by
  // itself, so --inspect with such a folder needs no --dev. Once the next check has passed too,
  // opt.dev is set exactly when the package is a source folder.
  if (DevContent::IsSource(opt.package)) opt.dev = true;
  if (opt.dev && !DevContent::IsSource(opt.package))
    return Fail("--dev wants a content source folder (one with content.json) as --package, not " +
                opt.package);
  // Zero is a real request, for a free port, so the test is for 0 and above and not for a nonzero
  // port.
  if (opt.inspectPort >= 0 && !opt.dev)
    return Fail(
        "--inspect runs in development mode only: give a content source folder as --package (or "
        "add --dev)");
  // Worked out last, since the folder name depends on the final package.
  if (opt.data.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset. With no XDG_DATA_HOME, HOME=/home/me and the id
    // com.example.game, the folder is /home/me/.local/share/brix/com.example.game; without HOME as
    // well, /tmp takes the place of /home/me.
    std::string base = xdg && *xdg ? xdg : std::string(home && *home ? home : "/tmp") + "/.local/share";
    opt.data = base + "/brix/" + GameId(opt.package);
  }
  // Not an exit status, so the caller can tell "go on" from the 0 of --help and --version.
  return -1;
}

// Puts the frame number between the stem and the extension and keeps the folder: out/shot.png with
// frame 60 becomes out/shot-60.png. A name without an extension gets .png, so shot becomes
// shot-60.png.
std::string NumberedPng(const std::string& png, int64_t frame) {
  const std::filesystem::path p(png);
  const std::string ext = p.has_extension() ? p.extension().string() : ".png";
  return (p.parent_path() / (p.stem().string() + "-" + std::to_string(frame) + ext)).string();
}

}  // namespace player
