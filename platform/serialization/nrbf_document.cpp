/*
 * Supplies the basic operations on values and on the object graph: classifying a value, making a
 * zero for a primitive type, finding objects by id and handing out new ids. A graph is built by
 * adding objects and storing the returned ids as References in other objects. Typed lookups all
 * rest on Find and answer a null pointer for a missing id as well as for the wrong kind, so
 * callers test once. Libraries and objects share one id counter.
 */
#include "platform/serialization/nrbf.h"

namespace eng::nrbf {

// Relies on the order of alternatives in Value: Null is index 0, Reference is 1, and the
// primitives follow. Reordering that variant breaks this test without a compile error.
bool IsPrimitive(const Value& v) { return v.index() >= 2; }

PrimitiveType PrimitiveTypeOf(const Value& v) {
    // Each alternative needs its exact overload. Without the uint8_t one, for example, a byte
    // would promote to int and be reported as Int32.
    struct Visitor {
        PrimitiveType operator()(const Null&) const { return PrimitiveType::Null; }
        PrimitiveType operator()(const Reference&) const { return PrimitiveType::Null; }
        PrimitiveType operator()(bool) const { return PrimitiveType::Boolean; }
        PrimitiveType operator()(std::uint8_t) const { return PrimitiveType::Byte; }
        PrimitiveType operator()(const Char&) const { return PrimitiveType::Char; }
        PrimitiveType operator()(const Decimal&) const { return PrimitiveType::Decimal; }
        PrimitiveType operator()(double) const { return PrimitiveType::Double; }
        PrimitiveType operator()(std::int16_t) const { return PrimitiveType::Int16; }
        PrimitiveType operator()(std::int32_t) const { return PrimitiveType::Int32; }
        PrimitiveType operator()(std::int64_t) const { return PrimitiveType::Int64; }
        PrimitiveType operator()(std::int8_t) const { return PrimitiveType::SByte; }
        PrimitiveType operator()(float) const { return PrimitiveType::Single; }
        PrimitiveType operator()(const TimeSpan&) const { return PrimitiveType::TimeSpan; }
        PrimitiveType operator()(const DateTime&) const { return PrimitiveType::DateTime; }
        PrimitiveType operator()(std::uint16_t) const { return PrimitiveType::UInt16; }
        PrimitiveType operator()(std::uint32_t) const { return PrimitiveType::UInt32; }
        PrimitiveType operator()(std::uint64_t) const { return PrimitiveType::UInt64; }
    };
    return std::visit(Visitor{}, v);
}

std::optional<Value> DefaultPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean: return Value{false};
        case PrimitiveType::Byte: return Value{std::uint8_t{0}};
        case PrimitiveType::Char: return Value{Char{}};
        // Decimal is held as text, so its zero is "0"; a default-constructed Decimal would hold no
        // digits.
        case PrimitiveType::Decimal: return Value{Decimal{"0"}};
        case PrimitiveType::Double: return Value{0.0};
        case PrimitiveType::Int16: return Value{std::int16_t{0}};
        case PrimitiveType::Int32: return Value{std::int32_t{0}};
        case PrimitiveType::Int64: return Value{std::int64_t{0}};
        case PrimitiveType::SByte: return Value{std::int8_t{0}};
        case PrimitiveType::Single: return Value{0.0f};
        case PrimitiveType::TimeSpan: return Value{TimeSpan{}};
        case PrimitiveType::DateTime: return Value{DateTime{}};
        case PrimitiveType::UInt16: return Value{std::uint16_t{0}};
        case PrimitiveType::UInt32: return Value{std::uint32_t{0}};
        case PrimitiveType::UInt64: return Value{std::uint64_t{0}};
        // These two have no inline value, so they share the answer given to a number outside the
        // enumeration.
        case PrimitiveType::Null:
        case PrimitiveType::String: break;
    }
    return std::nullopt;
}

std::string_view PrimitiveTypeName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean: return "Boolean";
        case PrimitiveType::Byte: return "Byte";
        case PrimitiveType::Char: return "Char";
        case PrimitiveType::Decimal: return "Decimal";
        case PrimitiveType::Double: return "Double";
        case PrimitiveType::Int16: return "Int16";
        case PrimitiveType::Int32: return "Int32";
        case PrimitiveType::Int64: return "Int64";
        case PrimitiveType::SByte: return "SByte";
        case PrimitiveType::Single: return "Single";
        case PrimitiveType::TimeSpan: return "TimeSpan";
        case PrimitiveType::DateTime: return "DateTime";
        case PrimitiveType::UInt16: return "UInt16";
        case PrimitiveType::UInt32: return "UInt32";
        case PrimitiveType::UInt64: return "UInt64";
        case PrimitiveType::Null: return "Null";
        case PrimitiveType::String: return "String";
    }
    // Reached when a cast produced a number that is no enumerator, which lets error messages name
    // any type without a check first.
    return "?";
}

const Value* ClassObject::Member(std::string_view name) const {
    if (!info) return nullptr;
    // Both sizes bound the search, so an object with fewer values than names is not read past its
    // end; a name without a value counts as absent. If a name occurs twice, the first one wins.
    for (std::size_t i = 0; i < info->memberNames.size() && i < members.size(); ++i) {
        if (info->memberNames[i] == name) return &members[i];
    }
    return nullptr;
}

const Object* Document::Find(ObjectId id) const {
    auto it = objects.find(id);
    // The pointer leads into the map itself. Later additions don't move the entry, so it holds
    // until the entry is erased or the map goes away.
    return it == objects.end() ? nullptr : &it->second;
}

const ClassObject* Document::FindClass(ObjectId id) const {
    const Object* o = Find(id);
    return o ? std::get_if<ClassObject>(o) : nullptr;
}

const StringObject* Document::FindString(ObjectId id) const {
    const Object* o = Find(id);
    return o ? std::get_if<StringObject>(o) : nullptr;
}

const ArrayObject* Document::FindArray(ObjectId id) const {
    const Object* o = Find(id);
    return o ? std::get_if<ArrayObject>(o) : nullptr;
}

const StringObject* Document::StringOf(const Value& v) const {
    // Primitives and null hold no Reference and end here without a lookup.
    const auto* ref = std::get_if<Reference>(&v);
    return ref ? FindString(ref->id) : nullptr;
}

// A document that was read carries ids of its own: never hand out one of them again.
std::int32_t Document::TakeId() {
    while (objects.contains(next_id_) || libraries.contains(next_id_)) ++next_id_;
    // With objects 1 and 2 and library 3 present, a fresh counter skips to 4, returns it and
    // stands at 5.
    return next_id_++;
}

// Names are not compared, so adding the same name twice gives two libraries with different ids.
std::int32_t Document::AddLibrary(std::string name) {
    const std::int32_t id = TakeId();
    libraries[id] = std::move(name);
    return id;
}

// The new object becomes reachable only once a Reference or root holds the returned id; root is
// left for the caller to set.
ObjectId Document::Add(Object object) {
    const ObjectId id = TakeId();
    // emplace would keep an existing entry, but TakeId has just skipped every id in use, so the
    // object does go in.
    objects.emplace(id, std::move(object));
    return id;
}

}  // namespace eng::nrbf
