#include "player/ModuleLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace player {

void* OpenModuleEntry(const char* file, const char* symbol, std::string& why) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string path = (ec ? std::filesystem::path(file) : self.parent_path() / file).string();
  // Everything resolved now, so a module that does not fit this program fails here, not later.
  void* entry = nullptr;
  if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) entry = ::dlsym(handle, symbol);
  if (!entry) {
    const char* error = ::dlerror();
    why = "cannot open the module '" + path + "': " + (error ? error : "no entry point");
  }
  return entry;
}

}  // namespace player
