// MS-NRBF reader. Records are parsed into a Document in one pass; references are checked
// once the whole stream is in, so forward references are fine. Any fault unwinds through
// one internal exception type and Read answers no document at all.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/serialization/nrbf.h"
#include "platform/serialization/nrbf_wire.h"

namespace eng::nrbf {
namespace {

// Carries the message and the cursor position at the throw; Read joins the two into one line.
struct ParseError {
    std::string what;
    std::size_t offset;
};

// Serves one stream: Run moves the finished document out. pos_ is the single cursor that the
// reading methods advance, while ids that may point forward are collected in references_ and
// classLibraries_ until the end. Records nest by recursion from ReadObject through ReadClass or
// ReadArray to Slot and back.
class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, const ReadLimits& limits) : b_(bytes), limits_(limits) {}

    Document Run() {
        // Only a sizing guess of one object per 16 bytes, so 1600 bytes reserve room for 100. The
        // object limit caps it for large input.
        doc_.objects.reserve(std::min<std::size_t>(b_.size() / 16, limits_.maxObjects));
        if (U8() != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
            Fail("not a serialization stream (no header record)");
        // Just an id at this point; whether such an object exists is known only after the last
        // record.
        doc_.root = I32();
        doc_.headerId = I32();
        const std::int32_t major = I32();
        const std::int32_t minor = I32();
        if (major != 1 || minor != 0)
            Fail("unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));
        for (;;) {
            // Kept so that an error can point at the type byte itself, not at the byte after it.
            const std::size_t at = pos_;
            const auto rt = static_cast<RecordType>(U8());
            // The one regular way out of the loop. A stream that stops without this record fails
            // in U8 as truncated.
            if (rt == RecordType::MessageEnd) break;
            if (rt == RecordType::BinaryLibrary) {
                ReadLibrary();
                continue;
            }
            if (!IsObjectRecord(rt)) {
                pos_ = at;
                Fail("unexpected " + RecordName(rt) + " record at the top level");
            }
            // The returned id isn't needed here, as the object has already been registered in the
            // document.
            ReadObject(rt, 0);
        }
        // Must come before the move, while doc_ still holds the graph.
        CheckLinks();
        return std::move(doc_);
    }

private:
    // Reports the current pos_, so a caller that wants an earlier offset sets pos_ back first.
    // Being noreturn, it can end a function that must return a value.
    [[noreturn]] void Fail(std::string what) { throw ParseError{std::move(what), pos_}; }

    void Need(std::size_t n) {
        // Comparing with the remainder avoids pos_ + n, which could wrap for a large n. The
        // subtraction itself can't wrap, as pos_ never passes the end.
        if (b_.size() - pos_ < n) Fail("truncated stream (needs " + std::to_string(n) + " more bytes)");
    }
    std::size_t Left() const { return b_.size() - pos_; }

    template <class T>
    T Raw() {
        Need(sizeof(T));
        T v;
        // Values lie at arbitrary offsets in the stream, so they are copied out instead of read
        // through a possibly misaligned pointer.
        std::memcpy(&v, b_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        static_assert(std::endian::native == std::endian::little, "the wire is little-endian");
        return v;
    }
    std::uint8_t U8() { return Raw<std::uint8_t>(); }
    std::int32_t I32() { return Raw<std::int32_t>(); }

    // Counts are signed on the wire. Refusing negatives here lets callers cast the result to
    // size_t without getting a huge number.
    std::int32_t Count(const char* what) {
        const std::int32_t n = I32();
        if (n < 0) Fail(std::string("negative ") + what + " " + std::to_string(n));
        return n;
    }

    // Length-prefixed string: a 7-bit encoded length (at most five bytes) then UTF-8.
    std::string Lps() {
        std::uint32_t len = 0;
        for (int i = 0;; ++i) {
            if (i == 5) Fail("string length takes more than five bytes");
            const std::uint8_t byte = U8();
            // The fifth byte is shifted by 28, which leaves room for three bits below 2^31; 0x07
            // is the largest value that fits.
            if (i == 4 && byte > 0x07) Fail("string length over 2^31");
            // Low groups come first: bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
            len |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) break;
        }
        // Tested before decoding, so a false length cannot cause an allocation.
        if (len > Left()) Fail("string of " + std::to_string(len) + " bytes runs past the end");
        std::string out = DecodeUtf8Lossy({b_.data() + pos_, len});
        // Advances by the length on the wire, whatever size the decoded text has.
        pos_ += len;
        return out;
    }

    PrimitiveType PrimitiveTypeByte(bool allowNullOrString = false) {
        const std::uint8_t t = U8();
        // 4 is a gap in the enumeration and is refused like 0 and anything above 18, so the cast
        // below yields a named type.
        const bool known = (t >= 1 && t <= 18 && t != 4);
        if (!known) Fail("unknown primitive type " + std::to_string(t));
        const auto p = static_cast<PrimitiveType>(t);
        if (!allowNullOrString && (p == PrimitiveType::Null || p == PrimitiveType::String))
            Fail(std::string("primitive type ") + std::string(PrimitiveTypeName(p)) + " where a value is needed");
        return p;
    }

    // Reads a bare value with no record byte before it; the caller already knows the type from
    // metadata or from a type byte.
    Value Primitive(PrimitiveType t) {
        switch (t) {
            // Any nonzero byte reads as true.
            case PrimitiveType::Boolean: return Value{U8() != 0};
            case PrimitiveType::Byte: return Value{U8()};
            case PrimitiveType::Char: return Value{ReadChar()};
            case PrimitiveType::Decimal: {
                std::string text = Lps();
                // The number stays text in the document, so its form is checked here, where the
                // offset can still be reported.
                if (!IsDecimalText(text)) Fail("bad Decimal text \"" + text + "\"");
                return Value{Decimal{std::move(text)}};
            }
            case PrimitiveType::Double: return Value{Raw<double>()};
            case PrimitiveType::Int16: return Value{Raw<std::int16_t>()};
            case PrimitiveType::Int32: return Value{Raw<std::int32_t>()};
            case PrimitiveType::Int64: return Value{Raw<std::int64_t>()};
            case PrimitiveType::SByte: return Value{Raw<std::int8_t>()};
            case PrimitiveType::Single: return Value{Raw<float>()};
            case PrimitiveType::TimeSpan: return Value{TimeSpan{Raw<std::int64_t>()}};
            case PrimitiveType::DateTime: return Value{DateTime{Raw<std::uint64_t>()}};
            case PrimitiveType::UInt16: return Value{Raw<std::uint16_t>()};
            case PrimitiveType::UInt32: return Value{Raw<std::uint32_t>()};
            case PrimitiveType::UInt64: return Value{Raw<std::uint64_t>()};
            case PrimitiveType::Null:
            case PrimitiveType::String: break;
        }
        Fail("no inline value for primitive type " + std::string(PrimitiveTypeName(t)));
    }

    // A Char is one UTF-16 unit written as UTF-8: one to three bytes, never a surrogate.
    Char ReadChar() {
        const std::uint8_t lead = U8();
        if (lead < 0x80) return Char{lead};
        int extra = 0;
        char32_t code = 0;
        // A two-byte lead 110xxxxx carries five payload bits and a three-byte lead 1110xxxx
        // carries four. Stray continuation bytes and four-byte leads match neither and fail.
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else {
            Fail("bad UTF-8 lead byte in a Char");
        }
        for (int i = 0; i < extra; ++i) {
            const std::uint8_t c = U8();
            if ((c & 0xC0) != 0x80) Fail("bad UTF-8 continuation in a Char");
            // Each continuation adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (c & 0x3F);
        }
        // A value that a shorter form could hold is refused: C1 BF would give 0x7F, which fits in
        // one byte.
        const bool overlong = (extra == 1 && code < 0x80) || (extra == 2 && code < 0x800);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF)) Fail("bad UTF-8 sequence in a Char");
        return Char{code};
    }

