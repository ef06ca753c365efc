/*
 * Keeps typed text values under string keys inside one sealed container per file. Each keyed
 * operation opens and decrypts the whole file, then walks its entries in order; a change rebuilds
 * the full list and seals it again under the file's existing salt. Entries are views rather than
 * copies, so the decrypted content has to stay alive until Encode has copied them out. The raw
 * functions share the container but bypass the entry format. Nothing here caches file content
 * between calls.
 */
#include "save/SaveFileStore.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/Files.h"
#include "save/SaveContainer.h"

namespace brix {
namespace {

// The keyed content inside the container: "BXKV", then per entry the key, the type name and the
// value's JSON text, each as a 32-bit little-endian length and its bytes. An empty content holds
// no keys; anything else (raw content) is not keyed content.
constexpr std::string_view kKeyedMagic = "BXKV";

// Owns nothing: the views point into decrypted content or into the caller's arguments, and both
// must outlive the entry.
struct Entry {
  std::string_view key, type, value;
};

// Walks keyed content front to back. It keeps a view of the content and a reference to the path,
// so neither may be a temporary that dies before the reader.
class Reader {
 public:
  Reader(std::string_view s, const std::string& path) : s_(s), path_(path) {
    if (s_.empty()) return;
    if (s_.substr(0, kKeyedMagic.size()) != kKeyedMagic)
      throw SaveError("'" + path_ + "' holds raw content, not keyed values");
    at_ = kKeyedMagic.size();
  }
  bool Next(Entry& e) {
    // Ending exactly on an entry boundary is the normal end; content that stops inside an entry
    // throws from Field instead.
    if (at_ >= s_.size()) return false;
    e.key = Field();
    e.type = Field();
    e.value = Field();
    return true;
  }

 private:
  // Reads one length and its bytes, so 02 00 00 00 68 70 yields "hp". at_ never passes the end,
  // which keeps the subtraction from wrapping, and comparing n with the remainder avoids an
  // overflowing sum.
  std::string_view Field() {
    if (s_.size() - at_ < 4) Damaged();
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<uint8_t>(s_[at_ + static_cast<size_t>(i)]);
    at_ += 4;
    if (s_.size() - at_ < n) Damaged();
    std::string_view f = s_.substr(at_, n);
    at_ += n;
    return f;
  }
  [[noreturn]] void Damaged() const { throw SaveError("'" + path_ + "' holds damaged keyed content"); }

