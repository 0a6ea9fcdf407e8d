/*
 * Keeps one record per C++ type and finds it by type or by registered name. The table by type owns
 * the records, while the table by name only points at them; the pointers stay valid because
 * records live on the heap and are not removed.
 */
#include "platform/core/registry.h"

#include <map>

#include "platform/core/log.h"

namespace eng {
namespace {
struct Tables {
    std::map<std::type_index, std::unique_ptr<TypeInfo>> byType;
    std::map<std::string, TypeInfo*, std::less<>> byName;
};
Tables& T() {
    static Tables t;
    return t;
}
}  // namespace

TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& t = T();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : it->second;
}

TypeInfo* TypeRegistry::Find(std::type_index type) {
    auto& t = T();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second.get();
}

TypeInfo& TypeRegistry::Add(std::type_index type) {
    auto& t = T();
    auto& slot = t.byType[type];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->rtti = type;
        // The lookup above has already inserted the empty entry, so the size counts it and the
        // first type gets 1.
        slot->index = static_cast<std::uint32_t>(t.byType.size());
    }
    return *slot;
}

void TypeRegistry::SetName(TypeInfo& info, std::string name) {
    auto& t = T();
    // The old name is released only if it leads to this record, as it may belong to another type.
    if (auto it = t.byName.find(info.name); it != t.byName.end() && it->second == &info) t.byName.erase(it);
    auto [it, inserted] = t.byName.emplace(name, &info);
    if (!inserted && it->second != &info) {
        Log::Error("Type name registered twice: " + name);
        return;
    }
    info.name = std::move(name);
}

const BoundMethod* TypeRegistry::FindMethod(const Object& target, std::string_view method) {
    // Walk registered types: the target's own type first, then any registered base.
    TypeInfo* own = Find(std::type_index(typeid(target)));
    if (own) {
        auto it = own->methods.find(method);
        if (it != own->methods.end()) return &it->second;  // declared on this very type
    }
    // This runs in type_index order, not from nearest base to farthest, so bases of one type
    // should not register the same method name.
    for (auto& [type, info] : T().byType) {
        auto it = info->methods.find(method);
        if (it != info->methods.end() && it->second.accepts(target)) return &it->second;
    }
    return nullptr;
}

}  // namespace eng
