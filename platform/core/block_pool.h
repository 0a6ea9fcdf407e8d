#pragma once
// Blocks of a few size classes (32 .. 8192 bytes) kept on free lists once used: objects,
// components and routine frames that come and go every few frames take their memory from
// here, so a warm battle makes and drops them without touching the heap. Blocks go back
// to the heap only when their thread ends. Larger sizes go straight to the heap. Under a
// sanitizer every block is a heap block of its own, so that use after free is still seen.
#include <cstddef>
#include <vector>

namespace eng::pool {

void* Allocate(std::size_t size);
void Free(void* p, std::size_t size);  // `size` as given to Allocate

constexpr std::size_t kSizeClasses = 9;  // 32, 64 .. 8192 bytes

// Blocks taken, by size class, while a Tally is counting on this thread: what making one
// object of a kind costs, so that room for more of them can be made ahead.
struct Tally {
    std::size_t blocks[kSizeClasses] = {};
    Tally();
    ~Tally();
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;

private:
    Tally* outer_;
};

// Fills this thread's free lists so that `count` more objects of the tallied kind find
// their blocks there (free blocks already there count).
void Reserve(const Tally& perObject, std::size_t count);
std::size_t FreeBlocks(std::size_t size);  // on this thread's list of that size's class
// False in sanitizer builds: each block is then a heap block of its own, so a use after
// free is caught, and nothing is tallied or reserved.
bool Pooling();

// A standard allocator over the pool, for the small lists of objects that come and go.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const { return true; }
};

// A base whose objects are made in the pool: the small ones made and dropped while a
// battle runs (waits, animation jobs). A class with a virtual destructor frees the size
// it was made with.
struct Pooled {
    static void* operator new(std::size_t size) { return Allocate(size); }
    static void operator delete(void* p, std::size_t size) { Free(p, size); }
};

// A list whose storage comes from the pool: the lists a component copies from its
// blueprint (materials, bursts, references), so a clone made in a fight stays off the heap.
template <class T>
using List = std::vector<T, Allocator<T>>;

}  // namespace eng::pool
