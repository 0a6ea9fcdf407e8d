/*
 * Replaces the global operator new and delete with malloc and free, counting each allocation and
 * passing its size to an optional hook. The count and the hook are atomics shared by all threads.
 */
#include "tests/support/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

using sftest::AllocationHook;

namespace {
std::atomic<std::uint64_t> g_allocs{0};
std::atomic<sftest::AllocationHook> g_hook{nullptr};
}

namespace sftest {
std::uint64_t AllocationCount() { return g_allocs.load(std::memory_order_relaxed); }
void SetAllocationHook(AllocationHook hook) { g_hook.store(hook); }
}  // namespace sftest

// Sanitizer runtimes replace operator new themselves; count only in plain builds.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
// Per thread, so a hook running on one thread does not stop the counting on others.
thread_local bool t_inHook = false;
}
void* operator new(std::size_t n) {
    if (!t_inHook) {
        g_allocs.fetch_add(1, std::memory_order_relaxed);
        if (AllocationHook hook = g_hook.load(std::memory_order_relaxed)) {
            t_inHook = true;  // what the hook allocates is neither counted nor hooked
            hook(n);
            t_inHook = false;
        }
    }
    // malloc(0) may return null, which would look like a failure, so zero bytes become one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
