/*
 * Reads and writes one flat record in BinaryFormatter's stream format: a root class whose members
 * are Int64, Int32, String, or lists of strings or Int32s. Reading has two routes behind the same
 * getters: DirectParser fills a RecordReader's tables straight from the bytes, and a stream it
 * gives up on can be parsed into a Document and wrapped instead. A getter that fails returns an
 * empty value, and the reader keeps the first error, so callers check the error after reading.
 * RecordBuilder pools texts and numbers as members are added, then Bytes() lays out the stream
 * from those pools. The closing functions load, set aside and save whole files and log what fails.
 */
#include "platform/serialization/record.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/serialization/nrbf_wire.h"

namespace eng::nrbf {

// Keeps a pointer to the document, which must outlive the reader. A wrong root is not thrown but
// filed as the error.
RecordReader::RecordReader(const Document& doc, std::string_view className) : doc_(&doc), className_(className) {
    const Object* root = doc.Find(doc.root);
    root_ = root ? std::get_if<ClassObject>(root) : nullptr;
    if (!root_) {
        Fail(std::string("the root object is ") + (root && std::holds_alternative<StringObject>(*root) ? "a string" : "an array") +
             ", not " + className_);
    } else if (root_->info->name != className) {
        // The message needs the root's name, so it is built before root_ is cleared. With root_
        // null, Member answers nullptr for any name, and a record of another class is never read
        // as this one.
        Fail("the root object is " + root_->info->name + ", not " + className_);
        root_ = nullptr;
    }
}

void RecordReader::Fail(std::string text) {
    // The first failure wins: a caller may ask for all members in a row and look at the error
    // once, and it then names the earliest cause.
    if (error_.empty()) error_ = std::move(text);
}

const Value* RecordReader::Member(std::string_view member) {
    // Nothing is filed here, because the constructor has already said why there is no root.
    if (!root_) return nullptr;
    const Value* v = root_->Member(member);
    if (!v) Fail(className_ + " lacks the member " + std::string(member));
    return v;
}

// A directly read record answers only what it holds as asked; anything else fails the
// read, and the caller reads the bytes again through a Document for the exact words.
const RecordReader::Direct* RecordReader::DirectMember(std::string_view member, Kind kind) {
    // The first entry with the name decides. If its kind differs the search stops, so a later
    // duplicate can't answer in its place.
    for (const Direct& d : direct_) {
        if (d.name != member) continue;
        if (d.kind == kind) return &d;
        break;
    }
    Fail("member " + std::string(member) + " is not as expected");
    return nullptr;
}

// T{} stands for failure but is also a legal value, so only the error tells a stored 0 from a
// missing member. On the direct route any type but Int64 is looked up as Int32, which suits the
// two callers below.
template <class T>
T RecordReader::Primitive(std::string_view member, PrimitiveType type) {
    if (!doc_) {
        const Direct* d = DirectMember(member, type == PrimitiveType::Int64 ? Kind::Int64 : Kind::Int32);
        return d ? static_cast<T>(d->number) : T{};
    }
    const Value* v = Member(member);
    if (!v) return T{};
    // The variant must hold exactly T. An Int32 in the stream is not widened when Int64 is asked
    // for; that is a failure.
    if (const T* p = std::get_if<T>(v)) return *p;
    Fail("member " + std::string(member) + " is not an " + std::string(PrimitiveTypeName(type)));
    return T{};
}

std::int64_t RecordReader::Int64(std::string_view member) { return Primitive<std::int64_t>(member, PrimitiveType::Int64); }
std::int32_t RecordReader::Int32(std::string_view member) { return Primitive<std::int32_t>(member, PrimitiveType::Int32); }

// A null string and a failed read both give nullopt, but only the failure sets the error.
std::optional<std::string> RecordReader::String(std::string_view member) {
    if (!doc_) {
        const Direct* d = DirectMember(member, Kind::String);
        // The parser stores -1 for a null string; other values index the reader's texts.
        if (!d || d->text < 0) return std::nullopt;
        return std::string(Text(d->text));
    }
    const Value* v = Member(member);
    if (!v || std::holds_alternative<Null>(*v)) return std::nullopt;
    if (const StringObject* s = doc_->StringOf(*v)) return s->value;
    Fail("member " + std::string(member) + " is not a String");
    return std::nullopt;
}

std::vector<std::string> RecordReader::StringList(std::string_view member) {
    if (!doc_) {
        const Direct* d = DirectMember(member, Kind::StringList);
        std::vector<std::string> out;
        if (!d) return out;
        out.reserve(d->size);
        // elements_ holds the entries of all string lists end to end, each an index of a text.
        // With first 4 and size 2, this list is entries 4 and 5.
        for (std::uint32_t i = 0; i < d->size; ++i) out.emplace_back(Text(elements_[d->first + i]));
        return out;
    }
    const Value* v = Member(member);
    if (!v) return {};
    std::string error;
    auto list = ReadStringList(*doc_, *v, &error);
    if (!list) Fail("member " + std::string(member) + ": " + error);
    return list ? std::move(*list) : std::vector<std::string>{};
}

std::vector<std::int32_t> RecordReader::Int32List(std::string_view member) {
    if (!doc_) {
        const Direct* d = DirectMember(member, Kind::Int32List);
        if (!d) return {};
        // numbers_ likewise joins all Int32 lists, so the member's share is the range from first
        // to first + size.
        return std::vector<std::int32_t>(numbers_.begin() + d->first, numbers_.begin() + d->first + d->size);
    }
    const Value* v = Member(member);
    if (!v) return {};
    std::string error;
    auto list = ReadInt32List(*doc_, *v, &error);
    if (!list) Fail("member " + std::string(member) + ": " + error);
    return list ? std::move(*list) : std::vector<std::int32_t>{};
}

namespace {
// The class name of a list of that kind, built once.
const std::string& ListName(RecordReader::Kind k) {
    // Local statics are built on first use, even with several threads. Any kind but StringList
    // gets the Int32 name, so pass list kinds only.
    static const std::string strings = ListTypeName("System.String"), int32s = ListTypeName("System.Int32");
    return k == RecordReader::Kind::StringList ? strings : int32s;
}
}  // namespace

// ---- reading straight from bytes ----

// What Read and DecodeRecord allow a save record.
constexpr ReadLimits kLimits{};
// DirectParser keeps no depth count. Its deepest record is a string inside a slot, so the limit
// must permit that one level.
static_assert(kLimits.maxDepth >= 1, "strings inline in a slot are one level deep");

// Follows the stream record by record, expecting the layout RecordBuilder writes (and .NET
// writes for these records): ids in the order objects are met, strings inline the first
// time, the lists and then their arrays after the root. It lets pass only what reads the
// same (another capacity, a string written twice, other null records); whatever else it
// meets, it gives up, and the Document path reads the stream. Every check of the Document
// path that such a stream could fail is made here too, limits included, so a stream taken
// here is one that path takes, with the same values.
class DirectParser {
public:
    // The bytes and the class name are held as views, and member names in the reader point into
    // the bytes, so the bytes must outlive the reader being filled.
    DirectParser(std::span<const std::uint8_t> bytes, std::string_view className, RecordReader& out)
        : b_(bytes), className_(className), r_(out) {}

