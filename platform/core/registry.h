#pragma once
// Registered types: components and data assets by their class names.
//
//     eng::RegisterComponent<Door>("Door");
//     eng::RegisterComponent<DoorTrigger>("DoorTrigger", /*order*/ -10);      // runs early
//     eng::RegisterMethod<&Door::Open>("Open");                               // for scene bindings
//     eng::RegisterAsset<DoorSettings>("DoorSettings");
//
// Execution order: lower runs earlier every frame; equal orders run in activation order.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/scene.h"

namespace eng {

class Asset;

enum HookBits : std::uint32_t {
    kHookUpdate = 1u << 0,
    kHookAfterUpdate = 1u << 1,
    kHookPhysicsStep = 1u << 2,
};

// A method callable from scene data (button clicks, animation events), with an optional float.
struct BoundMethod {
    std::function<void(Object&, std::optional<float>)> call;
    bool (*accepts)(const Object&) = nullptr;  // the target is of the declaring type
    void operator()(Object& target, std::optional<float> arg) const { call(target, arg); }
};

// Lets maps keyed by std::string be searched with a string_view, without a copy.
struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct TypeInfo {
    std::uint32_t index = 0;  // dense, from 1, in order of first registration
    std::string name;
    std::type_index rtti = typeid(void);
    bool isComponent = false;
    std::uint32_t hooks = 0;
    int order = 0;
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::unique_ptr<Asset>()> createAsset;
    std::unordered_map<std::string, BoundMethod, TransparentStringHash, std::equal_to<>> methods;
    std::vector<TypeInfo*> companions;  // added with this type when missing on the object
};

class TypeRegistry {
public:
    static TypeInfo* Find(std::string_view name);
    static TypeInfo* Find(std::type_index t);
    static TypeInfo& Add(std::type_index t);
    static void SetName(TypeInfo& info, std::string name);
    static const BoundMethod* FindMethod(const Object& target, std::string_view method);
};

template <class T>
TypeInfo& EnsureType() {
    static TypeInfo* cached = nullptr;
    if (cached) return *cached;
    TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(T)));
    if (!info) {
        info = &TypeRegistry::Add(std::type_index(typeid(T)));
        info->name = typeid(T).name();
        if constexpr (std::is_base_of_v<Component, T>) {
            info->isComponent = true;
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
                info->createComponent = [] { return std::unique_ptr<Component>(new T()); };
            if constexpr (!std::is_same_v<decltype(&T::OnUpdate), decltype(&Component::OnUpdate)>) info->hooks |= kHookUpdate;
            if constexpr (!std::is_same_v<decltype(&T::OnAfterUpdate), decltype(&Component::OnAfterUpdate)>) info->hooks |= kHookAfterUpdate;
            if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), decltype(&Component::OnPhysicsStep)>) info->hooks |= kHookPhysicsStep;
        } else if constexpr (std::is_base_of_v<Asset, T>) {
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
                info->createAsset = [] { return std::unique_ptr<Asset>(new T()); };
        }
    }
    cached = info;
    return *info;
}

template <class T>
TypeInfo& RegisterComponent(std::string name, int order = 0) {
    TypeInfo& info = EnsureType<T>();
    TypeRegistry::SetName(info, std::move(name));
    info.order = order;
    return info;
}

template <class T>
TypeInfo& RegisterAsset(std::string name) {
    TypeInfo& info = EnsureType<T>();
    TypeRegistry::SetName(info, std::move(name));
    return info;
}

// Adding a T to an object also adds a Companion first, unless the object has one.
template <class T, class Companion>
void RequireComponent() {
    auto& list = EnsureType<T>().companions;
    TypeInfo* c = &EnsureType<Companion>();
    for (auto* e : list) if (e == c) return;
    list.push_back(c);
}

namespace detail {
template <class M> struct MethodTraits;
template <class C> struct MethodTraits<void (C::*)()> { using Class = C; static constexpr int arity = 0; };
template <class C> struct MethodTraits<void (C::*)(float)> { using Class = C; static constexpr int arity = 1; };
template <class C> struct MethodTraits<void (C::*)(int)> { using Class = C; static constexpr int arity = 2; };
}  // namespace detail

// Makes a void() or void(float) or void(int) member callable from data by name.
template <auto Method>
void RegisterMethod(std::string name) {
    using Traits = detail::MethodTraits<decltype(Method)>;
    using C = typename Traits::Class;
    BoundMethod m;
    m.call = [](Object& o, std::optional<float> arg) {
        auto* c = dynamic_cast<C*>(&o);
        if (!c) return;
        if constexpr (Traits::arity == 0) (c->*Method)();
        else if constexpr (Traits::arity == 1) (c->*Method)(arg.value_or(0.0f));
        else (c->*Method)(static_cast<int>(arg.value_or(0.0f)));
    };
    m.accepts = [](const Object& o) { return dynamic_cast<const C*>(&o) != nullptr; };
    EnsureType<C>().methods[std::move(name)] = std::move(m);
}

template <class T>
T* SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    AddCompanions(EnsureType<T>());
    auto c = std::unique_ptr<T>(new T());
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
}

}  // namespace eng
