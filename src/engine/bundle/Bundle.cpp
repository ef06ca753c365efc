#include "engine/bundle/Bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <unordered_map>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/assets/AppScope.h"
#include "engine/assets/AssetFiles.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/LoadedBundles.h"
#include "engine/assets/Sprite.h"
#include "engine/bundle/TocReader.h"
#include "engine/bundle/Worker.h"
#include "engine/bundle/ZipIndex.h"

namespace engine {

// libzip turns zip time stamps into local time through the C library's time zone state when it
// opens an archive or reads an entry's details; those calls go through one lock so the loading
// thread and the main thread never do that at the same moment.
static std::mutex& ZipTimeMutex() {
  static std::mutex m;
  return m;
}

// libzip converts every entry's date twice per open (central directory and local header) with
// mktime. With TZ unset the C library looks at its zone file again on every call; naming that
// same file in TZ, once before any thread starts, gives the same local time and lets it keep
// the rules it has read.
[[maybe_unused]] static const bool kZoneNamed = [] {
  if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
  return true;
}();

// libzip's view of an archive held in memory; throws AssetError with libzip's reason.
static zip_t* OpenInMemory(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  auto fail = [&]() -> AssetError {
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return AssetError(why);
  };
  std::lock_guard timeLock(ZipTimeMutex());
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!src) throw fail();
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!z) {
    zip_source_free(src);
    throw fail();
  }
  return z;
}

struct TocEntry {
  AssetKind kind = AssetKind::Any;
  std::string entry;
  std::string meta;  // JSON text, "" for none
  zip_uint64_t index = 0;
};

// The open archive and its table of contents; shared with loads still running on the loading
// thread, so releasing a bundle never pulls the archive from under them.
struct BundleData {
  std::string name;
  std::vector<std::string> dependencies;
  std::map<std::string, TocEntry> assets;
  std::mutex mutex;
  std::string bytes;  // the whole file, for small bundles
  // The entries of a small bundle of the plain shape, read without libzip.
  std::optional<ZipIndex> index;
  // libzip's view: of every other bundle, and of a plain one once the index leaves an entry to it.
  zip_t* zip = nullptr;

  ~BundleData() {
    if (zip) zip_discard(zip);
  }

  // The entry's index, or -1.
  int64_t Locate(const std::string& entry) const {
    return index ? index->Locate(entry) : zip_name_locate(zip, entry.c_str(), 0);
  }