    // Walks header, library, root metadata, root values, list records and list arrays in that one
    // order. A false return can come from any point and leaves the reader partly filled, so its
    // contents must then be dropped.
    bool Run() {
        using Kind = RecordReader::Kind;
        // The header must give root id 1, header id -1 and format version 1.0; the class record
        // below has to carry that same id 1.
        if (!Byte(RecordType::SerializedStreamHeader) || !Int(1) || !Int(-1) || !Int(1) || !Int(0)) return false;
        // The library must have id 2. Its name has to be ASCII but is compared with nothing.
        if (!Byte(RecordType::BinaryLibrary) || !Int(2) || !Ascii()) return false;
        // Ids 1 and 2 are taken by the root and the library, so the first string or list met must
        // be number 3.
        next_ = 3;
        // A string object takes six bytes at least: ids and texts stay within these.
        textOf_.assign(b_.size() / 6 + 8, -1);
        r_.texts_.reserve(b_.size() / 6 + 8);
        // An element written as a reference takes five bytes. This is only a starting size: a null
        // run packs many elements into a few bytes, and the vector then grows.
        r_.elements_.reserve(b_.size() / 5 + 8);
        std::string_view name;
        std::int32_t count = 0;
        // Each member needs at least a byte for its name, so a count above the bytes left can't be
        // real and is refused before the loop.
        if (!Byte(RecordType::ClassWithMembersAndTypes) || !Int(1) || !Ascii(&name) || name != className_ || !I32(count) ||
            count < 0 || static_cast<std::size_t>(count) > Left())
            return false;
        // The count may still be as large as the rest of the stream, so at most 64 entries are
        // reserved up front.
        r_.direct_.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), 64));
        // The format stores all names, then all type bytes, then the type details, then the
        // values. Each entry is therefore created here and completed by the later loops.
        for (std::int32_t i = 0; i < count; ++i) {
            r_.direct_.emplace_back();
            if (!Ascii(&r_.direct_.back().name)) return false;
        }
        if (static_cast<std::size_t>(count) > Left()) return false;
        const std::span<const std::uint8_t> types = b_.subspan(pos_, static_cast<std::size_t>(count));  // then their details
        pos_ += types.size();
        // Only some types have a detail. For Int64, String, Int32 the type bytes are 0 1 0 and the
        // details 9 8, because String adds nothing.
        for (std::size_t i = 0; i < types.size(); ++i) {
            auto& d = r_.direct_[i];
            std::uint8_t p = 0;
            std::string_view list;
            switch (static_cast<BinaryType>(types[i])) {
                case BinaryType::Primitive:
                    if (!U8(p)) return false;
                    if (p == static_cast<std::uint8_t>(PrimitiveType::Int64)) d.kind = Kind::Int64;
                    else if (p == static_cast<std::uint8_t>(PrimitiveType::Int32)) d.kind = Kind::Int32;
                    else return false;
                    break;
                case BinaryType::String: d.kind = Kind::String; break;
                case BinaryType::SystemClass:
                    if (!Ascii(&list)) return false;
                    if (list == ListName(Kind::StringList)) d.kind = Kind::StringList;
                    else if (list == ListName(Kind::Int32List)) d.kind = Kind::Int32List;
                    else return false;
                    break;
                default: return false;
            }
        }
        // The class metadata ends with the id of its library, the 2 read above.
        if (!Int(2)) return false;
        ++objects_;  // the root

        struct Pending {
            std::size_t member;
            std::int32_t id;
        };
        std::vector<Pending> lists, arrays;
        for (std::size_t i = 0; i < r_.direct_.size(); ++i) {
            auto& d = r_.direct_[i];
            switch (d.kind) {
                case Kind::Int64:
                    if (!Raw(d.number)) return false;
                    break;
                case Kind::Int32: {
                    // The number field is eight bytes wide. Reading an Int32 straight into it
                    // would eat four bytes of the next member, so it goes through a local of the
                    // right size.
                    std::int32_t v = 0;
                    if (!I32(v)) return false;
                    d.number = v;
                    break;
                }
                case Kind::String:
                    if (Peek(RecordType::ObjectNull)) {
                        ++pos_;
                        d.text = -1;
                    } else if (!Text(d.text)) {
                        return false;
                    }
                    break;
                case Kind::StringList:
                case Kind::Int32List:
                    // A list in a slot is a reference to a record that comes later. It must carry
                    // the next unused id, so two members sharing one list are not taken here.
                    if (!Byte(RecordType::MemberReference) || !Int(next_)) return false;
                    lists.push_back({i, next_++});
                    break;
            }
        }

        // Index 0 is for string lists and 1 for Int32 lists. No object has id 0, so 0 can mean
        // that none has been seen yet.
        std::int32_t metadata[2] = {0, 0}, emptyArray[2] = {0, 0};
        for (const Pending& l : lists) {
            auto& d = r_.direct_[l.member];
            const int k = d.kind == Kind::StringList ? 0 : 1;
            if (metadata[k]) {
                if (!Byte(RecordType::ClassWithId) || !Int(l.id) || !Int(metadata[k])) return false;
            } else {
                metadata[k] = l.id;
                if (!Byte(RecordType::SystemClassWithMembersAndTypes) || !Int(l.id) || !Exact(ListName(d.kind)) ||
                    !Int(3) || !Exact("_items") || !Exact("_size") || !Exact("_version"))
                    return false;
                // Type bytes again come before details. A string list reads 6 0 0 then 8 8; an
                // Int32 list reads 7 0 0 then 8 8 8, the extra 8 being the type of its array's
                // elements.
                const std::uint8_t items = static_cast<std::uint8_t>(k == 0 ? BinaryType::StringArray : BinaryType::PrimitiveArray);
                const std::uint8_t i32 = static_cast<std::uint8_t>(PrimitiveType::Int32);
                if (!Bytes({items, 0, 0}) || (k == 1 && !Bytes({i32})) || !Bytes({i32, i32})) return false;
            }
            ++objects_;
            std::int32_t items = 0, size = 0, version = 0;
            // The version is read only to step over it, since it doesn't affect the values. A
            // negative size is refused before the cast below could turn it into a huge one.
            if (!Byte(RecordType::MemberReference) || !I32(items) || !I32(size) || !I32(version) || size < 0) return false;
            d.size = static_cast<std::uint32_t>(size);
            // A new array must take the next id; otherwise only an empty list may point at the
            // empty array already seen. With three empty string lists 3, 4 and 5, all name array
            // 6, and it is queued once.
            if (items == next_) {
                ++next_;
                if (size == 0 && !emptyArray[k]) emptyArray[k] = items;
                arrays.push_back({l.member, items});
            } else if (!(size == 0 && items == emptyArray[k] && items != 0)) {
                return false;
            }
        }

        for (const Pending& a : arrays) {
            auto& d = r_.direct_[a.member];
            std::int32_t capacity = 0;
            const bool strings = d.kind == Kind::StringList;
            if (!Byte(strings ? RecordType::ArraySingleString : RecordType::ArraySinglePrimitive) || !Int(a.id) || !I32(capacity) ||
                capacity < 0 || static_cast<std::uint32_t>(capacity) < d.size)
                return false;
            if (!strings && !Bytes({static_cast<std::uint8_t>(PrimitiveType::Int32)})) return false;
            ++objects_;
            // Capacity is counted rather than size, summed over all arrays and checked before any
            // slot is filled. A null run of five bytes can claim millions of slots, so the bytes
            // left would not bound the loop below.
            elementCount_ += static_cast<std::size_t>(capacity);
            if (elementCount_ > kLimits.maxElements) return false;
            if (!strings) {
                // Once this holds, the reads in the loop can't run out of bytes, which is why
                // their result is not tested. Dividing also avoids a product that could overflow.
                if (static_cast<std::size_t>(capacity) > Left() / 4) return false;
                d.first = static_cast<std::uint32_t>(r_.numbers_.size());
                for (std::int32_t i = 0; i < capacity; ++i) {
                    std::int32_t v = 0;
                    I32(v);
                    // Slots past the size are spare capacity: they are stepped over to reach the
                    // next record but not kept.
                    if (static_cast<std::uint32_t>(i) < d.size) r_.numbers_.push_back(v);
                }
                continue;
            }
            d.first = static_cast<std::uint32_t>(r_.elements_.size());
            std::size_t filled = 0;
            // Counts slots, not records. A list of five in a capacity of eight may be five texts
            // and one run of three nulls, taking filled from 5 to 8 in one step.
            while (filled < static_cast<std::size_t>(capacity)) {
                std::size_t nulls = 0;
                std::uint8_t n8 = 0;
                std::int32_t n32 = 0;
                if (Peek(RecordType::ObjectNull)) {
                    ++pos_;
                    nulls = 1;
                } else if (Peek(RecordType::ObjectNullMultiple256)) {
                    ++pos_;
                    if (!U8(n8) || n8 == 0) return false;
                    nulls = n8;
                } else if (Peek(RecordType::ObjectNullMultiple)) {
                    ++pos_;
                    if (!I32(n32) || n32 <= 0) return false;
                    nulls = static_cast<std::size_t>(n32);
                } else {
                    std::int32_t t = -1;
                    if (!Text(t)) return false;
                    // A text in the spare capacity is still parsed, because it takes an id and
                    // counts against the limits, but it isn't part of the list.
                    if (filled < d.size) r_.elements_.push_back(t);
                    ++filled;
                    continue;
                }
                // A run may not pass the end of its array. filled is below capacity here, so the
                // subtraction can't wrap.
                if (nulls > static_cast<std::size_t>(capacity) - filled) return false;
                for (std::size_t i = 0; i < nulls; ++i, ++filled)
                    if (filled < d.size) r_.elements_.push_back(-1);  // a null element reads as ""
            }
        }
        if (!Byte(RecordType::MessageEnd)) return false;  // bytes after it are ignored
        // The object count can wait until the end because each object used up bytes of the stream,
        // so it can't outgrow the input.
        if (objects_ > kLimits.maxObjects || decoded_ > kLimits.maxDecodedBytes) return false;
        return true;
    }

