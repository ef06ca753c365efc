#pragma once
// A first-in first-out queue on one ring buffer. Cells cycle through a list's pool every few
// frames while it scrolls; a ring reuses its slots, so that cycle allocates nothing once the
// buffer has grown to the largest pool seen.
#include <cstddef>
#include <utility>
#include <vector>

namespace brix {

template <class T>
class CellQueue {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

  void push(T v) {
    if (count_ == ring_.size()) Grow();
    ring_[(head_ + count_) % ring_.size()] = std::move(v);
    ++count_;
  }
  // The oldest element, removed. The queue must not be empty.
  T pop() {
    T v = std::move(ring_[head_]);
    ring_[head_] = T();
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return v;
  }
  // The i-th oldest element.
  const T& operator[](size_t i) const { return ring_[(head_ + i) % ring_.size()]; }

 private:
  void Grow() {
    std::vector<T> bigger(ring_.empty() ? 16 : ring_.size() * 2);
    for (size_t i = 0; i < count_; ++i) bigger[i] = std::move(ring_[(head_ + i) % ring_.size()]);
    ring_ = std::move(bigger);
    head_ = 0;
  }

  std::vector<T> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace brix
