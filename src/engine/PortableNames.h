#pragma once
// Names that stay distinct files on every file system the game and its tools meet: the
// case-insensitive and normalising ones of the editor platforms as well as a phone's. Beside the
// safe-path rule (engine/Files.h IsSafeRelativePath): that one keeps a path inside its folder,
// this one keeps two names from landing on the same file.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// True when every "/"-separated part of `path` is valid UTF-8 and a name every file system takes
// as itself: not a reserved device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case,
// with or without an ending), not ending in a dot or a space, and without control characters or
// any of < > " | ? *.
bool IsPortablePath(std::string_view path);

// What a case-insensitive, normalising file system makes of `path`: canonical composition
// (NFC) with case folding. Two paths with the same key are one file there. `path` must be valid
// UTF-8 (IsPortablePath).
std::string PortableKey(std::string_view path);

// The first two of `paths` that such a file system would take for one file, or a file for a
// folder of another ("a" beside "A/b"); none when all stay apart.
std::optional<std::pair<std::string, std::string>> PortableClash(const std::vector<std::string>& paths);

}  // namespace engine
