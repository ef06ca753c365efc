/*
 * Judges whether a path can be stored under its own name everywhere, and whether two paths would
 * fall together into one file. IsPortablePath checks the encoding of the whole path first and then
 * each part between slashes. PortableClash compares paths by their PortableKey and does not call
 * IsPortablePath, so a caller that needs both answers asks for both. Nothing here touches the disk
 * or keeps state.
 */
#include "engine/PortableNames.h"

#include <utf8proc.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace engine {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, NUL.txt, com1.tar.gz: the part before the first dot is a device on Windows.
bool IsDeviceName(std::string_view part) {
  // Without a dot find gives npos and the whole part is the stem. Spaces before the dot are
  // dropped too, so "con .txt" is still CON.
  std::string stem(part.substr(0, part.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = Upper(c);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  // Exactly four characters: "COM1" is a device, "COM0" and "COM10" are not.
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
         stem[3] <= '9';
}

bool IsPortablePart(std::string_view part) {
  // The empty test comes first because back() needs a character. It also refuses a leading,
  // trailing or doubled slash.
  if (part.empty() || part.back() == '.' || part.back() == ' ' || IsDeviceName(part)) return false;
  // Unsigned, so the bytes of non-ASCII characters (0x80 and up) do not compare as negative and
  // pass for control characters.
  for (unsigned char c : part)
    if (c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      return false;
  return true;
}

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    // An n of zero or less would also keep the loop from advancing.
    if (n <= 0 || cp < 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

}  // namespace

bool IsPortablePath(std::string_view path) {
  if (!IsValidUtf8(path)) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    if (!IsPortablePart(
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string PortableKey(std::string_view path) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(path.data()),
                   static_cast<utf8proc_ssize_t>(path.size()), &out,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD |
                                                  UTF8PROC_IGNORE));
  // utf8proc allocates the result with malloc, so free releases it, on the failure path too, where
  // the pointer may be null.
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, std::free);
  if (n < 0) return std::string(path);  // not UTF-8: only equal bytes are one name
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

std::optional<std::pair<std::string, std::string>> PortableClash(const std::vector<std::string>& paths) {
  // Keyed by the folded path, pointing at the path as given, so a clash is reported in the
  // caller's spelling.
  std::map<std::string, const std::string*> files, folders;
  for (const auto& p : paths) {
    const std::string key = PortableKey(p);
    if (auto it = files.find(key); it != files.end()) return std::pair{*it->second, p};
    // "A/b" followed by "a": the new file has the name of a folder already seen.
    if (auto it = folders.find(key); it != folders.end()) return std::pair{*it->second, p};
    // Visits each enclosing folder: "a/b/c" gives "a", then "a/b". emplace keeps the first path
    // that used a folder.
    for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
      const std::string folder = key.substr(0, slash);
      if (auto it = files.find(folder); it != files.end()) return std::pair{*it->second, p};
      folders.emplace(folder, &p);
    }
    files.emplace(key, &p);
  }
  return std::nullopt;
}

}  // namespace engine
