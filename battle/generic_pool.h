#pragma once
// The battle's object pool, of components. Pop takes the last stored object; Push swaps
// the incoming object into a random slot and moves that slot's object to the end, so
// objects come out in a shuffled order. Entries whose object was destroyed elsewhere read
// as none and are dropped by Pop.
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/core/assert.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"

template <class T>
class GenericPool {
public:
    std::function<T*()> CreateFunction;  // makes a new object when the pool is empty
    std::function<void(T*)> OnPush;      // run on every object pushed in (may be empty)
    std::function<void(T*)> OnPop;       // run on every object handed out (may be empty)

    GenericPool() = default;
    GenericPool(int count, std::function<T*()> create, std::function<void(T*)> onPush, std::function<void(T*)> onPop)
        : CreateFunction(std::move(create)), OnPush(std::move(onPush)), OnPop(std::move(onPop)) {
        pool.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
        for (int i = 0; i < count; ++i) {
            T* obj = CreateFunction ? CreateFunction() : nullptr;
            if (!obj && i == 0) break;  // a factory that makes nothing stops the warm-up
            Push(obj);
        }
    }
    GenericPool(const GenericPool&) = delete;
    GenericPool& operator=(const GenericPool&) = delete;
    GenericPool(GenericPool&&) = default;
    GenericPool& operator=(GenericPool&&) = default;

    int Count() const { return static_cast<int>(pool.size()); }
    void Reserve(std::size_t n) { pool.reserve(n); }

    T* Pop() {
        T* result = nullptr;
        while (!pool.empty() && !result) {
            result = pool.back().Get();
            pool.pop_back();
        }
        if (!result && CreateFunction) result = CreateFunction();
        if (result && OnPop) OnPop(result);
        return result;
    }

    void Push(T* obj) {
        if (!obj) return;
        if (OnPush) OnPush(obj);
        if (pool.empty()) {
            pool.emplace_back(obj);
            return;
        }
        const int i = eng::Random::Range(0, static_cast<int>(pool.size()));
        SF_ASSERT(i >= 0 && static_cast<std::size_t>(i) < pool.size(), "a pool's random slot lies outside it");
        pool.push_back(pool[static_cast<std::size_t>(i)]);
        pool[static_cast<std::size_t>(i)] = eng::Ref<T>(obj);
    }

    // Stored entries in order (tests and debugging); the next Pop takes the last.
    const std::vector<eng::Ref<T>>& Entries() const { return pool; }

private:
    std::vector<eng::Ref<T>> pool;
};

// A pool held by an engine object (the PoolManager), as users keep it across frames: it
// reads as none once its owner is destroyed, so a late push or pop never reaches a freed pool.
template <class T>
class PoolRef {
public:
    PoolRef() = default;
    PoolRef(const eng::Object& owner, GenericPool<T>& pool) : owner_(owner.Id()), pool_(&pool) {}
    GenericPool<T>* Get() const { return eng::ObjectTable::Alive(owner_) ? pool_ : nullptr; }
    GenericPool<T>* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const PoolRef& o) const { return Get() == o.Get(); }
    // The pool's own operations; none / nothing once the pool is gone.
    T* Pop() const {
        GenericPool<T>* p = Get();
        return p ? p->Pop() : nullptr;
    }
    void Push(T* obj) const {
        if (GenericPool<T>* p = Get()) p->Push(obj);
    }
    int Count() const {
        GenericPool<T>* p = Get();
        return p ? p->Count() : 0;
    }

private:
    eng::ObjectId owner_{};
    GenericPool<T>* pool_ = nullptr;
};

// The callback that returns a pooled object to where it came from. It holds a PoolRef
// (two words), so it lives inside the std::function without touching the heap.
template <class T>
std::function<void(T*)> PushBackInto(PoolRef<T> pool) {
    return [pool](T* obj) { pool.Push(obj); };
}
