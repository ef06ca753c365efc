#pragma once
// Pooled storage for scene objects and components. Each kind has a pool of equal blocks cut from
// chunks that grow with use, so objects of one kind made one after another lie side by side and
// a pass over them (the frame loop over behaviours) streams through memory instead of waiting for
// blocks scattered over the heap between other allocations. Freed blocks are reused first; a
// pool keeps its chunks for the life of the process, so the memory of a kind stays at its peak.
// Blocks may be freed on any thread.
//
// Under AddressSanitizer each block is a heap allocation of its own, so use after free, overruns
// and leaks of pooled objects are found as for any other object; the chunks are checked there by
// the pool's own tests, with free blocks poisoned.
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BRIX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIX_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef BRIX_ADDRESS_SANITIZER
#define BRIX_ADDRESS_SANITIZER 0
#endif

namespace engine {

class BlockPool {
 public:
  static constexpr bool kChunkedByDefault = !BRIX_ADDRESS_SANITIZER;

  BlockPool(size_t blockSize, size_t alignment, bool chunked = kChunkedByDefault);
  ~BlockPool();
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  void* Allocate();
  void Free(void* block) noexcept;

  size_t blockSize() const { return size_; }
  size_t liveBlocks() const;

  // The pool of blocks for objects of type T: one per type, made on first use, never destroyed
  // (blocks may come back after static destructors ran).
  template <class T>
  static BlockPool& For() {
    static BlockPool& pool = *new BlockPool(sizeof(T), alignof(T));
    return pool;
  }

 private:
  void Grow();

  const size_t size_;
  const size_t align_;
  const bool chunked_;
  mutable std::mutex mutex_;
  std::vector<void*> free_;  // reserved for every block of the chunks, so Free never allocates
  std::vector<std::pair<std::byte*, size_t>> chunks_;  // start, bytes
  std::byte* next_ = nullptr;                          // the unused rest of the newest chunk
  std::byte* end_ = nullptr;
  size_t blocks_ = 0;  // in all chunks
  size_t live_ = 0;
  size_t nextChunkBlocks_ = 4;
};

// An allocator over the pool of its value type, for the control blocks of pooled objects.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    return static_cast<T*>(BlockPool::For<T>().Allocate());
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n != 1)
      ::operator delete(p, std::align_val_t(alignof(T)));
    else
      BlockPool::For<T>().Free(p);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
struct PoolDelete {
  void operator()(T* p) const noexcept {
    p->~T();
    BlockPool::For<T>().Free(p);
  }
};

// Makes a T in its kind's pool. The object's block returns to the pool when the last owner lets
// go; its control block (separate, in a pool of its own) when the last weak handle does, so the
// objects themselves stay packed however long handles to them live.
template <class T, class... A>
std::shared_ptr<T> MakePooled(A&&... args) {
  BlockPool& pool = BlockPool::For<T>();
  void* block = pool.Allocate();
  T* p;
  try {
    p = ::new (block) T(std::forward<A>(args)...);
  } catch (...) {
    pool.Free(block);
    throw;
  }
  return std::shared_ptr<T>(p, PoolDelete<T>{}, PoolAllocator<T>{});
}

}  // namespace engine
