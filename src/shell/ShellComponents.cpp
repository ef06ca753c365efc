/*
 * Hands the shell's component kinds to the component registry. The starter, the log writer and the
 * random background are registered from one callback given to AddRegistrar; the other groups come
 * from their own functions, called right after it.
 */
#include "shell/ShellComponents.h"

#include "config/ConfigComponents.h"
#include "core/ZelLog.h"
#include "engine/ComponentRegistry.h"
#include "platform/LoginAdapters.h"
#include "resources/BrixBGRandom.h"
#include "script/ScriptComponents.h"
#include "startup/BrixGameStarter.h"
#include "ui/WidgetComponents.h"
#include "update/UpdateComponents.h"

namespace brix {

void RegisterShellComponents() {
  engine::ComponentRegistry::AddRegistrar([] {
    BrixGameStarter::Register();
    engine::ComponentRegistry::Register<ZelLog>("ZelLog").Doc(
        "Writes the log file and keeps it to its size.");
    // The quoted field names are the keys that scene files and templates use, so renaming one
    // breaks content that sets it.
    engine::ComponentRegistry::Register<BrixBGRandom>("BrixBGRandom")
        .Field("mImage", &BrixBGRandom::mImage)
        .Field("spriteList", &BrixBGRandom::spriteList)
        .Doc("A background image showing one splash picture picked at random from the bundles.",
             {{"mImage", "The image that shows the picture."},
              {"spriteList", "Pictures to pick from besides the bundles'."}});
  });
  RegisterConfigComponents();
  RegisterUpdateComponents();
  RegisterLoginComponents();
  RegisterScriptComponents();
  RegisterWidgetComponents();
}

}  // namespace brix