    // The least number of bytes one element takes on the wire. ReadArray uses it to test a count
    // against the bytes left, so an answer that is too large would refuse valid arrays.
    static std::size_t FixedSize(PrimitiveType t) {
        switch (t) {
            case PrimitiveType::Boolean:
            case PrimitiveType::Byte:
            case PrimitiveType::SByte: return 1;
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16: return 2;
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single: return 4;
            case PrimitiveType::Double:
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: return 8;
            default: return 1;  // Char and Decimal take at least one byte each
        }
    }

    // Reads whatever follows a member type byte: a primitive type, a class name, or a name with a
    // library id. The other four kinds have nothing further on the wire, so no byte is consumed
    // for them.
    TypeInfo AdditionalInfo(BinaryType bt) {
        switch (bt) {
            case BinaryType::Primitive: return TypeInfo::Of(PrimitiveTypeByte());
            case BinaryType::PrimitiveArray: return TypeInfo::PrimitiveArray(PrimitiveTypeByte());
            case BinaryType::SystemClass: return TypeInfo::SystemClass(Lps());
            case BinaryType::Class: {
                std::string name = Lps();
                const std::int32_t lib = I32();
                // The library may be defined later in the stream, so its id is only noted for
                // CheckLinks.
                classLibraries_.push_back(lib);
                return TypeInfo::Class(std::move(name), lib);
            }
            case BinaryType::String: return TypeInfo::String();
            case BinaryType::Object: return TypeInfo::Object();
            case BinaryType::ObjectArray: return TypeInfo::ObjectArray();
            case BinaryType::StringArray: return TypeInfo::StringArray();
        }
        Fail("unknown member type");
    }