  std::string Read(const TocEntry& e) {
    std::lock_guard lock(mutex);
    if (index) {
      if (auto read = index->Extract(e.index, Bundle::kMaxEntrySize)) return std::move(*read);
      // Not as its header gives: libzip reads it again and says what is wrong.
      if (!zip) {
        try {
          zip = OpenInMemory(bytes);
        } catch (const AssetError& x) {
          throw AssetError("entry '" + e.entry + "' cannot be read: " + x.what());
        }
      }
    }
    zip_stat_t st;
    zip_stat_init(&st);
    int statResult;
    {
      std::lock_guard timeLock(ZipTimeMutex());
      statResult = zip_stat_index(zip, e.index, 0, &st);
    }
    if (statResult != 0 || !(st.valid & ZIP_STAT_SIZE))
      throw AssetError("entry '" + e.entry + "' cannot be read: " + zip_strerror(zip));
    if (st.size > Bundle::kMaxEntrySize)
      throw AssetError("entry '" + e.entry + "' gives its size as " + std::to_string(st.size) +
                       " bytes, more than the " + std::to_string(Bundle::kMaxEntrySize) +
                       " an entry may hold");
    zip_file_t* f = zip_fopen_index(zip, e.index, 0);
    if (!f) throw AssetError("entry '" + e.entry + "' cannot be opened: " + zip_strerror(zip));
    // The size in the header is only a claim: memory grows with what the entry really holds, and
    // reading one byte past the claim shows an entry that holds more. Reading to the end is what
    // makes libzip check the CRC.
    constexpr size_t kFirstStep = 1u << 20;
    const size_t claimed = static_cast<size_t>(st.size);
    std::string bytes(std::min(claimed + 1, kFirstStep), '\0');
    size_t have = 0;
    std::string err;
    bool sizeMismatch = false;  // libzip's own finding that the entry is not as long as claimed
    for (;;) {
      if (have == bytes.size()) {
        if (have > claimed) break;
        bytes.resize(std::min(claimed + 1, 2 * have));
      }
      zip_int64_t n = zip_fread(f, bytes.data() + have, bytes.size() - have);
      if (n < 0) {
        err = zip_file_strerror(f);
        sizeMismatch = zip_error_code_zip(zip_file_get_error(f)) == ZIP_ER_INCONS;
        break;
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
    zip_fclose(f);
    if (!err.empty() && !sizeMismatch) throw AssetError("entry '" + e.entry + "' is damaged: " + err);
    if (have != claimed || sizeMismatch)
      throw AssetError("entry '" + e.entry + "' is damaged: it holds " +
                       (have >= claimed ? "more" : "fewer") + " bytes than the " + std::to_string(claimed) +
                       " its header gives");
    bytes.resize(have);
    return bytes;
  }
};

namespace {

// Bundles up to this size are read into memory in one go: reading their entries then costs no
// seek and no system call, which is most of the price of a small asset.
constexpr uintmax_t kInMemoryBundle = 4u << 20;

// A bundle file opened once for everything its load needs: its identity and its bytes come from
// the same open, so they describe the same file.
struct OpenFile {
  int fd = -1;
  struct stat st {};
  bool statted = false;

  explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd >= 0) statted = ::fstat(fd, &st) == 0;
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Reads the whole file into `bytes` when it is at most `limit` bytes long (one size query, one
// read); false when it is larger or cannot be read that way, for zip_open to try.
bool ReadSmallFile(OpenFile& file, uintmax_t limit, std::string& bytes) {
  if (file.fd < 0 || !file.statted || !S_ISREG(file.st.st_mode) || uintmax_t(file.st.st_size) > limit)
    return false;
  bytes.assign(static_cast<size_t>(file.st.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  file.Close();
  return true;
}

// The checks of an asset of the table of contents, in the order their errors are reported.
AssetKind CheckedKind(const std::string& assetPath, const std::string& kindName) {
  const AssetKind kind = AssetKindFromName(kindName);
  if (kind == AssetKind::Any)
    throw AssetError("asset '" + assetPath + "' has the unknown kind '" + kindName + "'");
  return kind;
}
void PlaceEntry(const BundleData& data, const std::string& assetPath, TocEntry& e) {
  if (!IsSafeRelativePath(e.entry))
    throw AssetError("asset '" + assetPath + "' names the entry '" + e.entry + "' outside the bundle");
  zip_int64_t i = data.Locate(e.entry);
  if (i < 0) throw AssetError("asset '" + assetPath + "' names the missing entry '" + e.entry + "'");
  e.index = static_cast<zip_uint64_t>(i);
}

std::shared_ptr<BundleData> OpenBundle(const std::string& path, OpenFile& file) {
  auto data = std::make_shared<BundleData>();
  const bool inMemory = ReadSmallFile(file, kInMemoryBundle, data->bytes);
  file.Close();
  if (inMemory) {
    data->index = ZipIndex::Read(data->bytes);
    if (!data->index) data->zip = OpenInMemory(data->bytes);
  } else {
    std::lock_guard timeLock(ZipTimeMutex());
    int code = 0;
    data->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!data->zip) {
      zip_error_t error;
      zip_error_init(&error);
      zip_error_set(&error, code, 0);
      std::string why = zip_error_strerror(&error);
      zip_error_fini(&error);
      throw AssetError(why);
    }
  }
  zip_int64_t tocIndex = data->Locate("bundle.json");
  if (tocIndex < 0) throw AssetError("no table of contents bundle.json");
  TocEntry tocEntry;
  tocEntry.entry = "bundle.json";
  tocEntry.index = static_cast<zip_uint64_t>(tocIndex);
  const std::string text = data->Read(tocEntry);
  if (auto usual = ReadUsualToc(text)) {
    data->name = std::move(usual->name);
    data->dependencies = std::move(usual->dependencies);
    for (auto& [assetPath, a] : usual->assets) {
      TocEntry e;
      e.kind = CheckedKind(assetPath, a.kind);
      e.entry = std::move(a.entry);
      PlaceEntry(*data, assetPath, e);
      e.meta = std::move(a.meta);
      data->assets.emplace(assetPath, std::move(e));
    }
    return data;
  }
  // Not of the usual shape: the document says what is wrong, or reads what is unusual but valid.
  nlohmann::json toc;
  try {
    toc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw AssetError(std::string("bundle.json is not valid JSON: ") + e.what());
  }
  try {
    data->name = toc.at("name").get<std::string>();
    if (auto d = toc.find("dependencies"); d != toc.end())
      data->dependencies = d->get<std::vector<std::string>>();
    for (const auto& [assetPath, a] : toc.at("assets").items()) {
      TocEntry e;
      e.kind = CheckedKind(assetPath, a.at("kind").get<std::string>());
      e.entry = a.at("entry").get<std::string>();
      PlaceEntry(*data, assetPath, e);
      if (auto m = a.find("meta"); m != a.end() && !m->is_null()) e.meta = m->dump();
      data->assets.emplace(assetPath, std::move(e));
    }
  } catch (const nlohmann::json::exception& e) {
    throw AssetError(std::string("bundle.json is malformed: ") + e.what());
  }
  return data;
}

// The identity of a file for the refusal to load it twice: the same for every path that reaches
// it, taken from one stat (resolving the path takes several per folder). Size and time stamp
// keep a new file that reuses a deleted one's inode from passing for it.
std::string FileKey(const struct stat& st) {
  std::string key;
  key.reserve(64);
  const auto put = [&](auto value, std::string_view after) {
    char digits[24];
    key.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    key += after;
  };
  put(st.st_dev, ":");
  put(st.st_ino, ":");
  put(st.st_size, ":");
  put(st.st_mtim.tv_sec, ".");
  put(st.st_mtim.tv_nsec, "");
  return key;
}
std::string FileKey(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "path " + path;
  return FileKey(st);
}
// The key of an opened file: its own stat when the open gave one.
std::string FileKey(const OpenFile& file, const std::string& path) {
  return file.statted ? FileKey(file.st) : FileKey(path);
}

struct Table {
  // Hashed: a game holds hundreds of bundles, and every load looks its file key up several times.
  std::unordered_map<std::string, std::shared_ptr<Bundle>> loaded;  // by file key
  std::unordered_map<std::string_view, Bundle*> byName;             // the same bundles by name
  std::unordered_map<std::string, std::weak_ptr<BundleRequest>> loading;
  AppScope scope;

  void Add(const std::string& key, const std::shared_ptr<Bundle>& b) {
    loaded[key] = b;
    byName[b->name()] = b.get();
  }
  void Remove(decltype(loaded)::iterator it) {
    byName.erase(it->second->name());
    loaded.erase(it);
  }
};
Table& table() {
  static Table t;
  if (t.scope.Renew()) {
    // The app that loaded these has ended: its bundles and their objects go with it.
    auto old = std::move(t.loaded);
    t.loaded.clear();
    t.byName.clear();
    t.loading.clear();
    for (auto& [key, b] : old) b->Unload(true);
  }
  return t;
}

// Why the file cannot be loaded now, or "".
std::string Refusal(const std::string& key) {
  // A load that finished while nobody polled it (its waiter went away) is taken over now.
  if (auto it = table().loading.find(key); it != table().loading.end()) {
    if (auto r = it->second.lock())
      r->isDone();
    else
      table().loading.erase(it);
  }
  if (table().loaded.count(key)) return "the same file is already loaded";
  if (table().loading.count(key)) return "the same file is being loaded";
  return {};
}

std::string NameConflict(const BundleData& d) {
  if (Bundle::FindLoaded(d.name)) return "another bundle named '" + d.name + "' is already loaded";
  return {};
}

}  // namespace

Bundle::Bundle(std::shared_ptr<BundleData> data, std::string path, std::string key)
    : data_(std::move(data)), path_(std::move(path)), key_(std::move(key)) {}
Bundle::~Bundle() = default;

const std::string& Bundle::name() const { return data_->name; }
const std::vector<std::string>& Bundle::dependencies() const { return data_->dependencies; }
bool Bundle::Contains(const std::string& assetPath) const { return data_->assets.count(assetPath) > 0; }
AssetKind Bundle::KindOf(const std::string& assetPath) const {
  auto it = data_->assets.find(assetPath);
  return it == data_->assets.end() ? AssetKind::Any : it->second.kind;
}
std::vector<std::string> Bundle::AllAssetNames() const {
  std::vector<std::string> out;
  for (const auto& [p, e] : data_->assets) out.push_back(p);
  return out;
}

namespace {
// LoadFromFile, or with `shareLoaded` the bundle already loaded from that file.
Ref<Bundle> Load(const std::string& path, bool shareLoaded) {
  OpenFile file(path);
  const std::string key = FileKey(file, path);
  if (auto why = Refusal(key); !why.empty()) {
    if (auto it = table().loaded.find(key); shareLoaded && it != table().loaded.end())
      return Ref<Bundle>(it->second);
    Log::Error("bundle '" + path + "' cannot be loaded: " + why);
    return nullptr;
  }
  std::shared_ptr<BundleData> data;
  try {
    data = OpenBundle(path, file);
  } catch (const std::exception& e) {
    Log::Error("bundle '" + path + "' cannot be loaded: " + e.what());
    return nullptr;
  }
  if (auto why = NameConflict(*data); !why.empty()) {
    Log::Error("bundle '" + path + "' cannot be loaded: " + why);
    return nullptr;
  }
  auto b = std::make_shared<Bundle>(std::move(data), path, key);
  table().Add(key, b);
  return Ref<Bundle>(b);
}
}  // namespace

Ref<Bundle> Bundle::LoadFromFile(const std::string& path) { return Load(path, false); }
Ref<Bundle> Bundle::FindOrLoadFromFile(const std::string& path) { return Load(path, true); }

std::shared_ptr<BundleRequest> Bundle::LoadFromFileAsync(const std::string& path) {
  auto r = std::make_shared<BundleRequest>();
  r->path_ = path;
  auto file = std::make_shared<OpenFile>(path);
  r->key_ = FileKey(*file, path);
  if (auto why = Refusal(r->key_); !why.empty()) {
    r->error_ = "bundle '" + path + "' cannot be loaded: " + why;
    r->key_.clear();  // not ours to clear from the loading set
    r->MarkReady();
    return r;
  }
  table().loading[r->key_] = r;
  Worker::Post([r, file] {
    try {
      r->data_ = OpenBundle(r->path_, *file);
    } catch (const std::exception& e) {
      r->error_ = "bundle '" + r->path_ + "' cannot be loaded: " + e.what();
    }
    file->Close();
    r->MarkReady();
  });
  return r;
}

void BundleRequest::Finish() {
  if (!key_.empty()) table().loading.erase(key_);
  if (error_.empty() && data_) {
    if (auto why = NameConflict(*data_); !why.empty())
      error_ = "bundle '" + path_ + "' cannot be loaded: " + why;
  }
  if (!error_.empty()) {
    Log::Error(error_);
    data_.reset();
    return;
  }
  auto b = std::make_shared<Bundle>(std::move(data_), path_, key_);
  table().Add(key_, b);
  bundle_ = Ref<Bundle>(b);
}

std::vector<Bundle*> Bundle::AllLoaded() {
  std::vector<Bundle*> out;
  for (const auto& [k, b] : table().loaded) out.push_back(b.get());
  return out;
}

Bundle* Bundle::FindLoadedFile(const std::string& path) {
  auto& t = table();
  auto it = t.loaded.find(FileKey(path));
  return it == t.loaded.end() ? nullptr : it->second.get();
}

Bundle* Bundle::FindLoaded(std::string_view name) {
  auto& byName = table().byName;
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

void Bundle::UnloadAllBundles(bool unloadAllLoadedObjects) {
  auto all = table().loaded;
  for (auto& [k, b] : all) b->Unload(unloadAllLoadedObjects);
}

std::shared_ptr<Asset> Bundle::Adopt(const std::string& key, std::shared_ptr<Asset> decoded) {
  auto [it, added] = loaded_.emplace(key, std::move(decoded));
  return it->second;
}

namespace {
// A texture may be asked for by the path of a sprite: the sprite's texture answers.
bool TextureOfSprite(AssetKind wanted, AssetKind stored) {
  return wanted == AssetKind::Texture && stored == AssetKind::Sprite;
}
Ref<Asset> AsWanted(const Ref<Asset>& a, AssetKind wanted) {
  auto* s = dynamic_cast<Sprite*>(a.get());
  if (s && wanted == AssetKind::Texture) return Ref<Asset>(std::shared_ptr<Asset>(s->textureShared()));
  return a;
}
}  // namespace

Ref<Asset> Bundle::LoadAsset(const std::string& assetPath, AssetKind kind) {
  auto it = data_->assets.find(assetPath);
  if (it == data_->assets.end()) return nullptr;
  if (TextureOfSprite(kind, it->second.kind)) return AsWanted(LoadAsset(assetPath, AssetKind::Sprite), kind);
  if (kind != AssetKind::Any && kind != it->second.kind) return nullptr;
  if (auto l = loaded_.find(assetPath); l != loaded_.end()) return Ref<Asset>(l->second);
  try {
    auto decoded = DecodeAsset(it->second.kind, assetPath, data_->Read(it->second), it->second.meta,
                               data_->name, data_->dependencies);
    return Ref<Asset>(Adopt(assetPath, std::move(decoded)));
  } catch (const std::exception& e) {
    Log::Error("bundle '" + name() + "': asset '" + assetPath + "' cannot be read: " + e.what());
    return nullptr;
  }
}

std::shared_ptr<AssetRequest> Bundle::LoadAssetAsync(const std::string& assetPath, AssetKind kind) {
  auto r = std::make_shared<AssetRequest>();
  r->owner_ = Ref<Bundle>(this);
  r->path_ = assetPath;
  r->kind_ = kind;
  auto it = data_->assets.find(assetPath);
  if (it == data_->assets.end() ||
      (kind != AssetKind::Any && kind != it->second.kind && !TextureOfSprite(kind, it->second.kind))) {
    r->MarkReady();
    return r;
  }
  if (auto l = loaded_.find(assetPath); l != loaded_.end()) {
    r->decoded_ = l->second;
    r->MarkReady();
    return r;
  }
  Worker::Post([r, data = data_, entry = it->second, assetPath] {
    try {
      r->decoded_ =
          DecodeAsset(entry.kind, assetPath, data->Read(entry), entry.meta, data->name, data->dependencies);
    } catch (const std::exception& e) {
      r->error_ = "bundle '" + data->name + "': asset '" + assetPath + "' cannot be read: " + e.what();
    }
    r->MarkReady();
  });
  return r;
}

void AssetRequest::Finish() {
  if (!error_.empty()) Log::Error(error_);
  Bundle* owner = owner_.get();
  if (owner && decoded_) asset_ = AsWanted(Ref<Asset>(owner->Adopt(path_, std::move(decoded_))), kind_);
  decoded_.reset();
}

void Bundle::Unload(bool unloadAllLoadedObjects) {
  auto& t = table();
  auto it = t.loaded.find(key_);
  std::shared_ptr<Bundle> self;  // keeps this alive until the end of the call
  if (it != t.loaded.end() && it->second.get() == this) {
    self = it->second;
    t.Remove(it);
  } else if (loaded_.empty()) {
    return;
  }
  for (auto& [p, a] : loaded_) {
    if (unloadAllLoadedObjects)
      AssetStore::Unload(*a);
    else
      AssetStore::Keep(a);
  }
  loaded_.clear();
}

namespace {

// Templates and scene files (the assets folder, below this one) find the loaded bundles' assets
// through these; set before main, and this file is in every program that can load a bundle.
[[maybe_unused]] const bool kLookupsInstalled = [] {
  LoadedBundles().inBundle = [](const std::string& bundle, const std::string& path,
                                AssetKind kind) -> Ref<Asset> {
    Bundle* b = Bundle::FindLoaded(bundle);
    return b ? b->LoadAsset(path, kind) : nullptr;
  };
  LoadedBundles().inAnyBundle = [](const std::string& path, AssetKind kind) -> Ref<Asset> {
    for (Bundle* b : Bundle::AllLoaded())
      if (auto a = b->LoadAsset(path, kind)) return a;
    return nullptr;
  };
  return true;
}();

}  // namespace

}  // namespace engine
