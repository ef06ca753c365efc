// The application core's types as scripts see them, each as a global of its own name.
#include "core/LuaExports.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/AppConfig.h"
#include "core/BrixChain.h"
#include "core/BrixEventManager.h"
#include "core/BrixUtils.h"
#include "luabind/ExportClass.h"

// A date-time crosses as a table like os.date("*t") makes: year, month, day, hour, min, sec (a
// fraction of a second kept), and from the host also wday (1 = Sunday) and yday. Given to the
// host, hour, min and sec default to 0, and values out of range carry over as os.time does.
template <>
struct luab::Stack<brix::DateTime> {
  // The pushed date and clock fields all come from one split of t into a calendar day and the time
  // since that day's midnight, so they can't disagree. The call leaves exactly one new table on
  // the stack.
  static void Push(lua_State* L, const brix::DateTime& t) {
    using namespace std::chrono;
    // floor rounds towards the past, which keeps t - day between 0 and 24 hours even before 1970.
    // One hour before the epoch gives 1969-12-31 and 23:00; rounding towards zero would give
    // 1970-01-01 with a negative time.
    const local_days day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> hms{t - day};
    // Eight named slots are reserved, one for each field set below, so the table needn't grow
    // while it is filled.
    lua_createtable(L, 0, 8);
    // Expects the new table on top of the stack: the pushed value moves it to -2, and lua_setfield
    // pops the value again, so each call leaves the stack as it found it.
    auto set = [L](const char* k, lua_Integer v) {
      lua_pushinteger(L, v);
      lua_setfield(L, -2, k);
    };
    set("year", static_cast<int>(ymd.year()));
    set("month", static_cast<unsigned>(ymd.month()));
    set("day", static_cast<unsigned>(ymd.day()));
    set("hour", hms.hours().count());
    set("min", hms.minutes().count());
    // A whole second is pushed as a Lua integer, so that it prints as 5 and not 5.0. Only a time
    // with microseconds becomes a float: 5 s and 250000 us give 5.25.
    if (hms.subseconds().count() == 0) {
      set("sec", hms.seconds().count());
    } else {
      lua_pushnumber(L, static_cast<double>(hms.seconds().count()) + hms.subseconds().count() / 1e6);
      lua_setfield(L, -2, "sec");
    }
    set("wday", weekday{day}.c_encoding() + 1);
    set("yday", (day - local_days{ymd.year() / January / 1}).count() + 1);
  }
  // Turns the table back into a time by finding the first day of the month and adding everything
  // else as durations. That is why day, hour, min and sec need no range check: an hour of 25 is
  // simply 01:00 on the next day.
  static brix::DateTime Get(lua_State* L, int i) {
    using namespace std::chrono;
    if (!lua_istable(L, i)) detail::ThrowExpected(L, i, "DateTime table");
    // Reads one field as a number and leaves the stack balanced. A missing optional field gives 0,
    // but one that is present and not a number is an error even when optional: hour = "x" fails,
    // while hour = "7" passes because Lua converts numeric strings.
    auto field = [&](const char* k, bool required) -> double {
      lua_getfield(L, i, k);
      int ok = 0;
      const double v = lua_tonumberx(L, -1, &ok);
      // This has to be read before the pop, while the field's value is still on top of the stack.
      const bool absent = lua_isnil(L, -1);
      lua_pop(L, 1);
      if (!ok && (required || !absent))
        throw detail::ArgError(i, std::string("DateTime field '") + k + "' must be a number");
      return ok ? v : 0;
    };
    // The month is made zero-based so that the year carry below is plain division by 12. The casts
    // drop fractions, so only sec keeps one.
    const auto y = static_cast<long long>(field("year", true)),
               m = static_cast<long long>(field("month", true)) - 1;
    const auto d = static_cast<long long>(field("day", true));
    // Division rounded down, since C++ rounds towards zero and would misplace months before
    // January. Month 14 gives m = 13, carry 1 and February of the next year; month 0 gives m = -1,
    // carry -1 and December of the year before.
    const long long carry = m >= 0 ? m / 12 : -((11 - m) / 12);
    const auto first =
        local_days{year{static_cast<int>(y + carry)} / month{static_cast<unsigned>(m - carry * 12 + 1)} / 1};
    // The day is added as an offset from the first of the month, so day 0 of March 2023 is 28
    // February. Seconds are scaled to microseconds and rounded, as a cast would cut a value such
    // as 0.29 that binary floating point may hold slightly too low.
    return time_point_cast<microseconds>(first + days{d - 1}) +
           duration_cast<microseconds>(hours{static_cast<long long>(field("hour", false))} +
                                       minutes{static_cast<long long>(field("min", false))}) +
           microseconds{std::llround(field("sec", false) * 1e6)};
  }
  // Tests only that the value is a table. Missing or mistyped fields show up later, as errors from
  // Get.
  static bool Is(lua_State* L, int i) { return lua_istable(L, i); }
  static std::string Name(const detail::StateData&) { return "DateTime"; }
};

