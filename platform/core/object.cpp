/*
 * Gives each engine object a slot in a shared table and keeps one copy of each name text.
 * Construction takes a freed index before growing the table; destruction clears the slot and
 * advances its generation, so older handles stop matching. The table takes no lock, the name set
 * does.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/core/block_pool.h"

namespace eng {

std::vector<std::uint32_t>& ObjectTable::FreeList() {
    static std::vector<std::uint32_t> free = [] {
        std::vector<std::uint32_t> f;
        f.reserve(4096);
        return f;
    }();
    return free;
}

ObjectId ObjectTable::Register(Object* o) {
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
    // A reused index still gives a new id: {5, 1} once freed comes back as {5, 2}.
    return {index, slots[index].generation};
}

void ObjectTable::Unregister(ObjectId id) {
    auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size()) return;
    Slot& s = slots[id.index];
    // A stale id must stop here, or its index would be freed twice and two objects would share a
    // slot.
    if (s.generation != id.generation) return;
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;  // generation 0 never names a live object
    FreeList().push_back(id.index);
}

void ObjectTable::ReuseLowestFirst() {
    auto& free = FreeList();
    std::sort(free.begin(), free.end(), std::greater<>());  // taken from the back
}

// Slot 0 is never in use nor free: 10 slots with 3 free give 6.
std::size_t ObjectTable::LiveCount() { return Slots().size() - 1 - FreeList().size(); }

void* Object::operator new(std::size_t size) { return pool::Allocate(size); }
void Object::operator delete(void* p, std::size_t size) { pool::Free(p, size); }

namespace {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// Never destroyed: objects of static lifetime may outlive the statics' destruction.
struct NameTable {
    std::mutex mutex;
    std::unordered_set<std::string, NameHash, std::equal_to<>> names;
};
NameTable& Names() {
    static NameTable* table = new NameTable;
    return *table;
}

}  // namespace

const std::string& Object::Intern(std::string_view name) {
    NameTable& t = Names();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.names.find(name);
    // Set elements stay put on rehash and none is erased, so the reference outlives the lock.
    if (it == t.names.end()) it = t.names.emplace(name).first;
    return *it;
}

Object::Object() : id_(ObjectTable::Register(this)) {
    static const std::string& none = Intern({});
    name_ = &none;
}
Object::~Object() { ObjectTable::Unregister(id_); }

}  // namespace eng
