#pragma once
// The parsed form of an object template, shared by the registry's parsing and building files.
// Internal to the engine's component registry.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ComponentRegistry.h"

namespace engine {

struct ParsedValue {
  enum class Type { Plain, Asset, Object, List };
  Type type = Type::Plain;
  FieldValue value;       // Plain
  std::string path;       // Asset: asset path; Object: object path in the template
  std::string component;  // Object: the component kind, "" for the object itself
  std::vector<ParsedValue> list;
};

struct ParsedComponent {
  const ComponentInfo* info = nullptr;
  std::vector<std::pair<const FieldInfo*, ParsedValue>> fields;
};

struct ParsedObject {
  std::string name;
  bool active = true;
  std::optional<ParsedComponent> transform;
  std::vector<ParsedComponent> components;
  std::vector<ParsedObject> children;
};

class ParsedTemplate {
 public:
  std::string name;
  ParsedObject root;
};

namespace detail {

// "template 'T', object 'Root/Child'": where a template message points.
inline std::string Where(const std::string& tmpl, const std::string& objectPath) {
  return "template '" + tmpl + "', object '" + objectPath + "'";
}

// The registered description of a live component's kind; a TemplateError when it has none.
const ComponentInfo& InfoOf(const Component& c);

}  // namespace detail
}  // namespace engine