namespace brix {
namespace {

// What JSON null reads as in Lua (nil would drop the key or end the array): one light userdata,
// BrixUtils.JsonNull, which ToJson writes back as null.
const char kJsonNullTag = 0;
// Carries no data. It exists so that a getter can return a C++ type whose Stack specialisation
// pushes the null marker.
struct JsonNullValue {};

}  // namespace
}  // namespace brix

// The specialisation has to stand outside namespace brix, which is why that namespace is closed
// and opened again around it. It must also come before RegisterUtils, the first code to return a
// JsonNullValue. There is a Push but no Get: the marker goes out to Lua through it, and
// ToJsonValue recognises it by address.
template <>
struct luab::Stack<brix::JsonNullValue> {
  static void Push(lua_State* L, brix::JsonNullValue) {
    // Light userdata compare equal when their addresses do, so each push of this address equals
    // the others under ==. The const_cast is needed only because the Lua API takes a void*; the
    // tag is never written through it.
    lua_pushlightuserdata(L, const_cast<char*>(&brix::kJsonNullTag));
  }
  static std::string Name(const detail::StateData&) { return "lightuserdata"; }
};

namespace brix {
namespace {

using luab::ExportClass;

// Lua values as JSON: tables whose keys are 1..n are arrays, other tables objects (keys as
// text, in sorted order); an empty table is an empty object.
nlohmann::json ToJsonValue(lua_State* L, int idx, int depth) {
  // The depth limit stops a table that contains itself, which would otherwise recurse until the
  // C++ stack ran out. Four slots cover what one level pushes for itself: key, value and the copy
  // of the key. Nested calls reserve their own.
  if (depth > 100 || !lua_checkstack(L, 4))
    throw std::runtime_error("BrixUtils.ToJson: the value nests too deep (a cycle?)");
  // A relative index such as -1 would point at another value as soon as something is pushed, so it
  // is made absolute first.
  idx = lua_absindex(L, idx);
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
    // With no argument at all the type is LUA_TNONE, so ToJson() gives null just as ToJson(nil)
    // does.
    case LUA_TNONE:
      return nullptr;
    case LUA_TLIGHTUSERDATA:
      // Only the marker's own address counts as null; other light userdata are refused.
      if (lua_touserdata(L, idx) == &kJsonNullTag) return nullptr;
      throw std::runtime_error("BrixUtils.ToJson: a userdata has no JSON form");
    case LUA_TBOOLEAN:
      return static_cast<bool>(lua_toboolean(L, idx));
    case LUA_TNUMBER:
      // The integer subtype is kept, so 3 is written as 3 and 3.0 as 3.0, and large integers
      // aren't rounded through a double. NaN and the infinities have no JSON number, and the JSON
      // library writes them as null.
      if (lua_isinteger(L, idx)) return static_cast<int64_t>(lua_tointeger(L, idx));
      return lua_tonumber(L, idx);
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, idx, &n);
      return std::string(s, n);
    }
    case LUA_TTABLE: {
      // The array test compares the raw length with the number of keys. {10, 20} has both at 2 and
      // is an array. {10, 20, x = 5} has length 2 but three keys, so it becomes an object with the
      // keys "1", "2" and "x". An empty table fails len > 0 and becomes an object.
      const lua_Integer len = static_cast<lua_Integer>(lua_rawlen(L, idx));
      lua_Integer count = 0;
      lua_pushnil(L);
      while (lua_next(L, idx)) {
        ++count;
        lua_pop(L, 1);
      }
      if (len > 0 && count == len) {
        nlohmann::json a = nlohmann::json::array();
        for (lua_Integer k = 1; k <= len; ++k) {
          // Raw access reads the table's own elements and runs no __index metamethod, in keeping
          // with lua_rawlen and lua_next.
          lua_rawgeti(L, idx, k);
          a.push_back(ToJsonValue(L, -1, depth + 1));
          lua_pop(L, 1);
        }
        return a;
      }
      // This object type sorts its keys as text, which makes the output independent of Lua's
      // traversal order. Number keys sort as text too, so "10" comes before "2".
      nlohmann::json o = nlohmann::json::object();
      lua_pushnil(L);
      while (lua_next(L, idx)) {
        lua_pushvalue(L, -2);  // a copy: lua_tolstring would change a number key in place
        // Number keys are turned into text, so 1 and "1" name the same member, and whichever is
        // visited later is the one kept.
        std::string key =
            lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER
                ? lua_tostring(L, -1)
                : throw std::runtime_error(std::string("BrixUtils.ToJson: a table key of type ") +
                                           luaL_typename(L, -1) + " has no JSON form");
        // The copy can go only now: the std::string already holds the text, and the pop puts the
        // value back at -1 for the recursive call.
        lua_pop(L, 1);
        o[key] = ToJsonValue(L, -1, depth + 1);
        // Removes the value but leaves the original key on top, because lua_next needs it to find
        // the next entry.
        lua_pop(L, 1);
      }
      return o;
    }
    default:
      throw std::runtime_error(std::string("BrixUtils.ToJson: a ") + luaL_typename(L, idx) +
                               " has no JSON form");
  }
}

