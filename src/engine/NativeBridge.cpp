/*
 * A process-wide table of callable functions, keyed by class name and method name. One mutex
 * guards every access to the table, but CallStatic() releases it before running the function it
 * found.
 */
#include "engine/NativeBridge.h"

#include <map>
#include <mutex>
#include <utility>

namespace engine {
namespace {
using Key = std::pair<std::string, std::string>;

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
// Built on first use, so registering from another static initialiser works too. Callers must hold
// Mutex().
std::map<Key, NativeBridge::StringMethod>& Methods() {
  static std::map<Key, NativeBridge::StringMethod> m;
  return m;
}
}  // namespace

void NativeBridge::Register(const std::string& className, const std::string& method, StringMethod fn) {
  std::lock_guard lock(Mutex());
  Methods()[{className, method}] = std::move(fn);
}

void NativeBridge::Unregister(const std::string& className, const std::string& method) {
  std::lock_guard lock(Mutex());
  Methods().erase({className, method});
}

bool NativeBridge::Has(const std::string& className, const std::string& method) {
  std::lock_guard lock(Mutex());
  return Methods().count({className, method}) > 0;
}

std::optional<std::string> NativeBridge::CallStatic(const std::string& className, const std::string& method) {
  StringMethod fn;
  {
    std::lock_guard lock(Mutex());
    auto it = Methods().find({className, method});
    // An entry holding an empty function also answers nullopt, although Has() reports it as
    // present.
    if (it == Methods().end() || !it->second) return std::nullopt;
    fn = it->second;  // called outside the lock: it may register or call others
  }
  return fn();
}

}  // namespace engine