    BinaryType BinaryTypeByte() {
        const std::uint8_t t = U8();
        // After this test the cast gives one of the eight named kinds, which is what
        // AdditionalInfo switches over.
        if (t > 7) Fail("unknown member type " + std::to_string(t));
        return static_cast<BinaryType>(t);
    }

    void ReadLibrary() {
        const std::int32_t id = I32();
        std::string name = Lps();
        // emplace leaves the first entry alone on a repeated id, and the false it returns becomes
        // an error. Libraries are kept apart from objects, so this only compares library ids.
        if (!doc_.libraries.emplace(id, std::move(name)).second) Fail("library id " + std::to_string(id) + " used twice");
    }

    void CountElements(std::size_t n) {
        // Testing n alone first keeps maxElements - n from wrapping, and no sum is formed that
        // could overflow. With a limit of 100 and 70 slots counted, 40 more fail because 70 > 60.
        if (n > limits_.maxElements || elements_ > limits_.maxElements - n)
            Fail("arrays hold more than " + std::to_string(limits_.maxElements) + " slots");
        elements_ += n;
    }

    // Called once an object's contents are complete, so an inline child enters the document before
    // its parent. Id 0 and repeated ids fail, and an existing object is never overwritten.
    ObjectId Register(ObjectId id, Object object) {
        if (id == 0) Fail("object id 0");
        if (doc_.objects.size() >= limits_.maxObjects) Fail("more than " + std::to_string(limits_.maxObjects) + " objects");
        if (!doc_.objects.emplace(id, std::move(object)).second) Fail("object id " + std::to_string(id) + " used twice");
        return id;
    }

    // One object record (its type byte already read); answers the object's id.
    ObjectId ReadObject(RecordType rt, std::size_t depth) {
        // Every nested inline record uses more of the call stack, so the limit bounds the
        // recursion. A depth equal to maxDepth is still accepted.
        if (depth > limits_.maxDepth) Fail("records nested deeper than " + std::to_string(limits_.maxDepth));
        switch (rt) {
            case RecordType::BinaryObjectString: {
                // Read in a statement of its own because the order in which call arguments are
                // evaluated is unspecified, and the id precedes the text.
                const ObjectId id = I32();
                return Register(id, StringObject{Lps()});
            }
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes: return ReadClass(rt, depth);
            case RecordType::ArraySingleString:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySinglePrimitive:
            case RecordType::BinaryArray: return ReadArray(rt, depth);
            default: break;
        }
        Fail(RecordName(rt) + " is not an object record");
    }

