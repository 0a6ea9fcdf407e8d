// MS-NRBF writer: lays a graph out in BinaryFormatter's order (see nrbf.h).
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "platform/serialization/nrbf.h"
#include "platform/serialization/nrbf_wire.h"

namespace eng::nrbf {
namespace {

// Carries a message from any depth of the walk up to Write, which turns it into an empty result.
struct WriteError {
    std::string what;
};

// Callers count on this not returning: after a failed check they use the pointer or iterator
// without testing it again.
[[noreturn]] void Fail(std::string what) { throw WriteError{std::move(what)}; }

// The inline bytes of one primitive value.
struct PrimitiveWriter {
    ByteWriter& w;
    // These two overloads keep Null and Reference away from the template below, which would
    // otherwise copy their memory into the stream. WriteRawPrimitive asks for a primitive before
    // it visits.
    void operator()(const Null&) const {}
    void operator()(const Reference&) const {}
    void operator()(bool b) const { w.U8(b ? 1 : 0); }
    void operator()(const Char& c) const {
        // A lone surrogate has no UTF-8 form, and CharUtf8 has no four-byte branch.
        if (c.code > 0xFFFF || (c.code >= 0xD800 && c.code <= 0xDFFF)) Fail("a Char that is not one UTF-16 unit");
        w.CharUtf8(c.code);
    }
    void operator()(const Decimal& d) const {
        // Decimals travel as length-prefixed text, so the text is checked here, where a bad one
        // can still stop the write.
        if (!IsDecimalText(d.text)) Fail("bad Decimal text \"" + d.text + "\"");
        w.Lps(d.text);
    }
    void operator()(const TimeSpan& t) const { w.Raw(t.ticks); }
    void operator()(const DateTime& t) const { w.Raw(t.raw); }
    // Remaining alternatives go out at the width of the C++ type held, which is why
    // WriteRawPrimitive insists on an exact type match first.
    template <class N>
    void operator()(N n) const { w.Raw(n); }
};

// Walks the graph breadth first from the root. Strings are written inside the slot where they are
// first met, while classes and arrays get an id there, go on queue_ and are written later as
// records of their own. Document ids are replaced by new ones counted from 1 in the order met. One
// instance serves one run, since Run moves the buffer out.
class GraphWriter {
public:
    explicit GraphWriter(const Document& doc) : doc_(doc) {
        ids_.reserve(doc.objects.size() + doc.libraries.size());
        written_.reserve(doc.objects.size());
        w_.Bytes().reserve(64 + 24 * doc.objects.size());
    }

    std::vector<std::uint8_t> Run() {
        if (!doc_.Find(doc_.root)) Fail("root object " + std::to_string(doc_.root) + " is missing");
        w_.Record(RecordType::SerializedStreamHeader);
        // The first call to IdOf, so the root becomes 1 whatever its id in the document.
        w_.I32(IdOf(doc_.root));
        w_.I32(doc_.headerId);
        w_.I32(1);
        w_.I32(0);
        // The root is marked before the loop, so a reference back to it from inside the graph
        // writes a MemberReference and does not queue it a second time.
        queued_.insert(doc_.root);
        queue_.push_back(doc_.root);
        // Writing an object may add to the queue; the loop ends because queued_ admits each object
        // once.
        while (!queue_.empty()) {
            const ObjectId id = queue_.front();
            queue_.pop_front();
            WriteTopLevel(id);
        }
        w_.Record(RecordType::MessageEnd);
        return std::move(w_.Bytes());
    }

private:
    // Gives the same number on every call for one object, and takes a new one only on the first.
    // Objects and libraries draw from the same next_, so their ids cannot collide.
    std::int32_t IdOf(ObjectId docId) {
        auto [it, fresh] = ids_.emplace(docId, next_);
        if (fresh) ++next_;
        return it->second;
    }

