#pragma once
// Counts heap allocations made through the global operator new (replaced in
// alloc_counter.cpp for every program that links the test support library).
#include <cstddef>
#include <cstdint>

namespace sftest {

std::uint64_t AllocationCount();  // allocations since the program started

// Called with the size of every allocation while set (null: none); the hook runs outside
// the count and may allocate itself. For finding what allocates in a frame.
using AllocationHook = void (*)(std::size_t bytes);
void SetAllocationHook(AllocationHook hook);

// Allocations between construction and Count().
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    std::uint64_t Count() const { return AllocationCount() - start_; }

private:
    std::uint64_t start_;
};

}  // namespace sftest