private:
    // Can't wrap below zero: pos_ moves only after a check that the bytes are there.
    std::size_t Left() const { return b_.size() - pos_; }
    bool Peek(RecordType rt) const { return pos_ < b_.size() && b_[pos_] == static_cast<std::uint8_t>(rt); }
    // Consumes the byte only on a match, so a caller can try one record type and then another at
    // the same place.
    bool Byte(RecordType rt) {
        if (!Peek(rt)) return false;
        ++pos_;
        return true;
    }
    // On a mismatch some bytes are already consumed. That is fine because Run gives up at once and
    // never goes back.
    bool Bytes(std::initializer_list<std::uint8_t> want) {
        for (std::uint8_t v : want) {
            std::uint8_t got = 0;
            if (!U8(got) || got != v) return false;
        }
        return true;
    }
    bool U8(std::uint8_t& v) {
        if (Left() < 1) return false;
        v = b_[pos_++];
        return true;
    }
    template <class T>
    bool Raw(T& v) {
        if (Left() < sizeof(T)) return false;
        // Values lie at arbitrary offsets, so they are copied out rather than read through a cast
        // pointer, which could be misaligned.
        std::memcpy(&v, b_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    bool I32(std::int32_t& v) { return Raw(v); }
    bool Int(std::int32_t want) {
        std::int32_t v = 0;
        return I32(v) && v == want;
    }
    // A length-prefixed string's bytes, as the Document path reads the prefix.
    bool Lps(std::string_view& out) {
        std::uint32_t len = 0;
        for (int i = 0;; ++i) {
            std::uint8_t byte = 0;
            // Four bytes give 28 bits and the fifth may add only three, so a length never exceeds
            // 2147483647. The bytes AC 02 mean 0x2C + (2 << 7) = 300.
            if (i == 5 || !U8(byte) || (i == 4 && byte > 0x07)) return false;
            len |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) break;
        }
        // Checked before the view is made, so a view never reaches past the input.
        if (len > Left()) return false;
        out = std::string_view(reinterpret_cast<const char*>(b_.data() + pos_), len);
        pos_ += len;
        return true;
    }
    static bool IsAscii(std::string_view s) {
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            // The mask picks the top bit of each of the eight bytes, which is set in any byte that
            // isn't ASCII. The loop below checks the up to seven bytes left over.
            if (word & 0x8080808080808080ull) return false;
        }
        for (; i < s.size(); ++i)
            if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
        return true;
    }
    // Names are plain ASCII here: anything else goes the Document way.
    bool Ascii(std::string_view* out = nullptr) {
        std::string_view s;
        // ASCII reads the same before and after UTF-8 decoding, so these names can be compared and
        // kept as raw views.
        if (!Lps(s) || !IsAscii(s)) return false;
        if (out) *out = s;
        return true;
    }
    bool Exact(std::string_view want) {
        std::string_view s;
        return Lps(s) && s == want;
    }
    // A string in a slot: a new string object (the next id), or a reference to one read
    // before. Each one counts against the decoded size as the Document path counts it.
    bool Text(std::int32_t& index) {
        if (Byte(RecordType::MemberReference)) {
            std::int32_t id = 0;
            // Only a string already read qualifies. The ids of lists and arrays keep -1 in
            // textOf_, so a reference to one of them fails here, and so does a forward reference.
            if (!I32(id) || id < 3 || id >= next_ || static_cast<std::size_t>(id) >= textOf_.size() || textOf_[static_cast<std::size_t>(id)] < 0)
                return false;
            index = textOf_[static_cast<std::size_t>(id)];
        } else {
            std::int32_t id = 0;
            std::string_view raw;
            if (!Byte(RecordType::BinaryObjectString) || !Int(next_) || !Lps(raw)) return false;
            id = next_++;
            ++objects_;
            // Decoding can lengthen a text, as one invalid byte becomes the three bytes of U+FFFD,
            // so the result needs storage of its own in the reader. ASCII texts stay views of the
            // input.
            if (!IsAscii(raw)) raw = r_.decoded_.emplace_back(DecodeUtf8Lossy({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()}));
            index = static_cast<std::int32_t>(r_.texts_.size());
            r_.texts_.push_back(raw);
            if (textOf_.size() <= static_cast<std::size_t>(id)) return false;
            textOf_[static_cast<std::size_t>(id)] = index;
        }
        // Runs for references as well as new strings and uses the decoded length. A text of 1000
        // bytes used 50 times counts 50 times against the limit of 16777216 bytes.
        decoded_ += sizeof(std::string) + r_.texts_[static_cast<std::size_t>(index)].size();
        return decoded_ <= kLimits.maxDecodedBytes;
    }

    std::span<const std::uint8_t> b_;
    std::string_view className_;
    RecordReader& r_;
    std::size_t pos_ = 0;
    std::int32_t next_ = 1;
    std::vector<std::int32_t> textOf_;  // by object id: index in texts_, -1 for no string
    std::size_t objects_ = 0, elementCount_ = 0, decoded_ = 0;
};