    // The first call for a library writes a whole BinaryLibrary record as a side effect. It must
    // therefore come before the record that mentions the library is begun; later calls only look
    // the id up.
    std::int32_t Library(std::int32_t docLib) {
        auto it = libIds_.find(docLib);
        if (it != libIds_.end()) return it->second;
        auto name = doc_.libraries.find(docLib);
        if (name == doc_.libraries.end()) Fail("missing library " + std::to_string(docLib));
        const std::int32_t id = next_++;
        libIds_.emplace(docLib, id);
        w_.Record(RecordType::BinaryLibrary);
        w_.I32(id);
        w_.Lps(name->second);
        return id;
    }

    // Run over the types before a record starts, so that the Library call in WriteAdditionalInfo
    // finds its library already written and emits nothing in the middle of that record.
    void EmitLibrariesOf(const TypeInfo& t) {
        if (t.type == BinaryType::Class) Library(t.libraryId);
    }

    // The id was found in the document before it was queued, so o is not null here. A string gets
    // this far only as the root, because WriteReference writes other strings in place.
    void WriteTopLevel(ObjectId id) {
        const Object* o = doc_.Find(id);
        if (const auto* s = std::get_if<StringObject>(o)) {
            WriteString(id, *s);
        } else if (const auto* c = std::get_if<ClassObject>(o)) {
            WriteClass(id, *c);
        } else {
            WriteArray(id, std::get<ArrayObject>(*o));
        }
    }

    void WriteString(ObjectId id, const StringObject& s) {
        written_.insert(id);
        w_.Record(RecordType::BinaryObjectString);
        w_.I32(IdOf(id));
        w_.Lps(s.value);
    }

    // All the type bytes come first, then the details of those that have any. Members of types
    // Int32, String and Int32 give three type bytes followed by two primitive type bytes.
    void WriteTypeInfos(const std::vector<TypeInfo>& types) {
        for (const TypeInfo& t : types) w_.U8(static_cast<std::uint8_t>(t.type));
        for (const TypeInfo& t : types) WriteAdditionalInfo(t);
    }

    void WriteAdditionalInfo(const TypeInfo& t) {
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                if (!DefaultPrimitive(t.primitive)) Fail("no primitive type for a primitive member");
                w_.U8(static_cast<std::uint8_t>(t.primitive));
                break;
            case BinaryType::SystemClass: w_.Lps(t.className); break;
            case BinaryType::Class:
                w_.Lps(t.className);
                w_.I32(Library(t.libraryId));
                break;
            // The other types are complete in their type byte and add nothing.
            default: break;
        }
    }

    void WriteClass(ObjectId id, const ClassObject& c) {
        if (!c.info) Fail("class object " + std::to_string(id) + " has no metadata");
        const ClassInfo& info = *c.info;
        // Both counts are checked before anything is written, because the member loop below
        // indexes three vectors with one i.
        if (c.members.size() != info.memberNames.size()) Fail("class " + info.name + ": member count differs from its names");
        if (info.types && info.types->size() != info.memberNames.size()) Fail("class " + info.name + ": type count differs from its names");
        // Ids start at 1, so 0 can mean that no earlier object has this layout.
        std::int32_t metadataId = 0;
        for (const auto& [known, metaId] : metadata_) {
            // The pointer test is the cheap one; the comparison by value lets two separately built
            // but equal ClassInfo objects share one set of metadata.
            if (known == c.info.get() || *known == info) {
                metadataId = metaId;
                break;
            }
        }
        written_.insert(id);
        if (metadataId != 0) {
            // Repeats only the id of the first object of this class. A reader takes names and
            // types from that object, so the members must follow in the same order and form.
            w_.Record(RecordType::ClassWithId);
            w_.I32(IdOf(id));
            w_.I32(metadataId);
        } else {
            // Library records have to be out before the class record's tag. For a root with id 1,
            // its own library thus becomes 2.
            std::int32_t lib = 0;
            if (info.libraryId) lib = Library(*info.libraryId);
            if (info.types)
                for (const TypeInfo& t : *info.types) EmitLibrariesOf(t);
            const bool system = !info.libraryId;
            if (info.types) w_.Record(system ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes);
            else w_.Record(system ? RecordType::SystemClassWithMembers : RecordType::ClassWithMembers);
            w_.I32(IdOf(id));
            w_.Lps(info.name);
            w_.I32(static_cast<std::int32_t>(info.memberNames.size()));
            for (const std::string& m : info.memberNames) w_.Lps(m);
            if (info.types) WriteTypeInfos(*info.types);
            if (!system) w_.I32(lib);
            // Later objects name this object's id as their metadata. The raw pointer stays good
            // because the document outlives the writer and is not changed.
            metadata_.emplace_back(c.info.get(), IdOf(id));
        }
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            // Without type information t is null, and each value then goes out as a record that
            // says what it is.
            const TypeInfo* t = info.types ? &(*info.types)[i] : nullptr;
            // A typed primitive slot has no tag: the reader knows its width from the metadata, so
            // the bytes stand alone.
            if (t && t->type == BinaryType::Primitive) WriteRawPrimitive(c.members[i], t->primitive, info.memberNames[i]);
            else WriteValue(c.members[i], t);
        }
    }

