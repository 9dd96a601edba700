#pragma once
// Heap allocations made by the whole process so far, for the tests and benchmarks that check a
// warm step allocates nothing. Linking horde_allocation_count replaces the global operator new.
#include <cstddef>
#include <cstdint>

namespace horde {

uint64_t allocationCount();

// malloc that counts, for libraries with their own allocator hook (the physics library's).
void* countedMalloc(std::size_t n);

}  // namespace horde
