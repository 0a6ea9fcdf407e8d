/*
 * Hands out memory by size class and keeps freed blocks on free lists that belong to the calling
 * thread, so no lock is needed. Allocate pops a block or asks the heap; Free pushes it back,
 * writing the link into the block itself. Reserve fills the lists ahead from a Tally's counts.
 */
#include "platform/core/block_pool.h"

#include <array>
#include <new>

namespace eng::pool {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

struct FreeNode {
    FreeNode* next;
};
constexpr std::size_t kClasses = kSizeClasses;  // 32 << 8 = 8192

// Rounds up to the class that fits: 100 passes 32 and 64, stops at 128 and gives class 2. Above
// 8192 the result is kClasses, which callers take as no class.
std::size_t ClassOf(std::size_t size) {
    std::size_t c = 0, cap = 32;
    while (cap < size && c < kClasses) cap <<= 1, ++c;
    return c;
}

struct Lists {
    std::array<FreeNode*, kClasses> free{};
    std::array<std::size_t, kClasses> count{};  // blocks on each free list
    Tally* tally = nullptr;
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
    if (l.tally) ++l.tally->blocks[c];
    if (FreeNode* n = l.free[c]) {
        l.free[c] = n->next;
        --l.count[c];
        return n;
    }
    // The whole class size is taken, not `size`, since the block may later serve any size of its
    // class.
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
    ++l.count[c];
}

Tally::Tally() : outer_(Mine().tally) { Mine().tally = this; }

Tally::~Tally() {
    // Only the innermost Tally counts, so its blocks are added to the outer one here; nested
    // tallies must end in reverse order.
    Lists& l = Mine();
    l.tally = outer_;
    if (outer_)
        for (std::size_t c = 0; c < kClasses; ++c) outer_->blocks[c] += blocks[c];
}

void Reserve(const Tally& perObject, std::size_t count) {
    if (!kPooled) return;
    Lists& l = Mine();
    for (std::size_t c = 0; c < kClasses; ++c) {
        const std::size_t want = perObject.blocks[c] * count;
        while (l.count[c] < want) {
            auto* n = static_cast<FreeNode*>(::operator new(std::size_t(32) << c));
            n->next = l.free[c];
            l.free[c] = n;
            ++l.count[c];
        }
    }
}

bool Pooling() { return kPooled; }

std::size_t FreeBlocks(std::size_t size) {
    const std::size_t c = ClassOf(size);
    return c < kClasses ? Mine().count[c] : 0;
}

}  // namespace eng::pool