    void WriteArray(ObjectId id, const ArrayObject& a) {
        written_.insert(id);
        if (a.lengths.empty()) Fail("array " + std::to_string(id) + " has no dimensions");
        // Lengths 2 and 3 need six elements, and a single length of 0 needs none.
        std::size_t total = 1;
        for (std::int32_t len : a.lengths) {
            // Tested before the cast, which would turn a negative length into a huge size.
            if (len < 0) Fail("array " + std::to_string(id) + " has a negative length");
            total *= static_cast<std::size_t>(len);
        }
        if (total != a.elements.size()) Fail("array " + std::to_string(id) + ": element count differs from its lengths");
        // The three short array records can express only one dimension counted from zero;
        // everything else takes BinaryArray.
        const bool single = a.shape == BinaryArrayType::Single && a.lengths.size() == 1 && a.lowerBounds.empty();
        // Relies on the enum order, with the shapes that carry lower bounds from SingleOffset on.
        const bool offset = a.shape >= BinaryArrayType::SingleOffset;
        if (offset ? a.lowerBounds.size() != a.lengths.size() : !a.lowerBounds.empty())
            Fail("array " + std::to_string(id) + ": lower bounds do not match its shape");
        if (single && a.element.type == BinaryType::Primitive) {
            w_.Record(RecordType::ArraySinglePrimitive);
            w_.I32(IdOf(id));
            w_.I32(a.lengths[0]);
            if (!DefaultPrimitive(a.element.primitive)) Fail("primitive array without a primitive type");
            w_.U8(static_cast<std::uint8_t>(a.element.primitive));
        } else if (single && (a.element.type == BinaryType::String || a.element.type == BinaryType::Object)) {
            w_.Record(a.element.type == BinaryType::String ? RecordType::ArraySingleString : RecordType::ArraySingleObject);
            w_.I32(IdOf(id));
            w_.I32(a.lengths[0]);
        } else {
            EmitLibrariesOf(a.element);
            w_.Record(RecordType::BinaryArray);
            w_.I32(IdOf(id));
            w_.U8(static_cast<std::uint8_t>(a.shape));
            w_.I32(static_cast<std::int32_t>(a.lengths.size()));
            for (std::int32_t len : a.lengths) w_.I32(len);
            for (std::int32_t lb : a.lowerBounds) w_.I32(lb);
            w_.U8(static_cast<std::uint8_t>(a.element.type));
            WriteAdditionalInfo(a.element);
        }
        // Primitive elements are packed without tags in every shape, so a null among them fails in
        // WriteRawPrimitive.
        if (a.element.type == BinaryType::Primitive) {
            for (const Value& v : a.elements) WriteRawPrimitive(v, a.element.primitive, "array element");
            return;
        }
        // Nulls are only counted until something else comes up. The elements null, null,
        // reference, null give one run of two, the reference, and one ObjectNull from the flush
        // after the loop.
        std::size_t nulls = 0;
        for (const Value& v : a.elements) {
            if (std::holds_alternative<Null>(v)) {
                ++nulls;
                continue;
            }
            FlushNulls(nulls);
            WriteValue(v, &a.element);
        }
        FlushNulls(nulls);
    }