// Objects and arrays nest at most this deep in FromJson's text, as in what ToJson writes.
constexpr int kMaxJsonDepth = 100;

// Pushes exactly one Lua value for j, whatever its type; the array and object cases rely on this
// when they store with fixed stack offsets. The recursion has no depth check of its own and
// depends on the one FromJson makes while parsing.
void PushJson(lua_State* L, const nlohmann::json& j) {
  if (!lua_checkstack(L, 3)) throw std::runtime_error("BrixUtils.FromJson: out of Lua stack");
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return lua_pushlightuserdata(L, const_cast<char*>(&kJsonNullTag));
    case nlohmann::json::value_t::boolean:
      return lua_pushboolean(L, j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return lua_pushinteger(L, j.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      // The parser gives non-negative integers as unsigned. Up to 9223372036854775807 they fit a
      // Lua integer; from 9223372036854775808 on they would wrap to negative, so they are pushed
      // as floats and may lose their low digits.
      const uint64_t u = j.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<lua_Integer>::max()))
        return lua_pushinteger(L, static_cast<lua_Integer>(u));
      return lua_pushnumber(L, static_cast<lua_Number>(u));
    }
    case nlohmann::json::value_t::number_float:
      return lua_pushnumber(L, j.get<double>());
    case nlohmann::json::value_t::string: {
      const auto& s = j.get_ref<const std::string&>();
      // Pushed with its length, so a zero byte from an escape in the JSON text doesn't cut the
      // string short.
      lua_pushlstring(L, s.data(), s.size());
      return;
    }
    case nlohmann::json::value_t::array: {
      // The size is only a hint for preallocation, clamped because lua_createtable takes an int.
      lua_createtable(L, static_cast<int>(std::min<size_t>(j.size(), INT32_MAX)), 0);
      lua_Integer k = 1;
      for (const auto& e : j) {
        PushJson(L, e);
        // The element just pushed is on top and the table below it at -2. lua_rawseti pops the
        // element, so the stack doesn't grow with the array's length.
        lua_rawseti(L, -2, k++);
      }
      return;
    }
    case nlohmann::json::value_t::object: {
      lua_createtable(L, 0, static_cast<int>(std::min<size_t>(j.size(), INT32_MAX)));
      for (const auto& [key, value] : j.items()) {
        lua_pushlstring(L, key.data(), key.size());
        PushJson(L, value);
        // The key and value lie above the table, which puts it at -3; both are popped by the
        // store.
        lua_rawset(L, -3);
      }
      return;
    }
    default:
      throw std::runtime_error("BrixUtils.FromJson: binary values have no Lua form");
  }
}

