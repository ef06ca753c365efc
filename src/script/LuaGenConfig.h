#pragma once
// What scripts see of the host, as data. The script host's installer (ScriptExports) reads these
// lists when it registers types in a new environment: a type is visible to scripts when it is
// named in LuaCallHost or in ExportedTypes and this build has it; a member named in BlackList is
// never registered. The lists are the single source of the script surface.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/Task.h"
#include "luabind/Stack.h"

namespace engine {
class Object;
class SceneObject;
struct PointerEvent;
}  // namespace engine

namespace brix {

struct LuaGenHostType {
  // The global scripts reach it by: shell types by their own name, engine types under "Engine.".
  const char* name;
  // Empty when this build has the type; else why it is not bound (it is skipped).
  const char* missing = "";
};

class LuaGenConfig {
 public:
  // Host types whose public members scripts call, in order.
  static const std::vector<LuaGenHostType>& LuaCallHost();
  // Host types marked for export one by one: the list below, then the component kinds whose
  // declaration marks their class (ComponentBuilder::ExportToScripts), by kind name.
  static const std::vector<LuaGenHostType>& ExportedTypes();
  // Callback signatures a script function is turned into when handed to the host. The binding
  // converts a Lua function into any std::function; these are the ones the host's API takes.
  // The last one runs a script function as a frame task (a Lua coroutine; luabind/FrameTask.h).
  using HostCallLua = std::tuple<std::function<void()>,                            //
                                 std::function<double(double, double)>,            //
                                 std::function<void(std::string)>,                 //
                                 std::function<void(double)>,                      //
                                 std::function<void(int)>,                         //
                                 std::function<void(bool)>,                        //
                                 std::function<void(float)>,                       //
                                 std::function<void(float, float)>,                //
                                 std::function<void(float, float, float, float)>,  //
                                 std::function<void(int, int)>,                    //
                                 std::function<void(engine::Object*)>,             //
                                 std::function<void(luab::Bytes)>,                 //
                                 std::function<void(std::string, int)>,            //
                                 std::function<void(std::string, std::string)>,    //
                                 std::function<void(engine::PointerEvent)>,        //
                                 std::function<void(int, engine::SceneObject*)>,   //
                                 std::function<void()>,                            // the UI event callback
                                 std::function<engine::Task()>>;
  // Rows of {type, member[, parameter types of an overload]} never bound.
  static const std::vector<std::vector<std::string>>& BlackList();
  static bool IsBlackListed(std::string_view type, std::string_view member);
};

}  // namespace brix
