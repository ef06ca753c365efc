#include "engine/bundle/ZipIndex.h"

#include <zlib.h>

#include <algorithm>

namespace engine {

namespace {

constexpr size_t kEndRecord = 22, kCentralHeader = 46, kLocalHeader = 30, kZip64Locator = 20;
// libzip looks for the end record this far back from the end of the archive.
constexpr size_t kEndSearch = 0xFFFF + kEndRecord + kZip64Locator;
// General purpose flags that change nothing about reading: the deflate level (bits 1, 2) and
// UTF-8 names (bit 11).
constexpr uint16_t kHarmlessFlags = 0x0806;
constexpr uint16_t kStored = 0, kDeflated = 8;
// Deflated entries up to this size are inflated in one step into a buffer of their claimed size;
// larger ones grow by what they really hold, through libzip.
constexpr uint32_t kOneStepInflate = 1u << 20;

uint16_t U16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}
uint32_t U32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(U16(s, at)) | static_cast<uint32_t>(U16(s, at + 2)) << 16;
}

bool PlainName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// One inflate state per thread, reset for every entry instead of allocated.
struct Inflater {
  z_stream stream{};
  bool ready = false;
  Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

}  // namespace

std::optional<ZipIndex> ZipIndex::Read(std::string_view archive) {
  const size_t n = archive.size();
  if (n < kEndRecord) return std::nullopt;
  const size_t end = n - kEndRecord;
  if (archive.compare(end, 4, "PK\x05\x06") != 0) return std::nullopt;
  const uint16_t count = U16(archive, end + 10);
  const uint32_t cdSize = U32(archive, end + 12), cdOffset = U32(archive, end + 16);
  if (U16(archive, end + 4) != 0 || U16(archive, end + 6) != 0 || U16(archive, end + 8) != count ||
      count == 0 || count == 0xFFFF || U16(archive, end + 20) != 0 || uint64_t(cdOffset) + cdSize != end)
    return std::nullopt;
  if (end >= kZip64Locator && archive.compare(end - kZip64Locator, 4, "PK\x06\x07") == 0) return std::nullopt;
  // Another end record where libzip looks for one could make it read the archive otherwise.
  const size_t searchFrom = n > kEndSearch ? n - kEndSearch : 0;
  if (archive.substr(searchFrom, end - searchFrom + 3).find("PK\x05\x06") != std::string_view::npos)
    return std::nullopt;

  ZipIndex index;
  index.archive_ = archive;
  index.entries_.reserve(count);
  size_t at = cdOffset;
  uint64_t previousEnd = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (end - at < kCentralHeader || archive.compare(at, 4, "PK\x01\x02") != 0) return std::nullopt;
    const uint16_t flags = U16(archive, at + 8), method = U16(archive, at + 10);
    const uint16_t nameLength = U16(archive, at + 28);
    const uint32_t local = U32(archive, at + 42);
    Entry e;
    e.crc = U32(archive, at + 16);
    e.compressedSize = U32(archive, at + 20);
    e.size = U32(archive, at + 24);
    e.deflated = method == kDeflated;
    if ((flags & ~kHarmlessFlags) != 0 || (method != kStored && method != kDeflated) ||
        U16(archive, at + 30) != 0 || U16(archive, at + 32) != 0 || U16(archive, at + 34) != 0 ||
        e.compressedSize == 0xFFFFFFFF || e.size == 0xFFFFFFFF || local == 0xFFFFFFFF ||
        (!e.deflated && e.compressedSize != e.size) || end - at - kCentralHeader < nameLength)
      return std::nullopt;
    e.name = archive.substr(at + kCentralHeader, nameLength);
    if (!PlainName(e.name)) return std::nullopt;
    // The local header repeats the central one (version needed, flags, method, time, date, CRC,
    // sizes, name) and the data ends before the next entry and the central directory.
    if (local < previousEnd || local > cdOffset || cdOffset - local < kLocalHeader ||
        archive.compare(local, 4, "PK\x03\x04") != 0 ||
        archive.compare(local + 4, 24, archive.substr(at + 6, 24)) != 0 || U16(archive, local + 28) != 0)
      return std::nullopt;
    e.dataOffset = uint64_t(local) + kLocalHeader + nameLength;
    if (e.dataOffset + e.compressedSize > cdOffset ||
        archive.compare(local + kLocalHeader, nameLength, e.name) != 0)
      return std::nullopt;
    previousEnd = e.dataOffset + e.compressedSize;
    index.entries_.push_back(e);
    at += kCentralHeader + nameLength;
  }
  if (at != end) return std::nullopt;

  index.byName_.resize(count);
  for (uint32_t i = 0; i < count; ++i) index.byName_[i] = i;
  const auto& entries = index.entries_;
  std::sort(index.byName_.begin(), index.byName_.end(),
            [&](uint32_t a, uint32_t b) { return entries[a].name < entries[b].name; });
  for (uint32_t i = 1; i < count; ++i)
    if (entries[index.byName_[i - 1]].name == entries[index.byName_[i]].name) return std::nullopt;
  return index;
}

int64_t ZipIndex::Locate(std::string_view name) const {
  auto it = std::lower_bound(byName_.begin(), byName_.end(), name,
                             [&](uint32_t i, std::string_view n) { return entries_[i].name < n; });
  return it != byName_.end() && entries_[*it].name == name ? int64_t(*it) : -1;
}

std::optional<std::string> ZipIndex::Extract(uint64_t index, uint64_t limit) const {
  const Entry& e = entries_[index];
  if (e.size > limit || (e.deflated && e.size > kOneStepInflate)) return std::nullopt;
  const std::string_view data = archive_.substr(e.dataOffset, e.compressedSize);
  std::string out;
  if (!e.deflated) {
    out.assign(data);
  } else {
    thread_local Inflater inflater;
    z_stream& z = inflater.stream;
    if (!inflater.ready || inflateReset(&z) != Z_OK) return std::nullopt;
    // One byte more than claimed: an entry that fills it holds more than its header says.
    out.resize(size_t(e.size) + 1);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.avail_in != 0 || z.total_out != e.size)
      return std::nullopt;
    out.resize(e.size);
  }
  if (crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())) != e.crc)
    return std::nullopt;
  return out;
}

}  // namespace engine
