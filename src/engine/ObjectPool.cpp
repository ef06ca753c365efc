#include "engine/ObjectPool.h"

#include <algorithm>

#ifdef __linux__
#include <sys/mman.h>
#endif

#if BRIX_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define BRIX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define BRIX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BRIX_POISON(p, n) ((void)(p), (void)(n))
#define BRIX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine {
namespace {
// Chunks double from a few blocks up to about this size, so a kind used a handful of times costs
// little and a kind used by the million is a few dozen chunks on huge pages (at most one chunk of
// it unused).
constexpr size_t kMaxChunkBytes = 4 * 1024 * 1024;
constexpr size_t kHugePage = 2 * 1024 * 1024;
size_t ChunkAlign(size_t bytes, size_t align) {
  return bytes >= kHugePage ? std::max(align, kHugePage) : align;
}
}  // namespace

BlockPool::BlockPool(size_t blockSize, size_t alignment, bool chunked)
    : size_((std::max(blockSize, size_t{1}) + alignment - 1) / alignment * alignment),
      align_(alignment),
      chunked_(chunked) {}

BlockPool::~BlockPool() {
  for (auto [chunk, bytes] : chunks_) {
    BRIX_UNPOISON(chunk, bytes);
    ::operator delete(chunk, std::align_val_t(ChunkAlign(bytes, align_)));
  }
}

size_t BlockPool::liveBlocks() const {
  std::lock_guard lock(mutex_);
  return live_;
}

void BlockPool::Grow() {
  const size_t count = nextChunkBlocks_;
  free_.reserve(blocks_ + count);
  const size_t bytes = count * size_;
  // A chunk of huge-page size starts on a huge page and asks for huge pages, so a pass over a
  // big kind does not miss the address cache on every small page.
  const size_t align = ChunkAlign(bytes, align_);
  auto* chunk = static_cast<std::byte*>(::operator new(bytes, std::align_val_t(align)));
#ifdef __linux__
  if (bytes >= kHugePage) ::madvise(chunk, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
  try {
    chunks_.emplace_back(chunk, count * size_);
  } catch (...) {
    ::operator delete(chunk, std::align_val_t(align));
    throw;
  }
  BRIX_POISON(chunk, count * size_);
  next_ = chunk;
  end_ = chunk + count * size_;
  blocks_ += count;
  nextChunkBlocks_ = std::max(count, std::min(count * 2, kMaxChunkBytes / size_));
}

void* BlockPool::Allocate() {
  if (!chunked_) {
    void* p = ::operator new(size_, std::align_val_t(align_));
    std::lock_guard lock(mutex_);
    ++live_;
    return p;
  }
  std::lock_guard lock(mutex_);
  void* p;
  if (!free_.empty()) {
    p = free_.back();
    free_.pop_back();
  } else {
    if (next_ == end_) Grow();
    p = next_;
    next_ += size_;
  }
  BRIX_UNPOISON(p, size_);
  ++live_;
  return p;
}

void BlockPool::Free(void* block) noexcept {
  if (!block) return;
  if (!chunked_) {
    ::operator delete(block, std::align_val_t(align_));
    std::lock_guard lock(mutex_);
    --live_;
    return;
  }
  std::lock_guard lock(mutex_);
  BRIX_POISON(block, size_);
  free_.push_back(block);  // capacity reserved in Grow
  --live_;
}

}  // namespace engine