// Parses the whole text into a JSON value first and only then builds Lua values, so bad text fails
// before any table is made. Since empty arrays and objects both become empty tables, "[]" read
// here and written by ToJson comes back as "{}".
int FromJson(lua_State* L) {
  size_t n = 0;
  // Comes before j is constructed, so a Lua error raised here for a bad argument skips no
  // destructor. The text stays valid during the parse because the argument remains on the stack.
  const char* text = luaL_checklstring(L, 1, &n);
  nlohmann::json j;
  try {
    // The callback runs during the parse, so over-deep text is refused before PushJson could
    // recurse into it. Its runtime_error is not a parse_error and passes by the handler below with
    // its own message. Returning true keeps every element.
    j = nlohmann::json::parse(text, text + n, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      if (depth >= kMaxJsonDepth)  // the outermost array or object is at depth 0
        throw std::runtime_error("BrixUtils.FromJson: objects and arrays nest deeper than " +
                                 std::to_string(kMaxJsonDepth) + " levels");
      return true;
    });
  } catch (const nlohmann::json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 9: ..." without the tag.
    std::string what = e.what();
    // Cuts after the first "] ", which ends the library's tag. If there is none, the message is
    // used whole.
    if (auto at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
    throw std::runtime_error("BrixUtils.FromJson: not JSON: " + what + " (byte " + std::to_string(e.byte) +
                             ")");
  }
  PushJson(L, j);
  return 1;
}