bool RecordReader::ReadDirect(std::span<const std::uint8_t> bytes, std::string_view className, RecordReader& out) {
    // Starts from a fresh reader so nothing of an earlier read remains. Having no Document is what
    // sends the getters down the direct route. After a false return, out holds only part of the
    // record.
    out = RecordReader();
    out.className_ = className;
    DirectParser parser(bytes, className, out);
    return parser.Run();
}

// ---- building ----

RecordBuilder::RecordBuilder(std::string className, std::string library)
    : className_(std::move(className)), library_(std::move(library)) {
    members_.reserve(8);
}

RecordBuilder& RecordBuilder::Add(Member m) {
    members_.push_back(std::move(m));
    return *this;
}

// Files a text as offset and length, not as a pointer, because the arena may move when it grows.
// Adding "abc" to an arena of 10 bytes files the pair (10, 3).
std::uint32_t RecordBuilder::Keep(std::string_view text) {
    const auto index = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size()));
    arena_.append(text);
    return index;
}

RecordBuilder& RecordBuilder::Int64(std::string name, std::int64_t v) {
    return Add({std::move(name), RecordReader::Kind::Int64, v});
}
RecordBuilder& RecordBuilder::Int32(std::string name, std::int32_t v) {
    return Add({std::move(name), RecordReader::Kind::Int32, v});
}
RecordBuilder& RecordBuilder::String(std::string name, const std::optional<std::string>& v) {
    Member m{std::move(name), RecordReader::Kind::String};
    // Keeps a missing string apart from an empty one: nullopt is written as a null record, "" as a
    // string object of length 0.
    m.null = !v;
    if (v) m.first = Keep(*v);
    return Add(std::move(m));
}
RecordBuilder& RecordBuilder::StringList(std::string name, const std::vector<std::string>& v) {
    Member m{std::move(name), RecordReader::Kind::StringList};
    std::size_t bytes = 0;
    for (const std::string& s : v) bytes += s.size();
    // The texts of a list sit next to each other in texts_, so first and size are enough to find
    // them all. Nothing else may be filed between them.
    m.first = static_cast<std::uint32_t>(texts_.size());
    m.size = static_cast<std::uint32_t>(v.size());
    // One copy of every text into the arena, in one go.
    auto at = static_cast<std::uint32_t>(arena_.size());
    arena_.resize(arena_.size() + bytes);
    texts_.reserve(texts_.size() + v.size());
    for (const std::string& s : v) {
        std::memcpy(arena_.data() + at, s.data(), s.size());
        texts_.emplace_back(at, static_cast<std::uint32_t>(s.size()));
        at += static_cast<std::uint32_t>(s.size());
    }
    return Add(std::move(m));
}
RecordBuilder& RecordBuilder::Int32List(std::string name, const std::vector<std::int32_t>& v) {
    Member m{std::move(name), RecordReader::Kind::Int32List};
    // Same scheme as for texts: the list is the range of numbers_ that starts at the present end.
    m.first = static_cast<std::uint32_t>(numbers_.size());
    m.size = static_cast<std::uint32_t>(v.size());
    numbers_.insert(numbers_.end(), v.begin(), v.end());
    return Add(std::move(m));
}

