#pragma once
// Engine objects and generation-checked handles.
//
// Every scene object, component and asset is an `Object` with a slot in one table.
// A `Ref<T>` stores {index, generation}; once its object is destroyed the slot's
// generation moves on and the handle compares equal to none. One comparison, no
// dangling pointer: an object destroyed elsewhere is simply gone.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/assert.h"

namespace eng {

struct ObjectId {
    std::uint32_t index = 0;       // 0 is the null id
    std::uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object;

// The slot table behind every handle. Main thread only.
class ObjectTable {
public:
    static ObjectId Register(Object* o);
    static void Unregister(ObjectId id);
    static Object* Get(ObjectId id) {
        auto& s = Slots();
        if (id.index == 0 || id.index >= s.size()) return nullptr;
        const Slot& slot = s[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    [[nodiscard]] static bool Alive(ObjectId id) { return Get(id) != nullptr; }
    static std::size_t LiveCount();
    // From now on, free slots are handed out lowest index first, as a fresh table hands out
    // new ones: a new engine then numbers its objects as the first engine of a process does
    // (physics pairs and particle seeds follow the numbers). Generations keep counting, so
    // handles to objects of an earlier engine stay dead.
    static void ReuseLowestFirst();

private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    // Inline: every handle read goes through here, most of them many times a frame.
    static std::vector<Slot>& Slots() {
        static std::vector<Slot> slots = [] {
            std::vector<Slot> s;
            s.reserve(4096);
            s.push_back({});  // index 0: null
            return s;
        }();
        return slots;
    }
    static std::vector<std::uint32_t>& FreeList();
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Objects and components come from the block pool (block_pool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    ObjectId Id() const { return id_; }
    const std::string& Name() const { return *name_; }  // assets: their file name
    virtual void SetName(std::string name) { name_ = &Intern(name); }

protected:
    // Names are kept once per process and shared: a clone takes its original's name
    // without a copy of the text.
    void SetNameText(std::string_view name) { name_ = &Intern(name); }

private:
    static const std::string& Intern(std::string_view name);
    ObjectId id_;
    const std::string* name_;
};

// A weak handle to an Object (or to an interface implemented by one).
// `ref == nullptr` is true when it was never set or its object was destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // From an object pointer; T must derive from Object.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && std::is_base_of_v<Object, U>>>
    Ref(U* p) : id_(p ? p->Id() : ObjectId{}), ptr_(p) {}
    // From an interface pointer and the Object that carries it.
    Ref(ObjectId owner, T* p) : id_(p ? owner : ObjectId{}), ptr_(p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : id_(o.Id()), ptr_(o.Raw()) {}

    T* Get() const { return ObjectTable::Alive(id_) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const {
        T* p = Get();
        SF_ASSERT(p, "dereferenced a handle whose object is gone");
        return *p;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    // Two handles are equal when both are none or both point to the same live object.
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return Get() == nullptr ? o.Get() == nullptr : (id_ == o.Id() && static_cast<const void*>(ptr_) == static_cast<const void*>(o.Raw()));
    }
    bool operator==(const T* p) const { return Get() == p; }

    ObjectId Id() const { return id_; }
    T* Raw() const { return ptr_; }  // the stored pointer, unchecked: for identity tests only
    void Reset() { *this = Ref(); }

private:
    ObjectId id_{};
    T* ptr_ = nullptr;
};

// Dynamic cast of a handle (component to subtype or interface). None when it does not fit.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& r) {
    From* p = r.Get();
    if (!p) return {};
    To* t = dynamic_cast<To*>(p);
    if (!t) return {};
    return Ref<To>(r.Id(), t);
}

}  // namespace eng
