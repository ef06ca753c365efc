#pragma once
// The set of normalised forbidden words. Matching asks it for a growing candidate at almost every
// position of a text, so it is one flat open-addressing table over one pool of code units, and a
// lookup takes the candidate's hash from the caller, who extends it one code unit at a time.
// Nearly every candidate is not a word: a one-bit-per-hash summary small enough to stay in the
// fastest cache turns most of them away before the table is touched.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brix {

class WordSet {
 public:
  static constexpr uint64_t kHashSeed = 0xCBF29CE484222325ull;  // 64-bit FNV-1a
  static uint64_t HashStep(uint64_t h, char16_t c) { return (h ^ c) * 0x100000001B3ull; }
  static uint64_t Hash(std::u16string_view s) {
    uint64_t h = kHashSeed;
    for (char16_t c : s) h = HashStep(h, c);
    return h;
  }

  // Adds a non-empty word; nothing happens when it is there already.
  void Insert(std::u16string_view word);
  bool Contains(std::u16string_view word) const { return Contains(word, Hash(word)); }
  // `hash` must be Hash(word).
  bool Contains(std::u16string_view word, uint64_t hash) const {
    if (slots_.empty()) return false;
    const size_t bit = size_t(hash >> 32) & summaryMask_;
    if (!(summary_[bit >> 6] >> (bit & 63) & 1)) return false;
    for (size_t i = Home(hash);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.length == 0) return false;
      if (s.hash == hash && s.length == word.size() &&
          std::u16string_view(pool_.data() + s.offset, s.length) == word)
        return true;
    }
  }
  size_t size() const { return count_; }

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t offset = 0;
    uint32_t length = 0;  // 0: empty
  };
  size_t Home(uint64_t hash) const { return size_t(hash ^ (hash >> 29)) & mask_; }
  void Grow();

  std::u16string pool_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  std::vector<uint64_t> summary_;  // bit (hash >> 32) & summaryMask_ of every word
  size_t summaryMask_ = 0;
  size_t count_ = 0;
};

}  // namespace brix
