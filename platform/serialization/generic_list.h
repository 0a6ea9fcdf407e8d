#pragma once
// System.Collections.Generic.List<T> as BinaryFormatter stores it: a system class with the
// members _items (the backing array, capacity >= size), _size and _version.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/serialization/nrbf.h"

namespace eng::nrbf {

inline constexpr std::string_view kMscorlib =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, ...]]"
std::string ListTypeName(std::string_view elementType);
// The element type a list class name carries ("System.String"), whatever assembly it names;
// none when the name is not a List`1.
std::optional<std::string> ListElementType(std::string_view className);

// Builds lists into a document the way List.Add grows them (capacity 0, 4, 8, ...;
// _version = count), and lets empty lists of one element type share one empty array,
// as .NET's static empty array makes them do. So the bytes match what .NET writes.
class ListBuilder {
public:
    explicit ListBuilder(Document& doc) : doc_(doc) {}
    ObjectId Strings(const std::vector<std::string>& items);
    ObjectId Int32s(const std::vector<std::int32_t>& items);
    ObjectId String(const std::string& s);  // one string object per distinct text

private:
    ObjectId AddList(std::string_view elementType, TypeInfo itemsType, ObjectId items, std::int32_t size);
    Document& doc_;
    std::shared_ptr<const ClassInfo> stringInfo_, int32Info_;
    std::unordered_map<std::string_view, ObjectId> strings_;  // equal strings are written once
    ObjectId emptyStrings_ = 0;
    ObjectId emptyInt32s_ = 0;
};

// The capacity List.Add reaches after n additions from empty.
std::int32_t GrownCapacity(std::size_t n);

// Reads a list back from the value of a member. Strings: a null element reads as "".
// On failure: none, and *error says why.
[[nodiscard]] std::optional<std::vector<std::string>> ReadStringList(const Document& doc, const Value& v, std::string* error);
std::optional<std::vector<std::int32_t>> ReadInt32List(const Document& doc, const Value& v, std::string* error);

}  // namespace eng::nrbf
