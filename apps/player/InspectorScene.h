#pragma once
// What the inspector's requests do on the main thread, between frames: read the scene tree and
// an object's fields, change them, and run a line of Lua. Each answers JSON text and throws
// std::exception with a message for the page on a bad request.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/Object.h"
#include "engine/SceneObject.h"

namespace player {

// Numbers for the scene objects the page has seen, so that it can name one in a later request;
// an object that is gone, or a number never given, is an error.
class SceneIndex {
 public:
  // {"frame": N, "scenes": [{"name", "roots": [{"id", "name", "active", "kinds", "children"}]}]}
  std::string Tree();
  // {"id", "name", "path", "active", "components": [{"index", "kind", "fields": [...]}]}
  std::string Object(uint64_t id);
  // Sets field `field` of the object's component number `component` from JSON `value`; answers
  // the object as Object does.
  std::string Set(uint64_t id, size_t component, const std::string& field, const std::string& value);
  std::string SetActive(uint64_t id, bool active);
  // The object's rectangle in the pixels of a picture of the screen, "x,y,w,h"; "" when it has none.
  std::string PictureRect(uint64_t id);

 private:
  uint64_t IdOf(engine::SceneObject* o);
  engine::SceneObject& Find(uint64_t id);

  std::unordered_map<uint64_t, engine::Ref<engine::SceneObject>> objects_;
  std::unordered_map<const engine::SceneObject*, uint64_t> ids_;
  uint64_t next_ = 1;
};

// Runs one console line in the game's script environment: as an expression first ("return" put
// before it), else as a statement. {"ok", "results": [text...], "output": what print wrote,
// "error": message with traceback}.
std::string EvalConsoleLine(const std::string& code);

}  // namespace player