    ObjectId ReadClass(RecordType rt, std::size_t depth) {
        const ObjectId id = I32();
        std::shared_ptr<const ClassInfo> info;
        if (rt == RecordType::ClassWithId) {
            const ObjectId metadataId = I32();
            // Metadata must already have been read, unlike an object reference: without the member
            // types the following bytes can't be parsed. Any earlier object of the class will do,
            // as each one enters its info under its own id.
            auto it = metadata_.find(metadataId);
            if (it == metadata_.end()) Fail("ClassWithId names unknown metadata " + std::to_string(metadataId));
            info = it->second;
        } else {
            auto ci = std::make_shared<ClassInfo>();
            ci->name = Lps();
            const std::int32_t count = Count("member count");
            // Every name takes at least its length byte, so a count above the bytes left cannot be
            // true. This comes before the reserve that would allocate for it.
            if (static_cast<std::size_t>(count) > Left()) Fail("member count " + std::to_string(count) + " runs past the end");
            ci->memberNames.reserve(count);
            for (std::int32_t i = 0; i < count; ++i) ci->memberNames.push_back(Lps());
            const bool typed = rt == RecordType::SystemClassWithMembersAndTypes || rt == RecordType::ClassWithMembersAndTypes;
            if (typed) {
                // One type byte per member follows; checking them together guards the two reserves
                // below.
                Need(count);
                std::vector<BinaryType> kinds;
                kinds.reserve(count);
                // All type bytes come first and the additional data follows in the same order.
                // Merging the two loops would take one member's type byte for another's data.
                for (std::int32_t i = 0; i < count; ++i) kinds.push_back(BinaryTypeByte());
                std::vector<TypeInfo> types;
                types.reserve(count);
                for (BinaryType k : kinds) types.push_back(AdditionalInfo(k));
                ci->types = std::move(types);
            }
            if (rt == RecordType::ClassWithMembers || rt == RecordType::ClassWithMembersAndTypes) {
                // Follows the member types on the wire, so it cannot be read together with the
                // name.
                ci->libraryId = I32();
                classLibraries_.push_back(*ci->libraryId);
            }
            info = std::move(ci);
        }
        // Metadata first: a member written inline may be of the same class.
        if (!metadata_.emplace(id, info).second) Fail("object id " + std::to_string(id) + " used twice");
        ClassObject obj;
        obj.info = info;
        obj.members.reserve(info->memberNames.size());
        for (std::size_t i = 0; i < info->memberNames.size(); ++i) {
            // When types are present there is one per name, since both were read with the same
            // count; the index is therefore in range.
            const TypeInfo* type = info->types ? &(*info->types)[i] : nullptr;
            // A member declared primitive is written bare. All others begin with a record byte and
            // go through Slot, as does every member of a class without types.
            if (type && type->type == BinaryType::Primitive) {
                obj.members.push_back(Primitive(type->primitive));
            } else {
                // The null pointer forbids null runs: each member takes its own record, which
                // keeps values and names in step.
                obj.members.push_back(Slot(depth, nullptr));
            }
        }
        return Register(id, std::move(obj));
    }

