#pragma once
// Reflection of serialized fields.
//
// Each component or data-asset type describes its serialized fields once:
//
//     void Fields(eng::Archive& ar) override {
//         eng::Field(ar, "_health", _health);
//         eng::Field(ar, "_team", _team);
//     }
//
// The same description loads JSON, clones (copying values and remapping references
// that point inside the cloned hierarchy) and dumps state for debugging.
// Supported field types: bool, integers, float, double, std::string, Vector2/3/4,
// Quaternion (Euler degrees in data), Color, enums (by name or number), Ref<T>, nested
// structs with a `Fields(Archive&)` member, std::vector of any of these, Gradient and
// AnimationCurve.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

// How a Ref<T> field is found from whatever object the data names.
struct RefBinding {
    ObjectId* id;
    void** ptr;
    // Turns the named object into the field's target (T*, as void*); sets the id of the
    // object that carries it. Null when the object does not fit the field's type.
    void* (*resolve)(Object* named, ObjectId* carrier);
    const char* typeName;
};

class Archive {
public:
    virtual ~Archive() = default;
    [[nodiscard]] virtual bool Reading() const = 0;  // true: data -> fields; false: fields -> data

    virtual void Value(const char* name, bool& v) = 0;
    virtual void Value(const char* name, std::int32_t& v) = 0;
    virtual void Value(const char* name, std::int64_t& v) = 0;
    virtual void Value(const char* name, std::uint32_t& v) = 0;
    virtual void Value(const char* name, float& v) = 0;
    virtual void Value(const char* name, double& v) = 0;
    virtual void Value(const char* name, std::string& v) = 0;
    virtual void Value(const char* name, Vector2& v) = 0;
    virtual void Value(const char* name, Vector3& v) = 0;
    virtual void Value(const char* name, Vector4& v) = 0;
    virtual void Value(const char* name, Quaternion& v) = 0;
    virtual void Value(const char* name, Color& v) = 0;
    // Enum: `names` lists value names in order of their numbers (may be empty).
    virtual void Enum(const char* name, std::int32_t& v, const std::vector<std::string_view>& names) = 0;
    virtual void Reference(const char* name, const RefBinding& ref) = 0;
    // Structs and lists: a false / zero answer skips the body.
    virtual bool BeginStruct(const char* name) = 0;
    virtual void EndStruct() = 0;
    virtual std::size_t BeginList(const char* name, std::size_t currentSize) = 0;
    virtual void EndList() = 0;
    // Reading a file: a value outside [lo, hi] (NaN included) fails the file with one
    // error naming the field. Other archives take any value.
    virtual void Range(const char* name, double value, double lo, double hi) {
        (void)name, (void)value, (void)lo, (void)hi;
    }
    // Reading a file: fails it with one error naming the field and the problem (data that
    // no range describes, an empty list that must hold something). Other archives ignore it.
    virtual void Refuse(const char* name, const std::string& problem) { (void)name, (void)problem; }
};

// Names of an enum's values for data files: specialise for your enum.
template <class E>
struct EnumNames {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> none;
        return none;
    }
};

// An enum value as text: its name, or its number when it lies outside the names.
template <class E>
std::string EnumToString(E v) {
    const auto& names = EnumNames<E>::Get();
    auto n = static_cast<long long>(v);
    if (n >= 0 && static_cast<std::size_t>(n) < names.size()) return std::string(names[static_cast<std::size_t>(n)]);
    return std::to_string(n);
}

// Resolution of a referenced object into a field of type T: see reflect.h.
template <class T>
void* ResolveRef(Object* named, ObjectId* carrier);

template <class T>
concept HasFields = requires(T& t, Archive& ar) { t.Fields(ar); };

template <class T>
void Field(Archive& ar, const char* name, T& v);

template <class T, class A>
void Field(Archive& ar, const char* name, std::vector<T, A>& list) {
    std::size_t n = ar.BeginList(name, list.size());
    if (ar.Reading()) list.resize(n);
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        if constexpr (std::is_same_v<T, bool>) {
            bool b = list[i];
            Field(ar, nullptr, b);
            list[i] = b;
        } else {
            Field(ar, nullptr, list[i]);
        }
    }
    ar.EndList();
}

template <class T>
void Field(Archive& ar, const char* name, Ref<T>& ref) {
    ObjectId id = ref.Id();
    void* ptr = ref.Raw();
    ar.Reference(name, RefBinding{&id, &ptr, &ResolveRef<T>, typeid(T).name()});
    if (ar.Reading()) ref = Ref<T>(id, static_cast<T*>(ptr));
}

// A number handed to a library that trusts it (Bullet, Detour): data outside [lo, hi] is
// refused, naming the field, instead of reaching the library.
template <class T>
    requires std::is_arithmetic_v<T>
void Field(Archive& ar, const char* name, T& v, T lo, T hi) {
    Field(ar, name, v);
    if (ar.Reading()) ar.Range(name, static_cast<double>(v), static_cast<double>(lo), static_cast<double>(hi));
}
// Every component of a vector (or every vector of a list) within [lo, hi].
void Field(Archive& ar, const char* name, Vector3& v, float lo, float hi);
void Field(Archive& ar, const char* name, std::vector<Vector3>& list, float lo, float hi);

void Field(Archive& ar, const char* name, Gradient& g);
void Field(Archive& ar, const char* name, AnimationCurve& c);
void Field(Archive& ar, const char* name, Keyframe& k);

template <class T>
void Field(Archive& ar, const char* name, T& v) {
    if constexpr (std::is_enum_v<T>) {
        auto n = static_cast<std::int32_t>(v);
        ar.Enum(name, n, EnumNames<T>::Get());
        v = static_cast<T>(n);
    } else if constexpr (HasFields<T>) {
        if (ar.BeginStruct(name)) {
            v.Fields(ar);
            ar.EndStruct();
        }
    } else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int8_t>) {
        std::int32_t n = v;
        ar.Value(name, n);
        v = static_cast<T>(n);
    } else {
        ar.Value(name, v);
    }
}

}  // namespace eng