    // A count of zero writes nothing, so callers need not test it, and the reset starts the next
    // run.
    void FlushNulls(std::size_t& n) {
        WriteNullRun(w_, n);
        n = 0;
    }

    // A member or element that is not an inline primitive: a record.
    void WriteValue(const Value& v, const TypeInfo* t) {
        if (std::holds_alternative<Null>(v)) {
            w_.Record(RecordType::ObjectNull);
            return;
        }
        if (const auto* ref = std::get_if<Reference>(&v)) {
            WriteReference(ref->id, t);
            return;
        }
        // A boxed value carries its own type, which only an Object slot or a slot without type
        // information can hold.
        if (t && t->type != BinaryType::Object) Fail("a boxed " + std::string(PrimitiveTypeName(PrimitiveTypeOf(v))) + " in a slot that is not of type Object");
        w_.Record(RecordType::MemberPrimitiveTyped);
        w_.U8(static_cast<std::uint8_t>(PrimitiveTypeOf(v)));
        WriteRawPrimitive(v, PrimitiveTypeOf(v), "boxed value");
    }

    // Checks the target against its slot, then writes either a string in place or a reference. The
    // reference may point forward to an object still in the queue.
    void WriteReference(ObjectId target, const TypeInfo* t) {
        const Object* o = doc_.Find(target);
        if (!o) Fail("reference to missing object " + std::to_string(target));
        if (t) {
            // Compares only the kind of object: the class name is not checked against the slot's.
            // An Object slot takes any target.
            const bool ok = [&] {
                switch (t->type) {
                    case BinaryType::String: return std::holds_alternative<StringObject>(*o);
                    case BinaryType::SystemClass:
                    case BinaryType::Class: return std::holds_alternative<ClassObject>(*o);
                    case BinaryType::ObjectArray:
                    case BinaryType::StringArray:
                    case BinaryType::PrimitiveArray: return std::holds_alternative<ArrayObject>(*o);
                    default: return true;
                }
            }();
            if (!ok) Fail("object " + std::to_string(target) + " does not match the type of its slot");
        }
        if (const auto* s = std::get_if<StringObject>(o)) {
            // The first meeting puts the string itself in the slot, and later ones fall through to
            // the reference below.
            if (!written_.contains(target)) {
                WriteString(target, *s);
                return;
            }
        } else if (queued_.insert(target).second) {
            IdOf(target);  // numbered where first met, as .NET does
            queue_.push_back(target);
        }
        w_.Record(RecordType::MemberReference);
        w_.I32(IdOf(target));
    }

    void WriteRawPrimitive(const Value& v, PrimitiveType expected, std::string_view where) {
        // No conversion is made: an Int32 value in an Int64 slot fails, as its four bytes would
        // shift everything after it.
        if (!IsPrimitive(v) || PrimitiveTypeOf(v) != expected)
            Fail(std::string(where) + ": expected a " + std::string(PrimitiveTypeName(expected)));
        std::visit(PrimitiveWriter{w_}, v);
    }

    const Document& doc_;
    ByteWriter w_;
    // Next free id, shared by objects and libraries.
    std::int32_t next_ = 1;
    std::unordered_map<ObjectId, std::int32_t> ids_;
    std::unordered_map<std::int32_t, std::int32_t> libIds_;
    // Consulted for strings, to choose between text and reference.
    std::unordered_set<ObjectId> written_;
    // Classes and arrays already met, whether or not they have been written yet.
    std::unordered_set<ObjectId> queued_;
    std::deque<ObjectId> queue_;
    // Class layouts already written, each with the id of the object that carries it; searched from
    // the front.
    std::vector<std::pair<const ClassInfo*, std::int32_t>> metadata_;
};

}  // namespace

// A failure returns no partial bytes, and error may be null. Only WriteError is caught, so an
// exception such as std::bad_alloc passes through to the caller.
std::optional<std::vector<std::uint8_t>> Write(const Document& document, std::string* error) {
    try {
        return GraphWriter(document).Run();
    } catch (const WriteError& e) {
        if (error) *error = e.what;
    }
    return std::nullopt;
}

}  // namespace eng::nrbf
