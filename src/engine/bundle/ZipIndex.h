#pragma once
// The entries of a zip archive held in memory, read straight from its central directory when the
// archive has the plain shape brix-bundle writes: one disk, no archive or entry comments, no
// extra fields, no Zip64, no encryption, no data descriptors, printable ASCII names without
// repeats, stored or deflated entries laid one after another, each local header repeating its
// central one. That is the common case and costs no allocation per entry; libzip reads every
// other archive, and every entry this index does not answer, and says what is wrong with it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ZipIndex {
 public:
  struct Entry {
    std::string_view name;
    uint64_t dataOffset = 0;
    uint32_t compressedSize = 0, size = 0, crc = 0;
    bool deflated = false;
  };

  // The index of `archive`, or nullopt when it is not of that shape (it may still be a zip that
  // libzip reads). `archive` must outlive the index.
  static std::optional<ZipIndex> Read(std::string_view archive);

  uint64_t size() const { return entries_.size(); }
  const Entry& entry(uint64_t index) const { return entries_[index]; }
  // The index of the entry of that name (the same as libzip's), or -1.
  int64_t Locate(std::string_view name) const;
  // The entry's bytes when they are exactly what its header gives, size and CRC; nullopt when
  // they are not, or when the entry claims more than `limit` bytes or a deflated entry more than
  // it is worth holding at once, for libzip to read or refuse.
  std::optional<std::string> Extract(uint64_t index, uint64_t limit) const;

 private:
  std::string_view archive_;
  std::vector<Entry> entries_;    // in central directory order
  std::vector<uint32_t> byName_;  // entry indices sorted by name
};

}  // namespace engine
