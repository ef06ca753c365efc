#pragma once
// The player's modules beside the program (drawing and sound, the network), opened the first
// time something needs them.
#include <string>

namespace player {

// Opens the module `file` beside the program and returns its entry point `symbol`; nullptr with
// `why` set when either is missing or the module does not fit this program.
void* OpenModuleEntry(const char* file, const char* symbol, std::string& why);

}  // namespace player
