#pragma once
// Counts heap allocations made through the global operator new (replaced in
// alloc_counter.cpp for every program that links the test support library).
#include <cstdint>

namespace sftest {

std::uint64_t AllocationCount();  // allocations since the program started

// Allocations between construction and Count().
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    std::uint64_t Count() const { return AllocationCount() - start_; }

private:
    std::uint64_t start_;
};

}  // namespace sftest