  std::string_view s_;
  const std::string& path_;
  size_t at_ = 0;
};

void Put(std::string& out, std::string_view field) {
  uint32_t n = static_cast<uint32_t>(field.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  out.append(field);
}

std::string Encode(const std::vector<Entry>& entries) {
  size_t size = kKeyedMagic.size();
  // The 12 is three 4-byte lengths. Key "hp", type "int32" and value "7" take 12 + 2 + 5 + 1 = 20
  // bytes, or 24 with the magic.
  for (const auto& e : entries) size += 12 + e.key.size() + e.type.size() + e.value.size();
  std::string out;
  out.reserve(size);
  out.append(kKeyedMagic);
  for (const auto& e : entries) {
    Put(out, e.key);
    Put(out, e.type);
    Put(out, e.value);
  }
  return out;
}

const SaveSettings& Use(const SaveSettings* s) { return s ? *s : SaveSettings::Defaults(); }

SaveFileStore::FileWriter gWriter = nullptr;

void WriteFile(const std::string& path, std::string_view bytes) {
  if (gWriter)
    gWriter(path, bytes);
  else
    engine::WriteFileAtomic(path, bytes);
}

// The decrypted content of `path`, or none when there is no file.
std::optional<save_container::Opened> OpenFile(const std::string& path, const SaveSettings* settings) {
  if (!engine::FileExists(path)) return std::nullopt;
  return save_container::Open(engine::ReadFileText(path), Use(settings), path);
}

void SealFile(const std::string& path, std::string_view plain, const SaveSettings* settings,
              const std::optional<SaveSettings::Salt>& salt) {
  WriteFile(path, save_container::Seal(plain, Use(settings), salt));
}

// Stops at the first match, so damage behind the wanted key goes unnoticed here, while SaveText
// and DeleteKey read to the end. The result points into `plain`.
std::optional<Entry> Find(std::string_view plain, const std::string& key, const std::string& path) {
  Reader r(plain, path);
  Entry e;
  while (r.Next(e))
    if (e.key == key) return e;
  return std::nullopt;
}

}  // namespace

bool SaveFileStore::KeyExists(const std::string& key, const std::string& path, const SaveSettings* settings) {
  auto file = OpenFile(path, settings);
  return file && Find(file->plain, key, path).has_value();
}

std::optional<std::string> SaveFileStore::LoadText(const std::string& key, const std::string& typeName,
                                                   const std::string& path, const SaveSettings* settings) {
  auto file = OpenFile(path, settings);
  if (!file) return std::nullopt;
  auto e = Find(file->plain, key, path);
  if (!e) return std::nullopt;
  // A type mismatch throws rather than counting as a missing key, so a caller cannot take it for
  // "nothing saved" and fall back to a default.
  if (e->type != typeName)
    throw SaveError("key '" + key + "' in '" + path + "' holds a " + std::string(e->type) + ", not a " +
                    typeName);
  // Copied because the view points into `file`, which is destroyed on return.
  return std::string(e->value);
}

void SaveFileStore::SaveText(const std::string& key, const std::string& typeName, std::string_view text,
                             const std::string& path, const SaveSettings* settings) {
  // Opening comes before any write, so a wrong password or damaged content throws and leaves the
  // existing file as it was.
  auto file = OpenFile(path, settings);
  std::vector<Entry> entries;
  bool replaced = false;
  if (file) {
    Reader r(file->plain, path);
    Entry e;
    while (r.Next(e)) {
      // Replaces the entry where it stands, keeping the order of keys. The old type is not
      // checked, so a save may change a key's type.
      if (e.key == key) {
        e.type = typeName;
        e.value = text;
        replaced = true;
      }
      entries.push_back(e);
    }
  }
  if (!replaced) entries.push_back({key, typeName, text});
  // Passing the old salt lets KeyFor find the remembered key instead of running the derivation
  // again; without a file, Seal chooses the salt.
  SealFile(path, Encode(entries), settings, file ? std::optional(file->salt) : std::nullopt);
}

bool SaveFileStore::DeleteKey(const std::string& key, const std::string& path, const SaveSettings* settings) {
  auto file = OpenFile(path, settings);
  if (!file) return false;
  std::vector<Entry> entries;
  bool found = false;
  Reader r(file->plain, path);
  Entry e;
  while (r.Next(e)) {
    if (e.key == key)
      found = true;
    else
      entries.push_back(e);
  }
  // Removing the last key still leaves a file, whose content is just the 4-byte magic and reads
  // back as holding no keys.
  if (found) SealFile(path, Encode(entries), settings, file->salt);
  return found;
}

void SaveFileStore::DeleteFile(const std::string& path) {
  std::error_code ec;
  // With the error_code overload a missing file only makes remove return false and sets no error,
  // so it passes silently.
  std::filesystem::remove(path, ec);
  if (ec) throw engine::IoError("cannot delete '" + path + "': " + ec.message());
}

std::string SaveFileStore::ReadRaw(const std::string& path, const SaveSettings* settings) {
  return save_container::Open(engine::ReadFileText(path), Use(settings), path).plain;
}

void SaveFileStore::WriteRaw(const std::string& path, std::string_view content,
                             const SaveSettings* settings) {
  // Keep the file's salt, so rewriting a file does not stretch the password again.
  // An unreadable old file just means a fresh salt.
  std::string head(save_container::kHeaderSize, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to what was really read: a missing or short file gives fewer than 53 bytes, which PeekSalt
  // turns down. The old content is never decrypted, so overwriting does not need its password.
  head.resize(static_cast<size_t>(in.gcount()));
  SealFile(path, content, settings, save_container::PeekSalt(head));
}

// Turns a mangled name such as "N4game10PlayerDataE" into "game::PlayerData", or keeps the mangled
// one if that fails. The result is stored in files and compared on load, so changing its form
// makes existing records unloadable.
std::string SaveRecordTypeName(const std::type_info& type) {
  int status = 0;
  char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && d) ? d : type.name();
  // __cxa_demangle allocates its result with malloc, so it is released with free, which accepts
  // null after a failure.
  std::free(d);
  return name;
}

void SaveFileStore::SetFileWriter(FileWriter writer) { gWriter = writer; }

}  // namespace brix
