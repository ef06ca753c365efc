#pragma once
// Static methods of the platform side (Java classes on Android), by class name and method name.
// The platform glue registers what it offers; shell code calls through here and never knows how
// the call crosses over. On the desktop build nothing is registered unless a test or the player
// registers a stand-in.
#include <functional>
#include <optional>
#include <string>

namespace engine {

class NativeBridge {
 public:
  using StringMethod = std::function<std::string()>;

  // Registers (or replaces) `className`.`method`, a static method without arguments.
  static void Register(const std::string& className, const std::string& method, StringMethod fn);
  static void Unregister(const std::string& className, const std::string& method);
  static bool Has(const std::string& className, const std::string& method);
  // The method's answer, or nullopt when nothing is registered under that name. What the method
  // throws reaches the caller. Any thread.
  static std::optional<std::string> CallStatic(const std::string& className, const std::string& method);
};

}  // namespace engine
