/*
 * Describes the script-related components to the engine's registry: the name each is known by, the
 * fields scene data can fill and their doc strings. RegisterScriptComponents hands Register over
 * as a registrar instead of running it itself. Most fields map straight to a member; the bridge's
 * links are split into two parallel lists and joined again by index.
 */
#include "script/ScriptComponents.h"

#include "engine/ComponentRegistry.h"
#include "script/BrixLuaEngine.h"
#include "script/LuaMemoryDebuger.h"
#include "script/SceneObjectLuaBridge.h"
#include "script/TypeTextComponent.h"

namespace brix {
namespace {

void Register() {
  using engine::ComponentRegistry;
  using Bridge = SceneObjectLuaBridge;
  ComponentRegistry::Register<BrixLuaEngine>("BrixLuaEngine")
      .Field("debugText", &BrixLuaEngine::debugText)
      .Doc("The script host: runs the bundles' Lua entry chunk and the scripts' per-frame functions.",
           {{"debugText", "A label for the memory read-out in development builds, or null."}});
  ComponentRegistry::Register<LuaMemoryDebuger>("LuaMemoryDebuger")
      .Field("mText", &LuaMemoryDebuger::mText)
      .Doc("Shows the script host's memory read-out in development builds.",
           {{"mText", "The label it writes to."}});
  // The links travel as two lists of the same length: "linkNames" and "linkWidgets".
  ComponentRegistry::Register<Bridge>("SceneObjectLuaBridge")
      .KindId(22)
      .Field<std::vector<std::string>>(
          "linkNames",
          [](const Bridge& b) {
            // Keeps the order of Links, so index i means the same link here and in linkWidgets.
            std::vector<std::string> out;
            for (const auto& l : b.Links) out.push_back(l.Name);
            return out;
          },
          [](Bridge& b, std::vector<std::string> names) {
            // Grows Links but does not shrink it, so the two setters can run in either order:
            // three names first make three links with unset widgets, which the other setter then
            // fills. Both should be set before OnCreate, where InitWidgets copies the links into
            // the lookup map.
            if (b.Links.size() < names.size()) b.Links.resize(names.size());
            for (size_t i = 0; i < names.size(); ++i) b.Links[i].Name = std::move(names[i]);
          })
      .Field<std::vector<engine::Ref<engine::SceneObject>>>(
          "linkWidgets",
          [](const Bridge& b) {
            std::vector<engine::Ref<engine::SceneObject>> out;
            for (const auto& l : b.Links) out.push_back(l.Widget);
            return out;
          },
          [](Bridge& b, std::vector<engine::Ref<engine::SceneObject>> widgets) {
            if (b.Links.size() < widgets.size()) b.Links.resize(widgets.size());
            // Writes only the widget half and leaves the names alone; with three names and two
            // widgets, the third link keeps its name and an unset widget.
            for (size_t i = 0; i < widgets.size(); ++i) b.Links[i].Widget = widgets[i];
          })
      .Doc("A screen's widgets by name, for its scripts.",
           {{"linkNames", "The names scripts use, one per widget."},
            {"linkWidgets", "The widgets, in the order of linkNames."}});
  ComponentRegistry::Register<TypeTextComponent>("TypeTextComponent")
      .Field("speed", &TypeTextComponent::speed)
      .Field("label", &TypeTextComponent::label)
      .Doc("A typewriter on a text label.", {{"label", "The label it types into."}});
}

}  // namespace

void RegisterScriptComponents() { engine::ComponentRegistry::AddRegistrar(&Register); }

}  // namespace brix
