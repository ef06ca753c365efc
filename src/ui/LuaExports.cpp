// The widgets and effects as scripts see them, each as a global of its own name. A widget adds
// its registration function here and its name to the export list (script/LuaGenConfig.cpp).
#include "ui/LuaExports.h"

namespace brix {

void AddUiLuaExports(luab::Registrars&) {}

}  // namespace brix