namespace {

constexpr std::string_view kListMembers[3] = {"_items", "_size", "_version"};

bool IsList(RecordReader::Kind k) { return k == RecordReader::Kind::StringList || k == RecordReader::Kind::Int32List; }


// The bytes of a stream whose size is bounded in advance: written through a pointer.
class Output {
public:
    // The writes below don't check for room, so the bound passed in must cover the largest stream
    // the caller can produce.
    explicit Output(std::size_t bound) {
        bytes_.resize(bound);
        p_ = bytes_.data();
    }
    void U8(std::uint8_t v) { *p_++ = v; }
    void Record(RecordType rt) { U8(static_cast<std::uint8_t>(rt)); }
    template <class T>
    void Raw(T v) {
        std::memcpy(p_, &v, sizeof v);
        p_ += sizeof v;
    }
    void I32(std::int32_t v) { Raw(v); }
    void Lps(std::string_view s) {  // 7-bit length, then the bytes
        auto len = static_cast<std::uint32_t>(s.size());
        // Low seven bits first, with the top bit set while more follow: 200 becomes C8 01.
        while (len >= 0x80) {
            U8(static_cast<std::uint8_t>(len | 0x80));
            len >>= 7;
        }
        U8(static_cast<std::uint8_t>(len));
        std::memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }
    std::vector<std::uint8_t> Take() {
        // Cuts the buffer from its bound to what was written, then moves it out, so the Output
        // can't be written to afterwards.
        bytes_.resize(static_cast<std::size_t>(p_ - bytes_.data()));
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t* p_;
};

// Eight bytes at a time, the last eight overlapping (save texts are short); fixed-size
// loads only, so nothing waits on a copy of odd length.
std::uint64_t Load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
// Returns 64 bits although it loads 32, so that HashText can shift the result up by 32.
std::uint64_t Load32(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
// Serves only the lookup table and is never written to a stream, so changing it can't change a
// file.
std::uint64_t HashText(std::string_view s) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t h = (n + 1) * k;
    if (n >= 8) {
        // Stops before the last block, which the load after the loop takes. For 13 bytes the loop
        // reads bytes 0 to 7 and the last load 5 to 12; for exactly 8 the loop doesn't run.
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            h = (h ^ Load64(p + i)) * k;
            h ^= h >> 29;
        }
        h ^= Load64(p + n - 8);
    } else if (n >= 4) {
        // Two loads that may overlap cover four to seven bytes: for five, bytes 0 to 3 and 1 to 4.
        h ^= Load32(p) | (Load32(p + n - 4) << 32);
    } else if (n > 0) {
        // First, middle and last byte cover each length from one to three: for two bytes they are
        // 0, 1 and 1.
        h ^= static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) | (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
             (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
    }
    h *= k;
    // The table takes its index from the low bits, so the better mixed high bits are folded into
    // them.
    return h ^ (h >> 29);
}

// Equal texts are one string object: their ids, by text, in an open-addressing table
// sized once for the record.
class TextIds {
public:
    // Both containers are held by reference and must not change while the table is in use.
    TextIds(const std::string& arena, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& texts)
        : arena_(arena), texts_(texts) {
        // A power of two lets a mask replace the modulo, and at least twice as many slots as texts
        // means a probe always meets an empty one. 100 texts get 256 slots.
        std::size_t n = 64;
        while (n < texts.size() * 2) n *= 2;
        slots_.assign(n, Slot{});
    }
    // The id written for an equal text before, or 0 after filing `id` for this one.
    std::int32_t Find(std::uint32_t text, std::int32_t id) {
        const std::string_view t = View(text);
        const std::uint64_t hash = HashText(t);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            // Id 0 marks a free slot, so callers must pass a nonzero id.
            if (s.id == 0) {
                s = Slot{text, id, tag};
                return 0;
            }
            // The tag spares most comparisons, but the full text decides, so two texts with equal
            // hashes are never merged.
            if (s.tag == tag && View(s.text) == t) return s.id;
        }
    }

private:
    struct Slot {
        std::uint32_t text = 0;
        std::int32_t id = 0;
        std::uint32_t tag = 0;  // high bits of the hash: most other texts differ there
    };
    std::string_view View(std::uint32_t text) const {
        return std::string_view(arena_).substr(texts_[text].first, texts_[text].second);
    }
    const std::string& arena_;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& texts_;
    std::vector<Slot> slots_;
};

}  // namespace

