// The block pool behind scene objects, components and sequence frames: freed blocks come back
// for the next request of their size class, live blocks never overlap, odd and large sizes are
// served, and the memory stays aligned for any ordinary type.
#include "engine/core/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace horde::test {
namespace {

TEST(BlockPool, AFreedBlockServesTheNextRequestOfItsSizeClass) {
  BlockPool pool;
  void* a = pool.allocate(40);
  void* b = pool.allocate(40);
  EXPECT_NE(a, b);
  pool.release(a, 40);
  EXPECT_EQ(pool.allocate(33), a);  // 33..48 bytes share a class
  void* other = pool.allocate(64);  // another class does not take it
  EXPECT_NE(other, a);
  EXPECT_NE(other, b);
  pool.release(other, 64);
  pool.release(a, 33);
  pool.release(b, 40);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(BlockPool, LiveBlocksOfEverySizeAreAlignedAndNeverOverlap) {
  BlockPool pool;
  // Sizes at the edges of the classes, past a chunk's worth of blocks, and above the largest
  // class (served by the system).
  const size_t sizes[] = {1, 15, 16, 17, 100, 400, 2047, 2048, 2049, 10000};
  std::vector<std::pair<unsigned char*, size_t>> live;
  for (int round = 0; round < 3; ++round) {
    for (size_t n : sizes)
      for (int i = 0; i < 40; ++i) {
        auto* p = static_cast<unsigned char*>(pool.allocate(n));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << n;
        std::memset(p, static_cast<int>(live.size() & 0xff), n);
        live.emplace_back(p, n);
      }
    // Give half back, so that the next round is served partly from recycled blocks.
    for (size_t i = 0; i < live.size(); i += 2) pool.release(live[i].first, live[i].second);
    std::vector<std::pair<unsigned char*, size_t>> kept;
    for (size_t i = 1; i < live.size(); i += 2) kept.push_back(live[i]);
    live = std::move(kept);
  }
  EXPECT_EQ(pool.liveBlocks(), live.size());
  std::sort(live.begin(), live.end());
  for (size_t i = 1; i < live.size(); ++i)
    EXPECT_LE(live[i - 1].first + live[i - 1].second, live[i].first) << "blocks overlap";
  for (auto [p, n] : live) pool.release(p, n);
  EXPECT_EQ(pool.liveBlocks(), 0u);
  EXPECT_GT(pool.reservedBytes(), 0u);  // kept for the next objects
}

TEST(BlockPool, AClassInHeavyUseTakesLargerChunksWithoutOverlapOrWaste) {
  BlockPool pool;
  // Enough 48-byte blocks for every chunk doubling and a few chunks of the largest size.
  constexpr size_t kSize = 48, kCount = 40000;
  std::vector<unsigned char*> live;
  for (size_t i = 0; i < kCount; ++i) {
    auto* p = static_cast<unsigned char*>(pool.allocate(kSize));
    std::memset(p, static_cast<int>(i & 0xff), kSize);
    live.push_back(p);
  }
  std::sort(live.begin(), live.end());
  for (size_t i = 1; i < live.size(); ++i)
    ASSERT_LE(live[i - 1] + kSize, live[i]) << "blocks overlap";
  // At most one chunk of the largest size stands unused.
  EXPECT_LE(pool.reservedBytes(), kSize * kCount + (16u << 10 << 4));
  for (auto* p : live) pool.release(p, kSize);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(BlockPool, PooledListsKeepTheirItemsAsTheyGrowPastThePoolAndGiveEveryBlockBack) {
  const size_t before = BlockPool::shared().liveBlocks();
  {
    // Grows through every class and on past the largest (the system's), then is copied.
    PooledVector<uint32_t> list;
    for (uint32_t i = 0; i < 3000; ++i) list.push_back(i * 7);
    PooledVector<uint32_t> copy = list;
    list.resize(10);
    list.shrink_to_fit();
    for (uint32_t i = 0; i < 3000; ++i) ASSERT_EQ(copy[i], i * 7) << i;
    for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(list[i], i * 7) << i;
  }
  EXPECT_EQ(BlockPool::shared().liveBlocks(), before);
}

}  // namespace
}  // namespace horde::test
