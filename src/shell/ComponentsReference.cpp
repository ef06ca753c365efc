#include "shell/ComponentsReference.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/ComponentRegistry.h"
#include "engine/SceneObject.h"
#include "luabind/Core.h"
#include "luabind/LuaState.h"
#include "script/ScriptExports.h"
#include "shell/ShellComponents.h"

namespace brix {
namespace {

using engine::FieldInfo;
using engine::FieldKind;

constexpr const char* kPreamble = R"md(# Brix component kinds

Generated from the component registry by `brix-player --components-reference`; do not edit by
hand. After a change to a kind or its fields, `bash scripts/api-reference.sh` writes this file
again (with the script API reference).

A template or scene file lists an object's components under `"components"`, each a JSON object
with `"type"` and any of the kind's fields; fields left out keep the default below. A kind with an
object key (the layout rectangle's `"rect"`) is written under that key of the object instead. How
values are written:

| Type | In a template |
|---|---|
| boolean, integer, number, string | `true`, `3`, `1.5`, `"text"` |
| Vector2, Vector3, Color, Rect | `[x, y]`, `[x, y, z]`, `[r, g, b, a]` (0 to 1), `[x, y, width, height]` |
| one of the names | the name as a string (or its integer) |
| asset | `{"asset": "Images/Splash/0"}` (the asset path in its bundle) or `null` |
| object | `{"ref": "Child/Path"}` (`""` is the template's root) or `null` |
| component | `{"ref": "Child/Path", "component": "TextLabel"}` or `null` |
| list of T | `[ ... ]` |

The kind id is what scripts pass to `LuaInterface.GetComponent` and the bridge's lookups
(`ComponentType`); kinds without one are reached through their own script functions or not at all.
)md";

std::string TypeOf(const FieldInfo& f) {
  std::string t;
  switch (f.kind) {
    case FieldKind::Bool:
      t = "boolean";
      break;
    case FieldKind::Int:
      t = "integer";
      break;
    case FieldKind::Float:
      t = "number";
      break;
    case FieldKind::String:
      t = "string";
      break;
    case FieldKind::Vector2:
      t = "Vector2";
      break;
    case FieldKind::Vector3:
      t = "Vector3";
      break;
    case FieldKind::Color:
      t = "Color";
      break;
    case FieldKind::Rect:
      t = "Rect";
      break;
    case FieldKind::Enum: {
      t = "one of ";
      for (size_t i = 0; i < f.enumNames.size(); ++i)
        t += std::string(i ? ", " : "") + "`" + f.enumNames[i].name + "`";
      break;
    }
    case FieldKind::Asset:
      t = std::string("asset (") + engine::AssetKindName(f.assetKind) + ")";
      break;
    case FieldKind::Object:
      t = "object";
      break;
    case FieldKind::Component:
      t = "component (" + f.componentType + ")";
      break;
  }
  return f.list ? "list of " + t : t;
}

std::string Cell(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// A default as a template would write it, floats in their shortest form (0.4, not 0.4000000059604645).
std::string Written(const nlohmann::json& j) {
  if (j.is_number_float()) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(j.get<double>()));
    std::string s(buf, r.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
  }
  if (j.is_array()) {
    std::string s = "[";
    for (size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + Written(j[i]);
    return s + "]";
  }
  if (j.is_object()) {
    std::string s = "{";
    bool first = true;
    for (const auto& [k, v] : j.items()) {
      s += (first ? "" : ", ") + nlohmann::json(k).dump() + ": " + Written(v);
      first = false;
    }
    return s + "}";
  }
  return j.dump();
}

// The kind's fields as a fresh component writes them.
nlohmann::json Defaults(const engine::ComponentInfo& info) {
  engine::SceneObject* o = engine::SceneObject::Create("Example");
  info.create(*o);
  nlohmann::json written = nlohmann::json::parse(engine::ComponentRegistry::Write(*o));
  engine::App::Current().DestroyImmediate(o);
  if (!info.objectKey.empty()) return written.value(info.objectKey, nlohmann::json::object());
  for (const auto& c : written.value("components", nlohmann::json::array()))
    if (c.value("type", "") == info.typeName) return c;
  return nlohmann::json::object();
}

}  // namespace

std::string ComponentsReference() {
  RegisterShellComponents();
  // A field without a doc of its own takes the doc of the script property of the same name.
  std::map<std::string, std::string> scriptDocs;
  {
    luab::State state;
    InstallScriptExports(state);
    for (const auto& e : state.data().api) {
      if (e.kind != "property") continue;
      const std::string owner =
          e.owner.substr(e.owner.rfind('.') == std::string::npos ? 0 : e.owner.rfind('.') + 1);
      scriptDocs.emplace(owner + "." + e.name, e.doc);
    }
  }
  std::vector<const engine::ComponentInfo*> kinds = engine::ComponentRegistry::All();
  std::sort(kinds.begin(), kinds.end(), [](auto* a, auto* b) { return a->typeName < b->typeName; });

  std::string out = kPreamble;
  out += "\n| Kind | Id | What it does |\n|---|---|---|\n";
  for (const auto* info : kinds) {
    out += "| [`" + info->typeName + "`](#" + info->typeName + ") | " +
           (info->kindId < 0 ? std::string("-") : std::to_string(info->kindId)) + " | " + Cell(info->doc) +
           " |\n";
  }
  for (const auto* info : kinds) {
    out += "\n## " + info->typeName + "\n\n";
    if (!info->doc.empty()) out += info->doc + "\n\n";
    const bool hasId = info->kindId >= 0;
    if (hasId) out += "Kind id " + std::to_string(info->kindId) + ".";
    if (!info->objectKey.empty())
      out += std::string(hasId ? " " : "") + "Written under the object key `\"" + info->objectKey + "\"`.";
    if (hasId || !info->objectKey.empty()) out += "\n\n";
    const nlohmann::json defaults = Defaults(*info);
    if (!info->fields.empty()) {
      out += "| Field | Type | Default | What it does |\n|---|---|---|---|\n";
      for (const FieldInfo& f : info->fields) {
        std::string doc = f.doc;
        if (doc.empty()) {
          auto it = scriptDocs.find(info->typeName + "." + f.name);
          if (it != scriptDocs.end()) doc = it->second;
        }
        const std::string def = defaults.contains(f.name) ? Written(defaults[f.name]) : "";
        out += "| `" + f.name + "` | " + Cell(TypeOf(f)) + " | `" + Cell(def) + "` | " + Cell(doc) + " |\n";
      }
      out += "\n";
    } else {
      out += "No fields.\n\n";
    }
    // A minimal template with the kind, and its first own field (not the enabled flag) at its default.
    std::string entry = info->objectKey.empty() ? "\"type\": " + nlohmann::json(info->typeName).dump() : "";
    const FieldInfo* shown = nullptr;
    for (const FieldInfo& f : info->fields)
      if (!shown || (shown->name == "enabled" && f.name != "enabled")) shown = &f;
    if (shown && defaults.contains(shown->name))
      entry += (entry.empty() ? "" : ", ") + nlohmann::json(shown->name).dump() + ": " +
               Written(defaults[shown->name]);
    const std::string example = info->objectKey.empty()
                                    ? "{\"name\": \"Example\", \"components\": [{" + entry + "}]}"
                                    : "{\"name\": \"Example\", \"" + info->objectKey + "\": {" + entry + "}}";
    out += "```json\n" + example + "\n```\n";
  }
  return out;
}

}  // namespace brix