// The bytes nrbf::Write gives for this record built as a Document (ListBuilder lists, every
// string object shared by its text), written straight: ids in the order objects are met,
// the root's members inline, then the lists and their arrays in the order they were met.
std::vector<std::uint8_t> RecordBuilder::Bytes() {
    using Kind = RecordReader::Kind;
    // Bounds of every record: a text once inline (its bytes and ten) and otherwise a
    // reference, a list's class record with the element type's name, an Int32 array at
    // most twice its size plus four.
    const std::size_t listName = ListName(Kind::StringList).size();
    // Ten per text is one record byte, four for the id and up to five for the length. Output
    // doesn't check for room, so anything new written below must be added to this sum.
    std::size_t bound = 64 + className_.size() + library_.size() + arena_.size() + 10 * texts_.size() + 8 * numbers_.size();
    // A list's type name can appear twice, among the root's member types and in its own class
    // record. The string list's name is the longer of the two kinds, so it bounds both.
    for (const Member& m : members_) bound += m.name.size() + 32 + (IsList(m.kind) ? 2 * listName + 96 : 0);
    Output w(bound);
    TextIds written(arena_, texts_);
    std::int32_t next = 1;
    auto text = [&](std::uint32_t t) {  // a string in a slot: inline the first time, else by reference
        const std::int32_t id = next;
        if (const std::int32_t known = written.Find(t, id)) {
            w.Record(RecordType::MemberReference);
            w.I32(known);
            return;
        }
        // The id is used up only for a new string. Advancing on a repeat would leave a gap, and
        // DirectParser, which expects consecutive ids, would give the stream up.
        ++next;
        w.Record(RecordType::BinaryObjectString);
        w.I32(id);
        w.Lps(std::string_view(arena_).substr(texts_[t].first, texts_[t].second));
    };

    w.Record(RecordType::SerializedStreamHeader);
    w.I32(next++);  // the root
    w.I32(-1);
    w.I32(1);
    w.I32(0);
    const std::int32_t library = next++;
    w.Record(RecordType::BinaryLibrary);
    w.I32(library);
    w.Lps(library_);
    w.Record(RecordType::ClassWithMembersAndTypes);
    w.I32(1);
    w.Lps(className_);
    w.I32(static_cast<std::int32_t>(members_.size()));
    // Names, type bytes and details each need their own pass over the members, because the format
    // groups them so.
    for (const Member& m : members_) w.Lps(m.name);
    for (const Member& m : members_) {
        const BinaryType t = m.kind == Kind::String ? BinaryType::String : IsList(m.kind) ? BinaryType::SystemClass : BinaryType::Primitive;
        w.U8(static_cast<std::uint8_t>(t));
    }
    for (const Member& m : members_) {
        if (m.kind == Kind::Int64) w.U8(static_cast<std::uint8_t>(PrimitiveType::Int64));
        if (m.kind == Kind::Int32) w.U8(static_cast<std::uint8_t>(PrimitiveType::Int32));
        if (IsList(m.kind)) w.Lps(ListName(m.kind));
    }
    w.I32(library);

    std::vector<std::pair<const Member*, std::int32_t>> lists;  // in the order met, with their ids
    lists.reserve(members_.size());
    for (const Member& m : members_) {
        switch (m.kind) {
            case Kind::Int64: w.Raw(m.number); break;
            case Kind::Int32: w.Raw(static_cast<std::int32_t>(m.number)); break;
            case Kind::String:
                if (m.null) w.Record(RecordType::ObjectNull);
                else text(m.first);
                break;
            case Kind::StringList:
            case Kind::Int32List:
                // The list gets its id here though its record comes later, so strings in later
                // slots are numbered after it. For a list followed by a new string, the list is 3,
                // the string 4 and the list's array 5.
                lists.emplace_back(&m, next);
                w.Record(RecordType::MemberReference);
                w.I32(next++);
                break;
        }
    }

    // The lists: class metadata once per element type, then ClassWithId. Their arrays are
    // numbered as met; empty lists of one element type share one empty array.
    std::int32_t metadata[2] = {0, 0}, emptyArray[2] = {0, 0};
    std::vector<std::pair<const Member*, std::int32_t>> arrays;
    arrays.reserve(lists.size());
    for (const auto& [m, id] : lists) {
        const int k = m->kind == Kind::StringList ? 0 : 1;
        if (metadata[k]) {
            w.Record(RecordType::ClassWithId);
            w.I32(id);
            w.I32(metadata[k]);
        } else {
            metadata[k] = id;
            w.Record(RecordType::SystemClassWithMembersAndTypes);
            w.I32(id);
            w.Lps(ListName(m->kind));
            w.I32(3);
            for (std::string_view name : kListMembers) w.Lps(name);
            w.U8(static_cast<std::uint8_t>(k == 0 ? BinaryType::StringArray : BinaryType::PrimitiveArray));
            w.U8(static_cast<std::uint8_t>(BinaryType::Primitive));
            w.U8(static_cast<std::uint8_t>(BinaryType::Primitive));
            if (k == 1) w.U8(static_cast<std::uint8_t>(PrimitiveType::Int32));
            w.U8(static_cast<std::uint8_t>(PrimitiveType::Int32));
            w.U8(static_cast<std::uint8_t>(PrimitiveType::Int32));
        }
        std::int32_t items;
        // An empty list reuses the array of an earlier empty list of its kind and queues none; the
        // first one still writes an array of capacity 0.
        if (m->size == 0 && emptyArray[k]) {
            items = emptyArray[k];
        } else {
            items = next++;
            if (m->size == 0) emptyArray[k] = items;
            arrays.emplace_back(m, items);
        }
        w.Record(RecordType::MemberReference);
        w.I32(items);
        w.I32(static_cast<std::int32_t>(m->size));
        w.I32(static_cast<std::int32_t>(m->size));  // _version: one step per Add
    }
    // All arrays already have their ids, so strings first met in here come after them. One list
    // with two new texts gives list 3, array 4 and texts 5 and 6.
    for (const auto& [m, id] : arrays) {
        const std::int32_t capacity = GrownCapacity(m->size);
        if (m->kind == Kind::StringList) {
            w.Record(RecordType::ArraySingleString);
            w.I32(id);
            w.I32(capacity);
            for (std::uint32_t i = 0; i < m->size; ++i) text(m->first + i);
            // Fills the spare capacity: five strings in eight slots end with one run of three
            // nulls.
            WriteNullRun(w, static_cast<std::size_t>(capacity) - m->size);
        } else {
            w.Record(RecordType::ArraySinglePrimitive);
            w.I32(id);
            w.I32(capacity);
            w.U8(static_cast<std::uint8_t>(PrimitiveType::Int32));
            for (std::uint32_t i = 0; i < m->size; ++i) w.I32(numbers_[m->first + i]);
            // Int32 slots have no null form, so spare capacity is written out as zeros.
            for (std::int32_t i = static_cast<std::int32_t>(m->size); i < capacity; ++i) w.I32(0);
        }
    }
    w.Record(RecordType::MessageEnd);
    return w.Take();
}

