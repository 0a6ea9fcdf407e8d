/*
 * Gives each object a numbered slot when it is constructed and takes it back on destruction, using
 * one table and a stack of freed indices, both created on first use. Registering reuses the back
 * of the stack before it grows the table. Unregistering raises the slot's generation, so ids
 * handed out earlier no longer match.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <functional>

namespace eng {

std::vector<ObjectDB::Slot>& ObjectDB::Slots() {
    static std::vector<Slot> slots = [] {
        std::vector<Slot> s;
        s.reserve(4096);
        s.push_back({});  // index 0: null
        return s;
    }();
    return slots;
}

std::vector<std::uint32_t>& ObjectDB::FreeList() {
    static std::vector<std::uint32_t> free = [] {
        std::vector<std::uint32_t> f;
        f.reserve(4096);
        return f;
    }();
    return free;
}

ObjectId ObjectDB::Register(Object* o) {
    auto& slots = Slots();
    auto& free = FreeList();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].object = o;
    return {index, slots[index].generation};
}

void ObjectDB::Unregister(ObjectId id) {
    auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size()) return;
    Slot& s = slots[id.index];
    // A stale id must not free the slot again, or one index could go to two objects.
    if (s.generation != id.generation) return;
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;  // generation 0 never names a live object
    FreeList().push_back(id.index);
}

void ObjectDB::ReuseLowestFirst() {
    auto& free = FreeList();
    std::sort(free.begin(), free.end(), std::greater<>());  // taken from the back
}

// Slot 0 is neither live nor free: 10 slots with 3 free leave 6 live objects.
std::size_t ObjectDB::LiveCount() { return Slots().size() - 1 - FreeList().size(); }

Object::Object() : id_(ObjectDB::Register(this)) {}
Object::~Object() { ObjectDB::Unregister(id_); }

}  // namespace eng
