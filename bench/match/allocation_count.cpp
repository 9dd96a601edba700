// Replaces the global operator new and delete so that a benchmark can count heap allocations.
// In its own file: the replacements must not be inlined into callers.
#include "bench/match/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Routes the global new and delete forms through malloc, aligned_alloc and free, and adds one to a
// single process-wide counter for each request. The counter is constant-initialized, so it is
// ready even for allocations made while other globals are being constructed. Frees leave it
// unchanged, so a caller reads allocationCount before and after the work and takes the difference.
std::atomic<uint64_t> g_allocations{0};

void* counted(std::size_t n) {
  // Relaxed order is enough: the total has to be exact, but it orders no other memory between
  // threads.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* countedAligned(std::size_t n, std::align_val_t a) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t align = static_cast<std::size_t>(a);
  // aligned_alloc gets a size rounded up to a multiple of the alignment: 100 bytes at alignment 64
  // become 128.
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
}  // namespace

uint64_t horde::allocationCount() {
  return g_allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t n) {
  return counted(n);
}
void* operator new[](std::size_t n) {
  return counted(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return countedAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return countedAligned(n, a);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