int ToJson(lua_State* L) {
  // dump() without arguments writes no spaces or line breaks. It throws when a string isn't valid
  // UTF-8, so binary data in a Lua string is an error here.
  std::string text = ToJsonValue(L, 1, 0).dump();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// The file names are given a getter alone, which builds a std::string on each read, while the
// other members are bound directly to the C++ variables and functions.
void RegisterAppConfig(luab::State& s) {
  using A = AppConfig;
  ExportClass<AppConfig>(s, "AppConfig", "The app configuration compiled into the app.")
      .StaticProperty(
          "Inst", +[] { return AppConfig::SharedInst(); },
          "The live configuration (writes reach the host), or nil when the platform has none.")
      .StaticProperty("ASSETS_VERSION", &AppConfig::ASSETS_VERSION,
                      "The content version the game started with.")
      .StaticProperty("FORCE_UPDATE", &AppConfig::FORCE_UPDATE, "The server asks for a new install.")
      .StaticProperty(
          "iOS_FILE_NAME", +[] { return std::string(A::iOS_FILE_NAME); },
          "\"iOSAppConfig.json\": the file name WriteConfig gives the iOS configuration.")
      .StaticProperty(
          "ANDROID_FILE_NAME", +[] { return std::string(A::ANDROID_FILE_NAME); },
          "\"AndroidAppConfig.json\": the file name WriteConfig gives the Android configuration.")
      .StaticProperty(
          "iOS_File_LOAD_NAME", +[] { return std::string(A::iOS_File_LOAD_NAME); },
          "\"iOSAppConfig\": the built-in resource read on iOS.")
      .StaticProperty(
          "ANDROID_FILE_LOAD_NAME", +[] { return std::string(A::ANDROID_FILE_LOAD_NAME); },
          "\"AndroidAppConfig\": the built-in resource read on Android.")
      .Property("BundleName", &AppConfig::BundleName, "Bundle name, or nil.")
      .Property("ChannelName", &AppConfig::ChannelName, "Channel, or nil.")
      .Property("ProductName", &AppConfig::ProductName, "Product name, or nil.")
      .Property("CustomKey", &AppConfig::CustomKey, "Custom key, or nil.")
      .Property("Lang", &AppConfig::Lang, "Language code, or nil.")
      .Property("VERSION", &AppConfig::VERSION, "App version, or nil.")
      .Property("GameIdentifier", &AppConfig::GameIdentifier, "Game identifier, or nil.")
      .Property("NativePrivacy", &AppConfig::NativePrivacy, "Native privacy dialog.")
      .Property("NameAuthentication", &AppConfig::NameAuthentication, "Real-name authentication.")
      .Property("ResRemoteUrl", &AppConfig::ResRemoteUrl, "Default content server, or nil.")
      .Property("Region", &AppConfig::Region, "Region, or nil.")
      .Property("IsChinese", &AppConfig::IsChinese, "Lang was \"zh\" when the configuration was read.")
      .Method("IsDevelopmentChannel", &AppConfig::IsDevelopmentChannel, "A development channel.")
      .Method("GetMajorVersion", &AppConfig::GetMajorVersion, "The first part of VERSION.")
      .Method("GetMinorVersion", &AppConfig::GetMinorVersion, "The second part of VERSION.")
      .Method("WriteConfig", &AppConfig::WriteConfig,
              "Writes the record to Resources/<name> in the app's data path: WriteConfig(name).")
      .Method("Init", &AppConfig::Init, "Does nothing.");
}

// Runs from its own entry in the registrar table and also from the two registrars below that need
// this class. The check makes every call after the first do nothing, so it doesn't matter which
// comes first.
void RegisterEventParam(luab::State& s) {
  if (luab::detail::FindClass<BrixEventParam>(s.L())) return;
  ExportClass<BrixEventParam>(s, "BrixEventParam", "Base of event parameter records.")
      .Static(
          "new", +[] { return std::make_shared<BrixEventParam>(); }, "An empty parameter record: new().");
}

// The base is registered first, so that it is known by the time .Base names it.
void RegisterIntEventParam(luab::State& s) {
  RegisterEventParam(s);
  ExportClass<BrixIntEventParam>(s, "BrixIntEventParam", "An event parameter holding one int.")
      .Base<BrixEventParam>()
      .Static(
          "new", +[](int v) { return std::make_shared<BrixIntEventParam>(v); },
          "A record holding v: new(value).")
      .Property("value", &BrixIntEventParam::value, "The value.");
}

// Registers the parameter base first because both send methods take one. Each method is a pair of
// overloads, so a script can leave out the parameter and the manager's own one-argument form is
// called.
void RegisterEventManager(luab::State& s) {
  RegisterEventParam(s);
  ExportClass<BrixEventManager>(s, "BrixEventManager", "The per-frame event queue.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixEventManager::Inst(); }, "The event manager.")
      .Method("SendEvent",
              luab::Overload(
                  +[](BrixEventManager& m, int id) { m.SendEvent(id); },
                  +[](BrixEventManager& m, int id, std::shared_ptr<BrixEventParam> p) {
                    // The wrapper's shared reference is moved on to the manager, which saves a
                    // second count on the same record.
                    m.SendEvent(id, std::move(p));
                  }),
              "Queues an event for the next dispatch: SendEvent(id[, param]).")
      .Method("SendEventNow",
              luab::Overload(
                  +[](BrixEventManager& m, int id) { m.SendEventNow(id); },
                  +[](BrixEventManager& m, int id, std::shared_ptr<BrixEventParam> p) {
                    m.SendEventNow(id, std::move(p));
                  }),
              "Delivers an event now: SendEventNow(id[, param]).");
}

void RegisterChainExecutor(luab::State& s) {
  // RegisterChain calls this as well. The one check covers both classes, since the step class is
  // registered only here, together with the executor.
  if (luab::detail::FindClass<BrixChainExecutor>(s.L())) return;
  using Info = BrixChainExecuteInfo;
  ExportClass<Info>(s, "BrixChainExecuteInfo", "One step of a chain.")
      .Static(
          "new",
          +[](std::function<void()> func, std::optional<float> delay) {
            // A step made with nil for the delay gets 0 seconds, and invoked starts as false.
            return std::make_shared<Info>(Info{std::move(func), delay.value_or(0.f), false});
          },
          "A step not taken yet: new(func, delay).")
      .Property("func", &Info::func, "What the step does, or nil.")
      .Property("delay", &Info::delay, "Seconds it waits, from the frame after the previous step.")
      .Property("invoked", &Info::invoked, "Whether the step has been taken.");
  using E = BrixChainExecutor;
  ExportClass<E>(s, "BrixChainExecutor", "A step chain.")
      .Method("Then", &E::Then, "Appends a step and returns the chain: Then(func, delay).")
      .Method("Start", &E::Start, "Runs the chain from its current step; the first step may run at once.")
      .Method("Stop", &E::Stop, "No further step runs.")
      .Method("Update", &E::Update, "One step of the chain (its frame task calls it once a frame).")
      .Property("IsEnd", &E::IsEnd, "Whether the chain has run out of steps or was stopped.")
      .Property("time", &E::time, "Seconds counted towards the current step's delay.")
      .Property("index", &E::index, "The position of the next step, from 0.")
      .Property(
          "infoList", +[](const E& e) { return e.infoList; },
          +[](E& e, std::optional<std::vector<std::shared_ptr<Info>>> steps) {
            // All steps are checked before the list is replaced, so a failed assignment leaves the
            // chain's old steps in place. The message counts from 1 as Lua does: a nil at i = 0 is
            // reported as infoList[1]. Assigning nil for the whole list skips the check and is
            // allowed.
            if (steps)
              for (size_t i = 0; i < steps->size(); ++i)
                if (!(*steps)[i])
                  throw std::invalid_argument("infoList[" + std::to_string(i + 1) + "] is nil");
            e.infoList = std::move(steps);
          },
          "The steps, or nil once the finished chain has released them; a step's fields and the list "
          "itself can be written.");
}

// The executor class goes first because Execute, StartExecutor and OnExecutorEnd hand executors to
// or from scripts.
void RegisterChain(luab::State& s) {
  RegisterChainExecutor(s);
  ExportClass<BrixChain>(s, "BrixChain", "Runs step chains.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixChain::Inst(); }, "The chain host.")
      .Method("Execute", &BrixChain::Execute,
              "A new chain whose first step is (func, delay); not started: Execute(func, delay).")
      .Method("StartExecutor", &BrixChain::StartExecutor,
              "Runs a chain's frame task, leaving IsEnd and time as they are: StartExecutor(executor).")
      .Method(
          "OnExecutorEnd",
          +[](BrixChain& c, std::shared_ptr<BrixChainExecutor> e) { c.OnExecutorEnd(e.get()); },
          "Releases a chain's steps; nothing for nil: OnExecutorEnd(executor).");
}

void RegisterUtils(luab::State& s) {
  ExportClass<BrixUtils>(s, "BrixUtils", "Platform tests, time stamps and helpers.")
      .Static("IsiOS", &BrixUtils::IsiOS, "Runs on iOS.")
      .Static("IsAndroid", &BrixUtils::IsAndroid, "Runs on Android.")
      .Static("IsEditor", &BrixUtils::IsEditor, "Runs in the editor.")
      .Static("IsRuntimeEditor", &BrixUtils::IsRuntimeEditor, "Runs in the editor (as IsEditor).")
      .Static("RequestRateApp", &BrixUtils::RequestRateApp, "Does nothing.")
      .StaticProperty("NowTimestamp", &BrixUtils::NowTimestamp, "Seconds since the shell's epoch, now.")
      .StaticProperty(
          "DayOfWeek",
          +[] { return std::vector<std::string>(BrixUtils::DayOfWeek.begin(), BrixUtils::DayOfWeek.end()); },
          "The weekday names from Sunday, as a Lua array (DayOfWeek[1] is Sunday's).")
      .Static("UnixTimestamp2DateTime", &BrixUtils::UnixTimestamp2DateTime,
              "The date-time a number of seconds after the shell's epoch: UnixTimestamp2DateTime(timestamp).")
      .Static("DateTime2UnixTimestamp", &BrixUtils::DateTime2UnixTimestamp,
              "Whole seconds from the shell's epoch to a date-time: DateTime2UnixTimestamp(time).")
      .Static("GetDayOfWeek", &BrixUtils::GetDayOfWeek,
              "The weekday name of 0 (Sunday) to 6; an error outside: GetDayOfWeek(dayOfWeek).")
      .Static("IsWeekend", &BrixUtils::IsWeekend,
              "Whether the date-time falls on Saturday or Sunday: IsWeekend(time).")
      .Static("DayDiffOfNow", &BrixUtils::DayDiffOfNow,
              "Calendar days from the date-time's date to today: positive for the past: DayDiffOfNow(time).")
      .Static("GetFutureDate", &BrixUtils::GetFutureDate,
              "Midnight of the date of from, plus addDays days: GetFutureDate(from, addDays).")
      .Static(
          "DirectoryCopy",
          +[](const std::string& from, const std::string& to, bool subDirs,
              std::optional<std::string> newExt) {
            // The extension is optional for scripts but not for the C++ function, so nil is passed
            // on as an empty string.
            BrixUtils::DirectoryCopy(from, to, subDirs, newExt.value_or(""));
          },
          "Copies a folder's files, never overwriting: DirectoryCopy(sourceDirName, destDirName, "
          "copySubDirs, "
          "[newExt]).")
      .Static("IsChineseRegion", &BrixUtils::IsChineseRegion, "The configured region is China.")
      .Static("GetNowTimestamp", &BrixUtils::GetNowTimestamp, "Seconds since the shell's epoch.")
      .Static("GetNowTimestamp13", &BrixUtils::GetNowTimestamp13, "Milliseconds since the shell's epoch.")
      .Static("GetAndroidSha1", &BrixUtils::GetAndroidSha1, "The app's signing SHA-1.")
      .Static("LoadScene", &BrixUtils::LoadScene,
              "Replaces the scene at the end of the frame: LoadScene(name).")
      .Static("SaveStrDataToLocal", &BrixUtils::SaveStrDataToLocal,
              "Stores a text preference: SaveStrDataToLocal(key, value).")
      .Static("LoadStrDataFromLocal", &BrixUtils::LoadStrDataFromLocal,
              "A text preference: LoadStrDataFromLocal(key).")
      .Static(
          "GetContentLength",
          +[](std::optional<std::string> t) { return t ? BrixUtils::GetContentLength(*t) : 0; },
          "The display length of a text (CJK ideographs count 2); 0 for nil: GetContentLength(text).")
      .Static("Keep2Decimal", &BrixUtils::Keep2Decimal, "The value with two decimals: Keep2Decimal(value).")
      .Static("GetMD5HashFromFile", &BrixUtils::GetMD5HashFromFile,
              "The MD5 of a file: GetMD5HashFromFile(path).")
      .StaticProperty(
          "JsonNull", +[] { return JsonNullValue{}; },
          "What FromJson gives for JSON null, and ToJson writes as null: compare with ==.");
  // ToJson and FromJson take or return a Lua value of any type, which no fixed C++ signature can
  // express. They are therefore raw functions working on the Lua stack, with their signature text
  // written by hand; keep it in step with the code.
  luab::detail::AddRawFunction(
      s.L(), "BrixUtils.ToJson", &luab::detail::Trampoline<&ToJson>, "(any): string",
      "The value as compact JSON: tables with keys 1..n as arrays, other tables as "
      "objects (sorted keys), an empty table as {}, BrixUtils.JsonNull as null: ToJson(value).");
  luab::detail::AddRawFunction(
      s.L(), "BrixUtils.FromJson", &luab::detail::Trampoline<&FromJson>, "(string): any",
      "FromJson(text): the Lua value of a JSON text: arrays as tables with keys 1..n, objects as tables, "
      "null "
      "as BrixUtils.JsonNull (so no key or element is lost); an empty object or array is an empty table. Bad "
      "JSON is an error naming its line, column and byte; nesting is limited to 100 levels.");
}

}  // namespace

// Only stores function pointers by class name; no class is registered until a registrar is run. A
// registrar that needs another class calls that class's registrar itself, and the ones called this
// way begin with a FindClass check. A new registrar that others call needs the same check.
// BrixChainExecuteInfo has no entry because it comes with BrixChainExecutor.
void AddCoreLuaExports(luab::Registrars& out) {
  out["AppConfig"] = &RegisterAppConfig;
  out["BrixEventParam"] = &RegisterEventParam;
  out["BrixIntEventParam"] = &RegisterIntEventParam;
  out["BrixEventManager"] = &RegisterEventManager;
  out["BrixChain"] = &RegisterChain;
  out["BrixChainExecutor"] = &RegisterChainExecutor;
  out["BrixUtils"] = &RegisterUtils;
}

}  // namespace brix
