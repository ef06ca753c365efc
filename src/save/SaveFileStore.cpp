#include "save/SaveFileStore.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/Files.h"
#include "engine/Log.h"
#include "save/SaveContainer.h"

namespace brix {
namespace {
namespace fs = std::filesystem;

// The keyed content: "BXKV", then per entry the key, the type name and the value's JSON text,
// each as a 32-bit little-endian length and its bytes. An empty content holds no keys; anything
// else (raw content) is not keyed content. Appended records are a kind byte, then the key, and
// for a put the type name and the value, in the same fields.
constexpr std::string_view kKeyedMagic = "BXKV";
constexpr char kPut = 1, kDelete = 2;

// Appended records may grow to an eighth of the base (and to this much for small files) before
// the live values are written as a new file. Every read checks each record on its own, which
// costs several times as much per byte as the base, so the records stay a small share; writing
// the file anew is still spread over enough changes to cost little per change.
constexpr size_t kMinJournalBytes = 2 * 1024;
constexpr size_t kJournalShare = 8;
uint64_t gMaxFileSize = uint64_t{64} << 20;

// Owns nothing: the views point into decrypted content or into the caller's arguments, and both
// must outlive the entry.
struct Entry {
  std::string_view key, type, value;
};

class Reader {
 public:
  // Keyed content (with its magic), or the body of an appended record.
  Reader(std::string_view s, const std::string& path, bool content = true) : s_(s), path_(path) {
    if (!content || s_.empty()) return;
    if (s_.substr(0, kKeyedMagic.size()) != kKeyedMagic)
      throw SaveError("'" + path_ + "' holds raw content, not keyed values");
    at_ = kKeyedMagic.size();
  }
  bool Next(Entry& e) {
    if (at_ >= s_.size()) return false;
    e.key = Field();
    e.type = Field();
    e.value = Field();
    return true;
  }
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
  bool AtEnd() const { return at_ >= s_.size(); }
  [[noreturn]] void Damaged() const { throw SaveDamagedError("'" + path_ + "' holds damaged keyed content"); }

