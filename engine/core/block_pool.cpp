/*
 * Hands out memory blocks by size class and keeps released ones for reuse. A request looks first
 * in its class's free list, then carves from the class's current chunk, and refill() gets a new
 * chunk when that is used up; sizes above kMaxBlock go straight to operator new. A mutex guards
 * the lists and counters. A block must be released with the size it was allocated with, since that
 * alone selects its class.
 */
#include "engine/core/block_pool.h"

#include <algorithm>
#include <cassert>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the pooled functions use the plain heap, because reuse inside a pool
// would hide a use after free.
#define HORDE_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORDE_POOL_BYPASS 1
#endif
#endif

namespace horde {

void* pooledAllocate(std::size_t n) {
#ifdef HORDE_POOL_BYPASS
  return ::operator new(n);
#else
  return BlockPool::shared().allocate(n);
#endif
}

void pooledRelease(void* p, std::size_t n) noexcept {
#ifdef HORDE_POOL_BYPASS
  ::operator delete(p, n);
#else
  BlockPool::shared().release(p, n);
#endif
}

bool BlockPool::recycles() {
#ifdef HORDE_POOL_BYPASS
  return false;
#else
  return true;
#endif
}

BlockPool& BlockPool::shared() {
  static BlockPool pool;
  return pool;
}

BlockPool::~BlockPool() {
  // Blocks still out (objects of other static lifetimes, freed later) keep their chunks until
  // the last of them comes back.
  std::lock_guard lock(mutex_);
  // From here on release() frees the chunks itself once live_ falls to 0.
  closed_ = true;
  if (live_ == 0) releaseAll();
}

void* BlockPool::allocate(std::size_t n) {
  if (n == 0) n = 1;
  if (n > kMaxBlock) {
    void* p = ::operator new(n);
    std::lock_guard lock(mutex_);
    ++live_;
    return p;
  }
  // Sizes 1 to kGranule give class 0, kGranule + 1 gives class 1. Raising 0 to 1 above keeps n - 1
  // from wrapping.
  const std::size_t cls = (n - 1) / kGranule;
  std::lock_guard lock(mutex_);
  ++live_;
  ++inUse_[cls];
  if (FreeBlock* b = free_[cls]) {
    free_[cls] = b->next;
    --freeCount_[cls];
    return b;
  }
  if (carve_[cls] == carveEnd_[cls]) refill(cls, 1);
  void* p = carve_[cls];
  carve_[cls] += blockSize(cls);
  return p;
}

void BlockPool::release(void* p, std::size_t n) noexcept {
  if (!p) return;
  if (n == 0) n = 1;
  if (n > kMaxBlock) {
    ::operator delete(p);
    std::lock_guard lock(mutex_);
    assert(live_ > 0);
    if (--live_ == 0 && closed_) releaseAll();
    return;
  }
  const std::size_t cls = (n - 1) / kGranule;
  std::lock_guard lock(mutex_);
  assert(live_ > 0);
  auto* b = static_cast<FreeBlock*>(p);
  // The link is written into the released block itself, overwriting its first bytes.
  b->next = free_[cls];
  free_[cls] = b;
  ++freeCount_[cls];
  --inUse_[cls];
  if (--live_ == 0 && closed_) releaseAll();
}

void BlockPool::refill(std::size_t cls, std::size_t blocks) {
  const std::size_t size = blockSize(cls);
  // Chunks of a class double from kChunkBytes: one, two, four times that, until kMaxChunkDoublings
  // is reached.
  const unsigned doublings =
      refills_[cls] < kMaxChunkDoublings ? refills_[cls]++ : kMaxChunkDoublings;
  const std::size_t bytes = kChunkBytes << doublings;
  const std::size_t count = std::max(std::max<std::size_t>(bytes / size, 1), blocks);
  // Each chunk starts with a link to the previous one: the list needs no memory of its own and
  // is still readable if blocks come back after the pool's destruction at exit.
  auto* chunk = static_cast<unsigned char*>(::operator new(kChunkHeader + size * count));
  *reinterpret_cast<void**>(chunk) = chunks_;
  chunks_ = chunk;
  reserved_ += size * count;
  // Moves the uncarved rest of the old chunk to the free list before carve_ leaves it. From
  // allocate() there is no rest; from reserve() there may be.
  for (unsigned char* p = carve_[cls]; p != carveEnd_[cls]; p += size) {
    auto* b = reinterpret_cast<FreeBlock*>(p);
    b->next = free_[cls];
    free_[cls] = b;
    ++freeCount_[cls];
  }
  carve_[cls] = chunk + kChunkHeader;
  carveEnd_[cls] = carve_[cls] + size * count;
}

BlockPool::Tally BlockPool::inUse() const {
  std::lock_guard lock(mutex_);
  return inUse_;
}

void BlockPool::reserve(const Tally& room) {
  std::lock_guard lock(mutex_);
  for (std::size_t cls = 0; cls < kClasses; ++cls) {
    const std::size_t have = available(cls);
    if (room[cls] > have) refill(cls, room[cls] - have);
  }
}

void BlockPool::releaseAll() noexcept {
  while (chunks_) {
    // Read before the delete, as the link lives inside the chunk.
    void* next = *static_cast<void**>(chunks_);
    ::operator delete(chunks_);
    chunks_ = next;
  }
  // These pointed into the chunks just freed.
  for (auto& f : free_) f = nullptr;
  for (auto& c : freeCount_) c = 0;
  for (auto& c : carve_) c = nullptr;
  for (auto& c : carveEnd_) c = nullptr;
  for (auto& r : refills_) r = 0;
  reserved_ = 0;
}

std::size_t BlockPool::liveBlocks() const {
  std::lock_guard lock(mutex_);
  return live_;
}

std::size_t BlockPool::reservedBytes() const {
  std::lock_guard lock(mutex_);
  return reserved_;
}

}  // namespace horde
