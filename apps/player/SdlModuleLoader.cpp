#include "player/SdlModuleLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace player {

const engine::SdlModule* OpenSdlModule(std::string& why) {
  static const engine::SdlModule* module = nullptr;
  static std::string failure;
  if (module || !failure.empty()) {
    why = failure;
    return module;
  }
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string file =
      (ec ? std::filesystem::path("brix-player-sdl.so") : self.parent_path() / "brix-player-sdl.so").string();
  // Everything resolved now, so a module that does not fit this program fails here, not later.
  if (void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    using Entry = const engine::SdlModule* (*)();
    if (auto entry = reinterpret_cast<Entry>(::dlsym(handle, kBrixSdlModuleSymbol))) module = entry();
  }
  if (!module) {
    const char* error = ::dlerror();
    failure = "cannot open the SDL module '" + file + "': " + (error ? error : "no entry point");
  }
  why = failure;
  return module;
}

}  // namespace player
