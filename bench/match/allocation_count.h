#pragma once
// Heap allocations made by the whole process so far (the bench replaces operator new to count).
#include <cstdint>

namespace horde {
uint64_t allocationCount();
}  // namespace horde
