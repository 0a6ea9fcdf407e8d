/*
 * Converts between C++ vectors of strings or Int32s and the object shape of a .NET List. On the
 * building side an array goes into the document first, then a list object that refers to it by id;
 * class metadata, empty arrays and equal strings are cached in the builder and shared by later
 * lists. On the reading side both readers go through OpenList, which settles class name, size and
 * array shape before an element is touched, so their loops can index without bounds checks.
 */
#include "platform/serialization/generic_list.h"

#include <unordered_map>

namespace eng::nrbf {
namespace {

// The backtick and 1 are .NET's mark for one generic argument; the inner bracket pair encloses
// that argument with its assembly.
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";

// No libraryId is set, which makes this a system class. The member order must match the values
// AddList stores, because ClassObject::Member pairs names and values by index.
std::shared_ptr<const ClassInfo> ListInfo(std::string_view elementType, TypeInfo itemsType) {
    auto info = std::make_shared<ClassInfo>();
    info->name = ListTypeName(elementType);
    info->memberNames = {"_items", "_size", "_version"};
    info->types = std::vector<TypeInfo>{std::move(itemsType), TypeInfo::Of(PrimitiveType::Int32),
                                        TypeInfo::Of(PrimitiveType::Int32)};
    return info;
}

// Answers false so that a check can fail and return in one statement. With a null error the text
// is dropped.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// The list object behind a member value, its backing array (none when null and empty) and size.
bool OpenList(const Document& doc, const Value& v, std::string_view elementType, const ArrayObject** items,
              std::int32_t* size, std::string* error) {
    const std::string want = "List<" + std::string(elementType) + ">";
    const auto* ref = std::get_if<Reference>(&v);
    if (!ref) return Fail(error, "expected a " + want + ", found " + (std::holds_alternative<Null>(v) ? "null" : "a primitive"));
    const ClassObject* list = doc.FindClass(ref->id);
    // Only the element type is compared, so a list whose argument names another assembly still
    // opens. A name that is no List`1 yields none, which is unequal to every element type.
    if (!list || ListElementType(list->info->name) != elementType)
        return Fail(error, "expected a " + want + ", found " + (list ? list->info->name : std::string("another object")));
    const Value* sizeValue = list->Member("_size");
    const Value* itemsValue = list->Member("_items");
    if (!sizeValue || !itemsValue) return Fail(error, want + " lacks _items or _size");
    const auto* n = std::get_if<std::int32_t>(sizeValue);
    // A negative size is stopped before the cast to size_t below, where it would become a huge
    // count.
    if (!n || *n < 0) return Fail(error, want + " has a bad _size");
    *size = *n;
    *items = nullptr;
    // Success with size 0 may leave *items null; the readers then run no iteration and don't
    // dereference it.
    if (std::holds_alternative<Null>(*itemsValue)) {
        if (*n == 0) return true;
        return Fail(error, want + " of size " + std::to_string(*n) + " has no items");
    }
    const auto* itemsRef = std::get_if<Reference>(itemsValue);
    const ArrayObject* arr = itemsRef ? doc.FindArray(itemsRef->id) : nullptr;
    if (!arr || arr->lengths.size() != 1) return Fail(error, want + " _items is not a one-dimensional array");
    // Spare capacity is fine: size 5 over 8 slots passes, size 9 over 8 slots fails.
    if (static_cast<std::size_t>(*n) > arr->elements.size())
        return Fail(error, want + " _size " + std::to_string(*n) + " exceeds its capacity " + std::to_string(arr->elements.size()));
    *items = arr;
    return true;
}

}  // namespace

std::string ListTypeName(std::string_view elementType) {
    std::string s(kListPrefix);
    s += elementType;
    s += ", ";
    s += kMscorlib;
    s += "]]";
    return s;
}

std::optional<std::string> ListElementType(std::string_view className) {
    if (!className.starts_with(kListPrefix) || !className.ends_with("]]")) return std::nullopt;
    // The prefix ends in "[[" and so cannot overlap the closing "]]", which keeps this subtraction
    // from wrapping. An argument "System.Int32, mscorlib" comes out as "System.Int32".
    std::string_view inner = className.substr(kListPrefix.size(), className.size() - kListPrefix.size() - 2);
    const auto comma = inner.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    return std::string(inner.substr(0, comma));
}

std::int32_t GrownCapacity(std::size_t n) {
    if (n == 0) return 0;
    // Five items go 4, 8 and end at 8; exactly four stay at 4.
    std::size_t cap = 4;
    while (cap < n) cap *= 2;
    return static_cast<std::int32_t>(cap);
}

ObjectId ListBuilder::AddList(std::string_view elementType, TypeInfo itemsType, ObjectId items, std::int32_t size) {
    auto& info = elementType == "System.String" ? stringInfo_ : int32Info_;
    // itemsType counts only on the first list of an element type; later lists share the stored
    // metadata object.
    if (!info) info = ListInfo(elementType, std::move(itemsType));
    ClassObject list;
    list.info = info;
    list.members = {Reference{items}, size, size};  // built by Add: one version step per item
    return doc_.Add(std::move(list));
}

ObjectId ListBuilder::String(const std::string& s) {
    // Only strings added through this builder are found; equal text put into the document another
    // way gets a second object.
    if (auto it = strings_.find(s); it != strings_.end()) return it->second;
    const ObjectId id = doc_.AddString(s);
    // Keyed by the document's own copy, which stays put while the document lives.
    strings_.emplace(std::string_view(doc_.FindString(id)->value), id);
    return id;
}

ObjectId ListBuilder::Strings(const std::vector<std::string>& items) {
    ArrayObject arr;
    arr.element = TypeInfo::String();
    arr.lengths = {GrownCapacity(items.size())};
    ObjectId arrayId = 0;
    if (items.empty()) {
        // 0 can mark "not made yet" because the document's ids start at 1.
        if (emptyStrings_ == 0) emptyStrings_ = doc_.Add(arr);
        arrayId = emptyStrings_;
    } else {
        arr.elements.reserve(arr.lengths[0]);
        strings_.reserve(strings_.size() + items.size());
        // The extra two are the array and the list object that AddList adds.
        doc_.objects.reserve(doc_.objects.size() + items.size() + 2);  // one rehash, not one per doubling
        for (const std::string& s : items) arr.elements.push_back(Reference{String(s)});
        // Five strings give eight slots, the last three null, so the element count agrees with the
        // stored length.
        arr.elements.resize(arr.lengths[0], Null{});
        arrayId = doc_.Add(std::move(arr));
    }
    return AddList("System.String", TypeInfo::StringArray(), arrayId, static_cast<std::int32_t>(items.size()));
}

ObjectId ListBuilder::Int32s(const std::vector<std::int32_t>& items) {
    ArrayObject arr;
    arr.element = TypeInfo::Of(PrimitiveType::Int32);
    arr.lengths = {GrownCapacity(items.size())};
    ObjectId arrayId = 0;
    if (items.empty()) {
        if (emptyInt32s_ == 0) emptyInt32s_ = doc_.Add(arr);
        arrayId = emptyInt32s_;
    } else {
        arr.elements.assign(items.begin(), items.end());
        // Spare slots are zeros here, since a primitive array cannot hold nulls.
        arr.elements.resize(arr.lengths[0], std::int32_t{0});
        arrayId = doc_.Add(std::move(arr));
    }
    return AddList("System.Int32", TypeInfo::PrimitiveArray(PrimitiveType::Int32), arrayId,
                   static_cast<std::int32_t>(items.size()));
}

std::optional<std::vector<std::string>> ReadStringList(const Document& doc, const Value& v, std::string* error) {
    const ArrayObject* items = nullptr;
    std::int32_t size = 0;
    if (!OpenList(doc, v, "System.String", &items, &size, error)) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(size);
    for (std::int32_t i = 0; i < size; ++i) {
        const Value& e = items->elements[i];
        // Null is told apart first because StringOf answers a null pointer both for null and for a
        // wrong kind of object.
        if (std::holds_alternative<Null>(e)) {
            out.emplace_back();
        } else if (const StringObject* s = doc.StringOf(e)) {
            out.push_back(s->value);
        } else {
            Fail(error, "List<System.String> element " + std::to_string(i) + " is not a string");
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::vector<std::int32_t>> ReadInt32List(const Document& doc, const Value& v, std::string* error) {
    const ArrayObject* items = nullptr;
    std::int32_t size = 0;
    if (!OpenList(doc, v, "System.Int32", &items, &size, error)) return std::nullopt;
    std::vector<std::int32_t> out;
    out.reserve(size);
    for (std::int32_t i = 0; i < size; ++i) {
        // The type must match exactly: an Int16 element is not widened but fails the whole read.
        const auto* n = std::get_if<std::int32_t>(&items->elements[i]);
        if (!n) {
            Fail(error, "List<System.Int32> element " + std::to_string(i) + " is not an Int32");
            return std::nullopt;
        }
        out.push_back(*n);
    }
    return out;
}

}  // namespace eng::nrbf
