/*
 * Adds words to an open-addressing table that doubles as it fills, with the characters in one
 * shared pool and one summary bit set for each word's hash.
 */
#include "filter/WordSet.h"

namespace brix {

void WordSet::Insert(std::u16string_view word) {
  if (word.empty() || Contains(word)) return;
  // Grown before Home is taken, since Grow changes mask_. At most half the slots are ever used, so
  // each probing loop meets an empty slot and ends.
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const uint64_t hash = Hash(word);
  size_t i = Home(hash);
  while (slots_[i].length != 0) i = (i + 1) & mask_;
  slots_[i] = {hash, uint32_t(pool_.size()), uint32_t(word.size())};
  const size_t bit = size_t(hash >> 32) & summaryMask_;
  summary_[bit >> 6] |= uint64_t(1) << (bit & 63);
  pool_.append(word);
  ++count_;
}

void WordSet::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  mask_ = slots_.size() - 1;
  // 32 bits per slot, 64 or more per word: at most 1 in 64 non-words gets past the summary.
  summary_.assign(slots_.size() / 2, 0);
  summaryMask_ = summary_.size() * 64 - 1;
  for (const Slot& s : old) {
    if (s.length == 0) continue;
    const size_t bit = size_t(s.hash >> 32) & summaryMask_;
    summary_[bit >> 6] |= uint64_t(1) << (bit & 63);
    size_t i = Home(s.hash);
    while (slots_[i].length != 0) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

}  // namespace brix