// Parses the whole stream just for the name, so damage anywhere in it gives none. error may be
// null here.
std::optional<std::string> RootClassName(std::span<const std::uint8_t> bytes, std::string* error) {
    ReadResult r = Read(bytes);
    if (!r.document) {
        if (error) *error = r.error;
        return std::nullopt;
    }
    // Root() is null also when the root is a string or an array, which are well-formed streams but
    // not records.
    const ClassObject* root = r.document->Root();
    if (!root) {
        if (error) *error = "the root object is not a class";
        return std::nullopt;
    }
    return root->info->name;
}

std::optional<std::vector<std::uint8_t>> ReadSaveBytes(const fs::Path& path, std::string* error) {
    // Far above any real save (a few thousand items), far below what hurts to read.
    constexpr std::uintmax_t kMaxSaveBytes = 16u << 20;
    std::string why;
    auto bytes = fs::ReadBytes(path, &why, kMaxSaveBytes);
    // Unlike in RootClassName, error must not be null: it is written without a test when the read
    // fails.
    if (!bytes) *error = "cannot read the file: " + why;
    return bytes;
}

void LogLoadFailure(const fs::Path& path, const std::string& error, const std::optional<fs::Path>& keptAs) {
    std::string text = error;
    // The note is added only when the file was really set aside, so the log never points to a copy
    // that doesn't exist.
    if (keptAs) text += "; the damaged file is kept as " + keptAs->string();
    Log::Exception(std::runtime_error(text), "Cannot load " + path.string());
}

// Adds its own failure to the caller's error instead of replacing it, so the reason for the damage
// stays in front. Call it before LogLoadFailure, which takes both the text and the result.
std::optional<fs::Path> KeepDamagedFile(const fs::Path& path, std::string& error) {
    std::string why;
    if (auto aside = fs::KeepAside(path, &why)) return aside;
    error += "; " + why;
    return std::nullopt;
}

// False means the record was not saved, whether or not a log entry was made for it.
bool SaveRecordFile(const fs::Path& path, std::span<const std::uint8_t> bytes) {
    std::string error;
    if (fs::WriteAtomic(path, bytes, &error)) return true;
    if (!fs::FailureIsNews(path)) return false;  // the folder's trouble is said already
    // An empty reason is replaced, so the log entry still says something.
    Log::Exception(std::runtime_error(error.empty() ? "write failed" : error), "Cannot save " + path.string());
    return false;
}

}  // namespace eng::nrbf
