#pragma once
// The framework's object pool. Pop skips entries whose engine object was destroyed;
// Push puts the object at a random place in the list (a cosmetic draw: which pooled coin or
// sound source comes out next is no battle's business); KeepAcrossLoads moves pooled scene
// objects out of the level's scene.
#include <functional>
#include <type_traits>
#include <vector>

#include "framework/host/halyard.h"
#include "platform/core/assert.h"
#include "platform/core/engine.h"

template <class T>
class SimplePool {
public:
    using CreateFn = std::function<T()>;
    using Callback = std::function<void(T&)>;

    CreateFn CreateFunction;
    Callback OnPush, OnPop;

    SimplePool(int initialSize, CreateFn create, Callback onPush = {}, Callback onPop = {})
        : CreateFunction(std::move(create)), OnPush(std::move(onPush)), OnPop(std::move(onPop)) {
        pool.reserve(initialSize > 0 ? static_cast<std::size_t>(initialSize) : 0);
        Populate(initialSize);
    }

    // Creates (capacity - count) objects. A first one that comes out none stops the fill
    // (the create function cannot make any); a later none is only left out (Push skips it).
    void Populate(int capacity) {
        for (int n = capacity - static_cast<int>(pool.size()), made = 0; n > 0; --n, ++made) {
            T obj = CreateFunction ? CreateFunction() : T{};
            if (made == 0 && IsNone(obj)) return;
            Push(obj);
        }
    }

    T Pop() {
        T result{};
        bool found = false;
        while (!pool.empty()) {
            T candidate = pool.back();
            pool.pop_back();
            if (!IsNone(candidate)) {
                result = candidate;
                found = true;
                break;
            }
        }
        if (!found) result = CreateFunction ? CreateFunction() : T{};
        if (OnPop) OnPop(result);
        return result;
    }

    void Push(T obj) {
        if (IsNone(obj)) return;
        if (OnPush) OnPush(obj);
        if (pool.empty()) {
            pool.push_back(obj);
            return;
        }
        auto i = static_cast<std::size_t>(eng::CosmeticRandom::Range(0, static_cast<int>(pool.size())));
        SF_ASSERT(i < pool.size(), "a pool's random slot lies outside it");
        pool.push_back(pool[i]);
        pool[i] = obj;
    }

    // Pooled components or scene objects that are not in the host's scene leave their
    // parent and survive scene loads; dead entries are dropped.
    void KeepAcrossLoads() {
        if constexpr (IsEngineRef<T>::value) {
            Halyard* host = Halyard::Instance();
            eng::Scene* hostScene = host ? host->Owner().GetScene() : nullptr;
            for (std::size_t i = pool.size(); i-- > 0;) {
                eng::SceneObject* o = ObjectOf(pool[i]);
                if (!o) {
                    pool[i] = pool.back();
                    pool.pop_back();
                    continue;
                }
                if (o->GetScene() != hostScene) {
                    o->GetTransform().SetParent(nullptr, true);
                    eng::KeepAcrossLoads(o);
                }
            }
        }
    }

    std::size_t Count() const { return pool.size(); }

private:
    template <class U> struct IsEngineRef : std::false_type {};
    template <class U> struct IsEngineRef<eng::Ref<U>> : std::bool_constant<std::is_base_of_v<eng::Component, U> || std::is_same_v<U, eng::SceneObject>> {};

    [[nodiscard]] static bool IsNone(const T& v) {
        if constexpr (std::is_pointer_v<T>) return v == nullptr;
        else if constexpr (requires { v == nullptr; }) return v == nullptr;
        else return false;
    }

    static eng::SceneObject* ObjectOf(const T& v) {
        if constexpr (IsEngineRef<T>::value) {
            auto* p = v.Get();
            if (!p) return nullptr;
            if constexpr (std::is_same_v<std::remove_pointer_t<decltype(p)>, eng::SceneObject>) return p;
            else return &p->Owner();
        }
        return nullptr;
    }

    std::vector<T> pool;
};
