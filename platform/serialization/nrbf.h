#pragma once
// MS-NRBF, the binary stream of .NET's BinaryFormatter: an object graph model, a reader
// that accepts any well-formed stream (forward references, shared metadata, null runs,
// every primitive type) and a writer that lays a graph out the way BinaryFormatter does,
// so files written here load in .NET and files written by .NET load here.
//
// The reader never trusts a length: every count is checked against the bytes left and
// against ReadLimits before anything is allocated, the size the document decodes to is
// bounded too, and a failure answers no document at all (never half of one) with one line
// saying what and where.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng::nrbf {

using ObjectId = std::int32_t;

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryArrayType : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// Primitive payloads that have no plain C++ type of their own.
struct Char {  // one UTF-16 code unit (never a surrogate), UTF-8 on the wire
    char32_t code = 0;
    bool operator==(const Char&) const = default;
};
struct Decimal {  // System.Decimal travels as its invariant-culture text
    std::string text;
    bool operator==(const Decimal&) const = default;
};
struct TimeSpan {
    std::int64_t ticks = 0;
    bool operator==(const TimeSpan&) const = default;
};
struct DateTime {  // ticks in the low 62 bits, DateTimeKind in the top two
    std::uint64_t raw = 0;
    bool operator==(const DateTime&) const = default;
};

struct Null {
    bool operator==(const Null&) const = default;
};
struct Reference {  // to a string, class or array object of the document
    ObjectId id = 0;
    bool operator==(const Reference&) const = default;
};

// A member or array element: null, a reference, or an inline primitive.
using Value = std::variant<Null, Reference, bool, std::uint8_t, Char, Decimal, double, std::int16_t,
                           std::int32_t, std::int64_t, std::int8_t, float, TimeSpan, DateTime,
                           std::uint16_t, std::uint32_t, std::uint64_t>;

[[nodiscard]] bool IsPrimitive(const Value& v);
PrimitiveType PrimitiveTypeOf(const Value& v);  // Null for null and references
// A zero value of a primitive type (false, 0, "0" for Decimal); none for Null and String.
std::optional<Value> DefaultPrimitive(PrimitiveType type);
std::string_view PrimitiveTypeName(PrimitiveType type);  // "Int32", ...; "?" when unknown

// How one member (or the elements of an array) is typed.
struct TypeInfo {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    std::int32_t libraryId = 0;                     // Class

    static TypeInfo Of(PrimitiveType p) { return {BinaryType::Primitive, p, {}, 0}; }
    static TypeInfo String() { return {BinaryType::String, PrimitiveType::Null, {}, 0}; }
    static TypeInfo Object() { return {BinaryType::Object, PrimitiveType::Null, {}, 0}; }
    static TypeInfo SystemClass(std::string name) { return {BinaryType::SystemClass, PrimitiveType::Null, std::move(name), 0}; }
    static TypeInfo Class(std::string name, std::int32_t library) { return {BinaryType::Class, PrimitiveType::Null, std::move(name), library}; }
    static TypeInfo StringArray() { return {BinaryType::StringArray, PrimitiveType::Null, {}, 0}; }
    static TypeInfo ObjectArray() { return {BinaryType::ObjectArray, PrimitiveType::Null, {}, 0}; }
    static TypeInfo PrimitiveArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, 0}; }
    bool operator==(const TypeInfo&) const = default;
};

// Class metadata, shared by every object of the class (ClassWithId reuses it).
struct ClassInfo {
    std::string name;                            // "MyGame.Settings+SaveData"
    std::optional<std::int32_t> libraryId;       // none: a system class (mscorlib)
    std::vector<std::string> memberNames;
    std::optional<std::vector<TypeInfo>> types;  // none: written without member types
    bool operator==(const ClassInfo&) const = default;
};

struct ClassObject {
    std::shared_ptr<const ClassInfo> info;
    std::vector<Value> members;  // one per member name, in order

    const Value* Member(std::string_view name) const;  // none when the class has no such member
};

struct StringObject {
    std::string value;  // UTF-8
};

struct ArrayObject {
    BinaryArrayType shape = BinaryArrayType::Single;
    std::vector<std::int32_t> lengths{0};  // one per dimension
    std::vector<std::int32_t> lowerBounds;  // empty, or one per dimension (offset shapes)
    TypeInfo element = TypeInfo::Object();
    std::vector<Value> elements;  // row-major
};

using Object = std::variant<ClassObject, StringObject, ArrayObject>;

// An object graph: what one stream holds.
class Document {
public:
    ObjectId root = 0;
    std::int32_t headerId = -1;
    std::map<std::int32_t, std::string> libraries;  // library id -> assembly name
    std::unordered_map<ObjectId, Object> objects;  // by id; the writer walks from the root

    const Object* Find(ObjectId id) const;
    const ClassObject* FindClass(ObjectId id) const;
    const StringObject* FindString(ObjectId id) const;
    const ArrayObject* FindArray(ObjectId id) const;
    const ClassObject* Root() const { return FindClass(root); }
    // The string object a value refers to; none for null, primitives and other objects.
    const StringObject* StringOf(const Value& v) const;

    // Building: ids come from one counter, like the writer's.
    std::int32_t AddLibrary(std::string name);
    ObjectId Add(Object object);
    ObjectId AddString(std::string value) { return Add(StringObject{std::move(value)}); }
private:
    std::int32_t TakeId();

    std::int32_t next_id_ = 1;
};

struct ReadLimits {
    std::size_t maxDepth = 64;            // nested inline records
    std::size_t maxElements = 1u << 20;   // array slots over the whole stream
    std::size_t maxObjects = 1u << 20;    // objects of the whole stream
    // What reading the document out may build: a string shared by many references is
    // copied once per reference, so a small stream could otherwise ask for gigabytes.
    // Each reference to a string counts its bytes and a string's own size.
    std::size_t maxDecodedBytes = 16u << 20;
};

struct ReadResult {
    std::optional<Document> document;  // none on any failure
    std::string error;                 // one line, with the byte offset
};

// Parses one stream: header to MessageEnd. Bytes after MessageEnd are ignored (as .NET does).
ReadResult Read(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});

// Writes the graph reachable from the document's root in BinaryFormatter's order: the root
// first, strings inline where first met, other objects as member references written after,
// class metadata once per class (then ClassWithId), libraries just before first use, null
// runs as ObjectNullMultiple256 / ObjectNullMultiple. Ids are renumbered as they are met,
// so a graph built in any order gives the bytes .NET would write for it.
// Fails (none, with error) on a dangling reference or a value that contradicts its type.
std::optional<std::vector<std::uint8_t>> Write(const Document& document, std::string* error = nullptr);

}  // namespace eng::nrbf
