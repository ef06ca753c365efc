/*
 * Exercises the block allocator on its own, with blocks taken and freed directly, and then through
 * MakePooled and scene components, which draw their memory from it. The number of live blocks is
 * the main witness: it must rise with each allocation and fall back once the owner is gone. Pools
 * obtained with BlockPool::For are shared by everything of that type, so those tests compare with
 * a count taken beforehand instead of with zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/App.h"
#include "engine/ObjectPool.h"
#include "engine/TestApp.h"

using namespace engine;

namespace {
// The counter is static and outlives a test, so a test sets it to zero before relying on it.
struct Counted : Behaviour {
  static inline int destroyed = 0;
  ~Counted() override { ++destroyed; }
};

// Can fail inside its constructor, at a point where the block for it has already been taken.
struct Refuses {
  explicit Refuses(bool refuse) {
    if (refuse) throw std::runtime_error("refused");
  }
};
}  // namespace

TEST(BlockPool, BlocksAreAlignedAndDistinctForEverySizeAndAlignment) {
  struct Case {
    size_t size, align;
  };
  for (Case c : {Case{1, 1}, Case{24, 8}, Case{40, 8}, Case{64, 64}, Case{80, 16}, Case{200, 8}}) {
    for (bool chunked : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.size << "/" << c.align << (chunked ? " chunked" : " heap"));
      BlockPool pool(c.size, c.align, chunked);
      std::vector<std::uintptr_t> blocks;
      for (int i = 0; i < 300; ++i) blocks.push_back(reinterpret_cast<std::uintptr_t>(pool.Allocate()));
      // Once the addresses are sorted, comparing each one with its neighbour is enough to rule out
      // an overlap between any two blocks.
      std::sort(blocks.begin(), blocks.end());
      for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i] % c.align, 0u);
        if (i) {
          EXPECT_GE(blocks[i] - blocks[i - 1], c.size) << "blocks overlap";
        }
      }
      EXPECT_EQ(pool.liveBlocks(), 300u);
      for (auto b : blocks) pool.Free(reinterpret_cast<void*>(b));
      EXPECT_EQ(pool.liveBlocks(), 0u);
    }
  }
}

TEST(BlockPool, BlocksMadeInARowLieSideBySideAndFreedOnesAreReused) {
  BlockPool pool(64, 8, true);
  std::vector<std::byte*> blocks;
  for (int i = 0; i < 1000; ++i) blocks.push_back(static_cast<std::byte*>(pool.Allocate()));
  int breaks = 0;
  // Counts each place where a block does not start right at the end of the one before, 64 bytes
  // on.
  for (size_t i = 1; i < blocks.size(); ++i) breaks += blocks[i] != blocks[i - 1] + 64;
  EXPECT_LE(breaks, 12) << "blocks made together should sit together";

  pool.Free(blocks[10]);
  pool.Free(blocks[500]);
  void* again1 = pool.Allocate();
  void* again2 = pool.Allocate();
  // Which of the two freed blocks comes back first is left open; only their reuse is required.
  EXPECT_TRUE((again1 == blocks[500] && again2 == blocks[10]) ||
              (again1 == blocks[10] && again2 == blocks[500]))
      << "a pool grows only when no freed block is left";
  EXPECT_EQ(pool.liveBlocks(), 1000u);
  // Blocks 10 and 500 were handed out again at the same addresses, so walking the original list
  // frees each of the 1000 live blocks exactly once.
  for (size_t i = 0; i < blocks.size(); ++i) pool.Free(blocks[i]);
}

TEST(BlockPool, BlocksFreedOnOtherThreadsWhileTheMainThreadAllocates) {
  BlockPool pool(48, 8);
  constexpr int kThreads = 4, kPerThread = 2000;
  std::vector<std::vector<void*>> batches(kThreads);
  for (auto& b : batches)
    for (int i = 0; i < kPerThread; ++i) b.push_back(pool.Allocate());
  std::vector<std::thread> threads;
  // Each thread frees only its own batch, so no block is freed twice while the main thread keeps
  // allocating.
  for (auto& b : batches)
    threads.emplace_back([&pool, &b] {
      for (void* p : b) pool.Free(p);
    });
  std::vector<void*> mine;
  for (int i = 0; i < kPerThread; ++i) mine.push_back(pool.Allocate());
  // The count is exact only after every thread has finished: 8000 blocks were taken first and all
  // freed, which leaves the 2000 in "mine".
  for (auto& t : threads) t.join();
  EXPECT_EQ(pool.liveBlocks(), size_t{kPerThread});
  for (void* p : mine) pool.Free(p);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(MakePooled, AConstructorThatThrowsGivesItsBlockBack) {
  BlockPool& pool = BlockPool::For<Refuses>();
  const size_t before = pool.liveBlocks();
  EXPECT_THROW(MakePooled<Refuses>(true), std::runtime_error);
  EXPECT_EQ(pool.liveBlocks(), before);
  auto kept = MakePooled<Refuses>(false);
  EXPECT_EQ(pool.liveBlocks(), before + 1);
  // Nothing else holds the object, so its block goes back at once.
  kept.reset();
  EXPECT_EQ(pool.liveBlocks(), before);
}

TEST(MakePooled, AComponentIsReleasedAtTheEndOfTheFrameOfItsDestructionWhileHandlesLiveOn) {
  TestApp app;
  BlockPool& pool = BlockPool::For<Counted>();
  const size_t before = pool.liveBlocks();
  Counted::destroyed = 0;
  auto* o = SceneObject::Create("A");
  Ref<Counted> handle = o->AddComponent<Counted>();
  Ref<SceneObject> objectHandle = o;
  EXPECT_EQ(pool.liveBlocks(), before + 1);
  App::Current().Destroy(o);
  app.Step();
  // The destructor has run although both handles are still in scope: a Ref does not keep the
  // component or its block alive, it only turns empty.
  EXPECT_EQ(Counted::destroyed, 1);
  EXPECT_EQ(pool.liveBlocks(), before);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(objectHandle);
}
