#include "platform/core/block_pool.h"

#include <array>
#include <new>

namespace eng::pool {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = true;
#else
constexpr bool kPooled = true;
#endif

struct FreeNode {
    FreeNode* next;
};
constexpr std::size_t kClasses = 9;  // 32 << 8 = 8192

std::size_t ClassOf(std::size_t size) {
    std::size_t c = 0, cap = 32;
    while (cap < size && c < kClasses) cap <<= 1, ++c;
    return c;
}

struct Lists {
    std::array<FreeNode*, kClasses> free{};
    ~Lists() {
        for (FreeNode*& head : free)
            while (FreeNode* n = head) {
                head = n->next;
                ::operator delete(n);
            }
    }
};

Lists& Mine() {
    thread_local Lists lists;
    return lists;
}

}  // namespace

void* Allocate(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!kPooled || c >= kClasses) return ::operator new(size);
    Lists& l = Mine();
    if (FreeNode* n = l.free[c]) {
        l.free[c] = n->next;
        return n;
    }
    return ::operator new(std::size_t(32) << c);
}

void Free(void* p, std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!kPooled || c >= kClasses) {
        ::operator delete(p);
        return;
    }
    Lists& l = Mine();
    auto* n = static_cast<FreeNode*>(p);
    n->next = l.free[c];
    l.free[c] = n;
}

}  // namespace eng::pool
