#pragma once
// Recycled memory for what a match makes and drops all the time: scene objects, components and
// sequence frames. Blocks are kept in free lists per size class (16-byte steps), so a freed
// block is reused by the next object of its class and a warmed-up game allocates nothing for
// them.
//
// Ownership: one process-wide pool (BlockPool::shared()), shared by every world and guarded by
// a mutex, since a class-level operator new has no world to ask. Freed blocks stay in the pool
// for the next world; at exit the pool gives its memory back once its last block is freed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace horde {

class BlockPool {
 public:
  // Sizes above this go straight to the system allocator.
  static constexpr std::size_t kMaxBlock = 2048;
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kClasses = kMaxBlock / kGranule;
  // A count of blocks per size class (class i holds blocks of (i + 1) * kGranule bytes).
  using Tally = std::array<std::size_t, kClasses>;

  BlockPool() = default;
  ~BlockPool();
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  static BlockPool& shared();
  // Whether the class-level new of pooled classes recycles through shared(); the
  // address-sanitized build hands every block to the system instead, so that a use after free
  // still shows.
  static bool recycles();

  // `n` bytes aligned for any ordinary type; throws std::bad_alloc like operator new.
  void* allocate(std::size_t n);
  // `n` must be the size given to allocate.
  void release(void* p, std::size_t n) noexcept;

  // Blocks handed out and not yet released (large ones included).
  std::size_t liveBlocks() const;
  // Bytes taken from the system for the free lists (not counting large blocks).
  std::size_t reservedBytes() const;
  // Blocks handed out and not yet released, per size class (large ones not counted).
  Tally inUse() const;
  // Makes sure each class can hand out `room[class]` more blocks without asking the system.
  // The room is carved into blocks only as they are asked for, so that memory the game never
  // reaches is never touched (the system backs it only then).
  void reserve(const Tally& room);

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr std::size_t kChunkBytes = 16 * 1024;
  // A class that keeps asking (a growing horde) gets chunks twice as large each time, up to
  // this many doublings: its refills, which are system allocations, grow rarer.
  static constexpr unsigned kMaxChunkDoublings = 4;
  static constexpr std::size_t kChunkHeader = kGranule;  // keeps the blocks 16-byte aligned

  static constexpr std::size_t blockSize(std::size_t cls) { return (cls + 1) * kGranule; }
  // Blocks the class can hand out now: its free list and what is left to carve.
  std::size_t available(std::size_t cls) const {
    return freeCount_[cls] +
           static_cast<std::size_t>(carveEnd_[cls] - carve_[cls]) / blockSize(cls);
  }
  // A new chunk of at least `blocks` blocks for the class to carve from; what was left to carve
  // goes to its free list first.
  void refill(std::size_t cls, std::size_t blocks);
  void releaseAll() noexcept;

  mutable std::mutex mutex_;
  FreeBlock* free_[kClasses] = {};
  std::size_t freeCount_[kClasses] = {};
  unsigned char* carve_[kClasses] = {};  // the newest chunk's blocks not handed out yet
  unsigned char* carveEnd_[kClasses] = {};
  Tally inUse_ = {};
  unsigned char refills_[kClasses] = {};
  void* chunks_ = nullptr;  // the newest chunk; each links to the one before
  std::size_t live_ = 0;
  std::size_t reserved_ = 0;
  bool closed_ = false;  // past the pool's own destruction at exit
};

// What class-level operator new and delete call: the shared pool, or the system allocator in
// an address-sanitized build, so that a use after free still shows there.
void* pooledAllocate(std::size_t n);
void pooledRelease(void* p, std::size_t n) noexcept;

// A standard allocator over the shared pool, for the world's containers that grow and shrink
// every frame (a deque gives its blocks back as it empties).
template <class T>
struct PoolAllocator {
  static_assert(alignof(T) <= BlockPool::kGranule, "the pool aligns to 16 bytes");
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(pooledAllocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { pooledRelease(p, n * sizeof(T)); }
  friend bool operator==(const PoolAllocator&, const PoolAllocator&) { return true; }
};

// A list made and dropped with the things it belongs to (an object's children, a new unit's
// targets): its buffer comes from the pool, so a warm game reuses it.
template <class T>
using PooledVector = std::vector<T, PoolAllocator<T>>;

// Class-level operator new and delete through the shared pool for every class derived from it
// (objects, components, state behaviours). One base for all: a class reaching it through two
// bases (a component that is also a state behaviour) still finds one operator new.
struct PooledObject {
  static void* operator new(std::size_t n) { return ::horde::pooledAllocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { ::horde::pooledRelease(p, n); }
  static void* operator new(std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
  static void operator delete(void* p, std::size_t n, std::align_val_t a) noexcept {
    ::operator delete(p, n, a);
  }
};

}  // namespace horde