    // One record in a member or array slot. With nullRun, null runs are allowed and counted.
    Value Slot(std::size_t depth, std::size_t* nullRun) {
        // Repeats only after a library record; every other case returns or fails.
        for (;;) {
            const std::size_t at = pos_;
            const auto rt = static_cast<RecordType>(U8());
            switch (rt) {
                case RecordType::BinaryLibrary: ReadLibrary(); continue;  // may precede the record it serves
                case RecordType::ObjectNull:
                    if (nullRun) *nullRun = 1;
                    return Null{};
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    if (!nullRun) {
                        pos_ = at;
                        Fail("null run outside an array");
                    }
                    const std::int32_t n = rt == RecordType::ObjectNullMultiple256 ? U8() : I32();
                    // A run has to fill at least one slot. Negative values are caught before the
                    // cast to size_t.
                    if (n <= 0) Fail("null run of " + std::to_string(n));
                    *nullRun = static_cast<std::size_t>(n);
                    // One null stands for the whole run; ReadArray expands it using *nullRun.
                    return Null{};
                }
                case RecordType::MemberReference: {
                    const ObjectId target = I32();
                    // The target may not have been read yet. Inline objects need no such note, as
                    // they are registered by the time their Reference is made.
                    references_.push_back(target);
                    return Reference{target};
                }
                // Used where the declared type doesn't say which primitive it is, so the value
                // brings its own type byte.
                case RecordType::MemberPrimitiveTyped: return Primitive(PrimitiveTypeByte());
                default:
                    // The object goes into the document and the slot keeps its id, so inline and
                    // referenced objects look alike afterwards.
                    if (IsObjectRecord(rt)) return Reference{ReadObject(rt, depth + 1)};
                    pos_ = at;
                    Fail("unexpected " + RecordName(rt) + " record in a value slot");
            }
        }
    }

    ObjectId ReadArray(RecordType rt, std::size_t depth) {
        const ObjectId id = I32();
        ArrayObject arr;
        std::size_t total = 0;
        if (rt == RecordType::BinaryArray) {
            const std::uint8_t shape = U8();
            if (shape > 5) Fail("unknown array shape " + std::to_string(shape));
            arr.shape = static_cast<BinaryArrayType>(shape);
            const std::int32_t rank = Count("array rank");
            const bool multi = arr.shape == BinaryArrayType::Rectangular || arr.shape == BinaryArrayType::RectangularOffset;
            // Only the rectangular shapes may have several dimensions. A jagged array is
            // one-dimensional, with arrays as its elements.
            if (rank < 1 || rank > 32 || (!multi && rank != 1)) Fail("bad array rank " + std::to_string(rank));
            // A new ArrayObject starts with one length of 0, which would otherwise count as an
            // extra dimension.
            arr.lengths.clear();
            total = 1;
            for (std::int32_t i = 0; i < rank; ++i) {
                const std::int32_t len = Count("array length");
                arr.lengths.push_back(len);
                // Dividing first avoids overflow in the product. At the default limit of 1048576,
                // 2000 by 2000 stops at the second length, since 2000 > 524, and total becomes
                // limit + 1 for CountElements to refuse. A later length of 0 still brings the
                // total to 0.
                if (len != 0 && total > limits_.maxElements / static_cast<std::size_t>(len)) total = limits_.maxElements + 1;
                else total *= static_cast<std::size_t>(len);
            }
            // Shapes 3 to 5 are the offset variants; their lower bounds stand between the lengths
            // and the element type.
            const bool offset = shape >= 3;
            if (offset)
                for (std::int32_t i = 0; i < rank; ++i) arr.lowerBounds.push_back(I32());
            arr.element = AdditionalInfo(BinaryTypeByte());
        } else {
            const std::int32_t len = Count("array length");
            arr.lengths = {len};
            total = static_cast<std::size_t>(len);
            if (rt == RecordType::ArraySingleString) arr.element = TypeInfo::String();
            else if (rt == RecordType::ArraySingleObject) arr.element = TypeInfo::Object();
            else arr.element = TypeInfo::Of(PrimitiveTypeByte());
        }
        // Needed besides the byte checks, because a null run of five bytes can claim millions of
        // slots.
        CountElements(total);
        if (arr.element.type == BinaryType::Primitive) {
            // Division keeps the test free of overflow: 1000 Int32s with 3999 bytes left fail, as
            // 3999 / 4 is 999.
            if (total > Left() / FixedSize(arr.element.primitive))
                Fail("array of " + std::to_string(total) + " " + std::string(PrimitiveTypeName(arr.element.primitive)) + " runs past the end");
            arr.elements.reserve(total);
            for (std::size_t i = 0; i < total; ++i) arr.elements.push_back(Primitive(arr.element.primitive));
        } else {
            // Null runs can make total far larger than the remaining bytes, so the first
            // allocation is capped by those bytes and the vector grows if needed.
            arr.elements.reserve(std::min(total, Left()));
            while (arr.elements.size() < total) {
                std::size_t run = 0;
                Value v = Slot(depth, &run);
                if (run > 1 || std::holds_alternative<Null>(v)) {
                    // With 10 slots and 7 filled, a run of 4 fails because only 3 are open.
                    // Otherwise the elements would outnumber the declared lengths.
                    if (run > total - arr.elements.size()) Fail("null run of " + std::to_string(run) + " overflows the array");
                    arr.elements.resize(arr.elements.size() + std::max<std::size_t>(run, 1), Null{});
                } else {
                    arr.elements.push_back(std::move(v));
                }
            }
        }
        // Here the number of elements equals the product of the lengths, in both branches.
        return Register(id, std::move(arr));
    }

    // Runs at the end of the stream, so the offset in its errors is the end and not the place of
    // the bad id. The root only has to exist; its kind is not checked.
    void CheckLinks() {
        if (!doc_.Find(doc_.root)) Fail("root object " + std::to_string(doc_.root) + " is missing");
        for (ObjectId r : references_)
            if (!doc_.Find(r)) Fail("reference to missing object " + std::to_string(r));
        for (std::int32_t lib : classLibraries_)
            if (!doc_.libraries.contains(lib)) Fail("class names missing library " + std::to_string(lib));
        // Comes last, when every reference is known to have a target.
        CheckDecodedSize();
    }

    // Every slot that refers to a string will be read out as a copy of it.
    void CheckDecodedSize() {
        std::size_t total = 0;
        auto add = [&](const std::vector<Value>& slots) {
            for (const Value& v : slots) {
                const auto* ref = std::get_if<Reference>(&v);
                const StringObject* s = ref ? doc_.FindString(ref->id) : nullptr;
                if (!s) continue;
                // The fixed part makes even empty strings count. One string of 1 MiB referred to
                // by 20 slots counts as more than 20 MiB and exceeds the default limit of 16 MiB,
                // though the stream holds it once.
                total += sizeof(std::string) + s->value.size();
                // Tested after each addition, so total passes the limit by at most one string
                // before the read stops.
                if (total > limits_.maxDecodedBytes)
                    Fail("strings read once per reference exceed " + std::to_string(limits_.maxDecodedBytes) + " bytes");
            }
        };
        // Strings hold no slots of their own, and a string that nothing refers to adds nothing.
        for (const auto& [id, object] : doc_.objects) {
            if (const auto* c = std::get_if<ClassObject>(&object)) add(c->members);
            else if (const auto* a = std::get_if<ArrayObject>(&object)) add(a->elements);
        }
    }

    // A view only: the caller's bytes must stay alive while the parser runs.
    std::span<const std::uint8_t> b_;
    ReadLimits limits_;
    // Never greater than b_.size(), which Need and Left depend on.
    std::size_t pos_ = 0;
    std::size_t elements_ = 0;
    Document doc_;
    // Keyed by object id, and filled before an object's members are read, so it can hold ids that
    // are not yet in doc_.
    std::unordered_map<ObjectId, std::shared_ptr<const ClassInfo>> metadata_;
    std::vector<ObjectId> references_;
    std::vector<std::int32_t> classLibraries_;
};

}  // namespace

ReadResult Read(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
    ReadResult result;
    try {
        Parser parser(bytes, limits);
        // Assigned only when Run returns, so a failure leaves document empty and error set.
        result.document = parser.Run();
    } catch (const ParseError& e) {
        result.error = e.what + " at byte " + std::to_string(e.offset);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
    }
    return result;
}

}  // namespace eng::nrbf