 private:
  std::string_view s_;
  const std::string& path_;
  size_t at_ = 0;
};

void Put(std::string& out, std::string_view field) {
  uint32_t n = static_cast<uint32_t>(field.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  out.append(field);
}

bool IsKeyed(std::string_view content) {
  return content.empty() || content.substr(0, kKeyedMagic.size()) == kKeyedMagic;
}

// One appended record, read: a put (type and value) or a delete of `key`.
struct Change {
  char kind;
  Entry entry;
};

Change ReadChange(std::string_view record, const std::string& path) {
  Reader r(record.substr(1), path, false);
  Change c{record[0], {}};
  c.entry.key = r.Field();
  if (c.kind == kPut) {
    c.entry.type = r.Field();
    c.entry.value = r.Field();
  } else if (c.kind != kDelete) {
    r.Damaged();
  }
  if (!r.AtEnd()) r.Damaged();
  return c;
}

std::string PutRecord(std::string_view key, std::string_view type, std::string_view value) {
  std::string out(1, kPut);
  out.reserve(13 + key.size() + type.size() + value.size());
  Put(out, key);
  Put(out, type);
  Put(out, value);
  return out;
}

std::string DeleteRecord(std::string_view key) {
  std::string out(1, kDelete);
  Put(out, key);
  return out;
}

// The live entries of an opened file, in the order they were first saved (a key saved again
// keeps its place; content with a key twice keeps both, and a change applies to both).
std::vector<Entry> LiveEntries(const save_container::Opened& file, const std::string& path) {
  std::vector<Entry> entries;
  std::unordered_multimap<std::string_view, size_t> where;
  Reader r(file.plain, path);
  for (Entry e; r.Next(e);) {
    where.emplace(e.key, entries.size());
    entries.push_back(e);
  }
  std::vector<bool> gone(entries.size(), false);
  for (const std::string& record : file.records) {
    Change c = ReadChange(record, path);
    auto [from, to] = where.equal_range(c.entry.key);
    if (c.kind == kPut) {
      if (from == to) {
        where.emplace(c.entry.key, entries.size());
        entries.push_back(c.entry);
        gone.push_back(false);
      }
      for (auto it = from; it != to; ++it) {
        entries[it->second] = c.entry;
        gone[it->second] = false;
      }
    } else {
      for (auto it = from; it != to; ++it) gone[it->second] = true;
    }
  }
  std::vector<Entry> live;
  live.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (!gone[i]) live.push_back(entries[i]);
  return live;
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

// The entry of `key` in an opened file: the base's, then the last change of it.
std::optional<Entry> Find(const save_container::Opened& file, const std::string& key,
                          const std::string& path) {
  std::optional<Entry> found;
  Reader r(file.plain, path);
  for (Entry e; !found && r.Next(e);)
    if (e.key == key) found = e;
  for (const std::string& record : file.records) {
    Change c = ReadChange(record, path);
    if (c.entry.key != key) continue;
    if (c.kind == kPut)
      found = c.entry;
    else
      found.reset();
  }
  return found;
}

const SaveSettings& Use(const SaveSettings* s) { return s ? *s : SaveSettings::Defaults(); }

SaveFileStore::FileWriter gWriter = nullptr;

void WriteFile(const std::string& path, std::string_view bytes) {
  if (gWriter)
    gWriter(path, bytes);
  else
    engine::WriteFileAtomic(path, bytes);
}

// What the store last read or wrote at a path, trusted while the file is as it left it and the
// same settings ask: then a change is appended without reading the file again.
struct Known {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  uint64_t settings = 0;  // SaveSettings::serial() it was opened under
  bool journal = false;   // false: a version 1 file, which the next change writes anew
  bool keyed = false;
  std::string header;
  uint64_t nextRecord = 0;
  size_t baseBytes = 0, journalBytes = 0, goodEnd = 0;
};
std::unordered_map<std::string, Known> gKnown;
std::unordered_set<std::string> gSwept;

bool SameFile(const Known& k, const struct stat& st) {
  return k.dev == st.st_dev && k.ino == st.st_ino && k.size == st.st_size &&
         k.mtime.tv_sec == st.st_mtim.tv_sec && k.mtime.tv_nsec == st.st_mtim.tv_nsec &&
         k.ctime.tv_sec == st.st_ctim.tv_sec && k.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

void TakeIdentity(Known& k, const struct stat& st) {
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.size = st.st_size;
  k.mtime = st.st_mtim;
  k.ctime = st.st_ctim;
}

std::optional<struct stat> StatPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return st;
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  throw engine::IoError("cannot look at '" + path + "': " + std::strerror(errno));
}

Known* Trusted(const std::string& path, const SaveSettings& settings) {
  auto it = gKnown.find(path);
  if (it == gKnown.end()) return nullptr;
  auto st = StatPath(path);
  if (st && it->second.settings == settings.serial() && SameFile(it->second, *st)) return &it->second;
  gKnown.erase(it);
  return nullptr;
}

void Remember(const std::string& path, const SaveSettings& settings, const save_container::Opened& file,
              const struct stat& st) {
  Known k;
  TakeIdentity(k, st);
  k.settings = settings.serial();
  k.journal = !file.header.empty();
  k.keyed = IsKeyed(file.plain);
  k.header = file.header;
  k.nextRecord = file.records.size() + 1;
  k.baseBytes = file.baseEnd;
  k.journalBytes = file.goodEnd - file.baseEnd;
  k.goodEnd = file.goodEnd;
  gKnown[path] = std::move(k);
}

// Temporary files of whole-file writes that a killed process left beside the file (the engine's
// atomic write names them "<name>.tmp<pid>_<n>"). The store is the only writer of its files.
void SweepTemporaries(const std::string& path) {
  if (!gSwept.insert(path).second) return;
  const fs::path p(path);
  const std::string prefix = p.filename().string() + ".tmp";
  std::error_code ec;
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const size_t bar = rest.find('_');
    auto digits = [](std::string_view s) {
      return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (bar == std::string_view::npos || !digits(rest.substr(0, bar)) || !digits(rest.substr(bar + 1)))
      continue;
    try {
      engine::RemoveFile(it->path().string());
    } catch (const engine::IoError& e) {
      engine::Log::WarningF("cannot remove the temporary save file {0}: {1}", it->path().string(), e.what());
    }
  }
}

[[noreturn]] void TooBig(const std::string& path, uint64_t size) {
  throw SaveDamagedError("cannot open save file '" + path + "': it holds " + std::to_string(size) +
                         " bytes, more than the save store's limit of " + std::to_string(gMaxFileSize));
}

// The opened file at `path`, or none when there is none. Leaves the file as it is.
std::optional<save_container::Opened> OpenFile(const std::string& path, const SaveSettings* settings) {
  SweepTemporaries(path);
  gKnown.erase(path);
  auto st = StatPath(path);
  if (!st) return std::nullopt;
  if (!S_ISREG(st->st_mode))
    throw SaveDamagedError("cannot open save file '" + path +
                           "': " + (S_ISDIR(st->st_mode) ? "a folder" : "something other than a file") +
                           " is in its place");
  if (static_cast<uint64_t>(st->st_size) > gMaxFileSize) TooBig(path, static_cast<uint64_t>(st->st_size));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw engine::IoError("cannot open '" + path + "': " + std::strerror(errno));
  struct stat fst {};
  std::string bytes;
  bool ok = ::fstat(fd, &fst) == 0;
  if (ok && static_cast<uint64_t>(fst.st_size) > gMaxFileSize) {
    ::close(fd);
    TooBig(path, static_cast<uint64_t>(fst.st_size));
  }
  if (ok) {
    bytes.resize(static_cast<size_t>(fst.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
  }
  const int err = errno;
  ::close(fd);
  if (!ok) throw engine::IoError("cannot read '" + path + "': " + std::strerror(err));
  const SaveSettings& s = Use(settings);
  save_container::Opened file = save_container::Open(bytes, s, path);
  if (file.goodEnd < bytes.size())
    engine::Log::WarningF("save file {0}: the last change was cut short when it was written and is dropped",
                          path);
  // What was read is what is on disk only when the file did not change meanwhile.
  if (static_cast<size_t>(fst.st_size) == bytes.size()) Remember(path, s, file, fst);
  return file;
}

// Writes `content` as a new file at `path` (keeping `salt` when given).
void WriteWhole(const std::string& path, std::string_view content, const SaveSettings& settings,
                const std::optional<SaveSettings::Salt>& salt) {
  const uint64_t size =
      save_container::kJournalHeaderSize + save_container::kRecordOverhead + 1 + content.size();
  if (size > gMaxFileSize)
    throw SaveError("cannot write save file '" + path + "': it would hold " + std::to_string(size) +
                    " bytes, more than the save store's limit of " + std::to_string(gMaxFileSize));
  std::string bytes = save_container::Seal(content, settings, salt);
  gKnown.erase(path);
  WriteFile(path, bytes);
  auto st = StatPath(path);
  if (!st || static_cast<size_t>(st->st_size) != bytes.size()) return;
  Known k;
  TakeIdentity(k, *st);
  k.settings = settings.serial();
  k.journal = true;
  k.keyed = IsKeyed(content);
  k.header = bytes.substr(0, save_container::kJournalHeaderSize);
  k.nextRecord = 1;
  k.baseBytes = k.goodEnd = bytes.size();
  gKnown[path] = std::move(k);
}

// Appends one change to a journal file as the store knows it; false when the file should be
// written anew instead (its appended records would outgrow it, or it would pass the limit).
bool Append(const std::string& path, Known& k, std::string_view change, const SaveSettings& settings) {
  if (!k.journal || !k.keyed) return false;
  const std::string record = save_container::SealRecord(k.header, k.nextRecord, change, settings);
  if (k.journalBytes + record.size() > std::max(kMinJournalBytes, k.baseBytes / kJournalShare) ||
      k.goodEnd + record.size() > gMaxFileSize)
    return false;
  const Known before = k;
  gKnown.erase(path);  // trusted again only once the record is on the disk
  auto fail = [&](const char* what, int fd) {
    const std::string why = std::string(what) + " '" + path + "': " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw engine::IoError(why);
  };
  engine::FileFaults::Check(engine::FileOp::Write, path);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", -1);
  // A torn record after the good ones goes before the new one takes its place.
  if (static_cast<size_t>(before.size) != before.goodEnd &&
      ::ftruncate(fd, static_cast<off_t>(before.goodEnd)) != 0)
    fail("cannot cut", fd);
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t n =
        ::pwrite(fd, record.data() + done, record.size() - done, static_cast<off_t>(before.goodEnd + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write", fd);
    done += static_cast<size_t>(n);
  }
  try {
    engine::FileFaults::Check(engine::FileOp::Sync, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::fdatasync(fd) != 0) fail("cannot flush", fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail("cannot look at", fd);
  if (::close(fd) != 0) fail("cannot flush", -1);
  Known after = before;
  TakeIdentity(after, st);
  after.nextRecord = before.nextRecord + 1;
  after.journalBytes = before.journalBytes + record.size();
  after.goodEnd = before.goodEnd + record.size();
  if (static_cast<size_t>(st.st_size) == after.goodEnd) gKnown[path] = std::move(after);
  return true;
}

// Writes the live entries of `file` with `change` applied as a new file.
void Rewrite(const std::string& path, save_container::Opened& file, const std::string& change,
             const SaveSettings& settings) {
  file.records.push_back(change);
  WriteWhole(path, Encode(LiveEntries(file, path)), settings, file.salt);
}

// Applies one change to the keyed file at `path`: appended when the store knows the file, else
// after reading it (which also checks it), and written anew when the journal is full.
void ApplyChange(const std::string& path, const std::string& change, const SaveSettings* settings,
                 std::optional<save_container::Opened> file, bool read) {
  const SaveSettings& s = Use(settings);
  if (!read) {
    if (Known* k = Trusted(path, s); k && Append(path, *k, change, s)) return;
    file = OpenFile(path, settings);
  }
  if (!file) {
    file.emplace();  // a new file
    file->records.push_back(change);
    WriteWhole(path, Encode(LiveEntries(*file, path)), s, std::nullopt);
    return;
  }
  if (!IsKeyed(file->plain)) throw SaveError("'" + path + "' holds raw content, not keyed values");
  if (auto it = gKnown.find(path); it != gKnown.end() && Append(path, it->second, change, s)) return;
  Rewrite(path, *file, change, s);
}

}  // namespace

bool SaveFileStore::KeyExists(const std::string& key, const std::string& path, const SaveSettings* settings) {
  auto file = OpenFile(path, settings);
  return file && Find(*file, key, path).has_value();
}

std::optional<std::string> SaveFileStore::LoadText(const std::string& key, const std::string& typeName,
                                                   const std::string& path, const SaveSettings* settings) {
  auto file = OpenFile(path, settings);
  if (!file) return std::nullopt;
  auto e = Find(*file, key, path);
  if (!e) return std::nullopt;
  if (e->type != typeName)
    throw SaveError("key '" + key + "' in '" + path + "' holds a " + std::string(e->type) + ", not a " +
                    typeName);
  return std::string(e->value);
}

void SaveFileStore::SaveText(const std::string& key, const std::string& typeName, std::string_view text,
                             const std::string& path, const SaveSettings* settings) {
  ApplyChange(path, PutRecord(key, typeName, text), settings, std::nullopt, false);
}

bool SaveFileStore::DeleteKey(const std::string& key, const std::string& path, const SaveSettings* settings) {
  auto file = OpenFile(path, settings);
  if (!file || !Find(*file, key, path)) return false;
  ApplyChange(path, DeleteRecord(key), settings, std::move(file), true);
  return true;
}

void SaveFileStore::DeleteFile(const std::string& path) {
  gKnown.erase(path);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec) throw engine::IoError("cannot delete '" + path + "': " + ec.message());
}

std::string SaveFileStore::ReadRaw(const std::string& path, const SaveSettings* settings) {
  auto file = OpenFile(path, settings);
  if (!file) throw engine::IoError("cannot open '" + path + "': " + std::strerror(ENOENT));
  if (file->records.empty()) return std::move(file->plain);
  return Encode(LiveEntries(*file, path));
}

void SaveFileStore::WriteRaw(const std::string& path, std::string_view content,
                             const SaveSettings* settings) {
  // Keep the file's salt, so rewriting a file does not stretch the password again.
  // An unreadable old file just means a fresh salt.
  std::string head(save_container::kHeaderSize, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  WriteWhole(path, content, Use(settings), save_container::PeekSalt(head));
}

std::string SaveFileStore::SetAside(const std::string& path) {
  gKnown.erase(path);
  const fs::path p(path);
  const std::string stem = p.filename().string() + ".damaged-";
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::vector<std::string> copies;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, stem.size(), stem) == 0) copies.push_back(name);
  }
  std::sort(copies.begin(), copies.end());

  // "<stem><date>-<time>", and copies of the same second numbered after it ("-001", ...), so the
  // names sort in the order they were made.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[32];
  std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &tm);
  std::string name = stem + date;
  int same = 0;
  for (const auto& c : copies)
    if (c.compare(0, name.size(), name) == 0) ++same;
  if (same > 0) {
    for (;; ++same) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "-%03d", same);
      if (std::find(copies.begin(), copies.end(), name + suffix) == copies.end()) {
        name += suffix;
        break;
      }
    }
  }
  const std::string kept = (folder / name).string();
  engine::RenameDurable(path, kept);
  copies.push_back(name);
  std::sort(copies.begin(), copies.end());
  for (size_t i = 0; i + kMaxSetAside < copies.size(); ++i) {
    std::error_code gone;
    fs::remove_all(folder / copies[i], gone);
    if (gone) engine::Log::WarningF("cannot remove the old damaged save {0}: {1}", copies[i], gone.message());
  }
  return kept;
}

void SaveFileStore::SetMaxFileSize(uint64_t bytes) { gMaxFileSize = bytes; }
uint64_t SaveFileStore::MaxFileSize() { return gMaxFileSize; }

void SaveFileStore::ForgetFiles() {
  gKnown.clear();
  gSwept.clear();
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
