// The MS-NRBF reader and writer on their own: every record kind and primitive type, the
// layouts BinaryFormatter uses, and streams that must be refused without a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/serialization/generic_list.h"
#include "platform/serialization/nrbf.h"
#include "platform/serialization/nrbf_wire.h"

namespace eng::nrbf {
namespace {

// A failed write is reported without ending the test, and the caller goes on with empty bytes. The
// error text travels with the failure.
std::vector<std::uint8_t> MustWrite(const Document& doc) {
    std::string error;
    auto bytes = Write(doc, &error);
    EXPECT_TRUE(bytes) << error;
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// Like MustWrite, it goes on after a failure, here with an empty Document, so callers assert on
// what they look up before using it.
Document MustRead(const std::vector<std::uint8_t>& bytes) {
    ReadResult r = Read(bytes);
    EXPECT_TRUE(r.document) << r.error;
    return r.document ? std::move(*r.document) : Document{};
}

// Without a library the class is a system class, and without types the stream carries no member
// types; the four combinations need four different class records. Objects that share one returned
// pointer share their metadata.
std::shared_ptr<ClassInfo> Info(std::string name, std::optional<std::int32_t> lib, std::vector<std::string> names,
                                std::optional<std::vector<TypeInfo>> types) {
    auto info = std::make_shared<ClassInfo>();
    info->name = std::move(name);
    info->libraryId = lib;
    info->memberNames = std::move(names);
    info->types = std::move(types);
    return info;
}

// Hand-made streams, for what no writer of ours produces.
struct Stream {
    ByteWriter w;
    // Writes the root id, a header id of -1 and version 1.0. Like the other steps it returns the
    // stream itself, so a test reads as the sequence of fields on disk.
    Stream& Header(std::int32_t root = 1) {
        w.Record(RecordType::SerializedStreamHeader);
        w.I32(root);
        w.I32(-1);
        w.I32(1);
        w.I32(0);
        return *this;
    }
    Stream& Rec(RecordType rt) {
        w.Record(rt);
        return *this;
    }
    Stream& I32(std::int32_t v) {
        w.I32(v);
        return *this;
    }
    Stream& U8(std::uint8_t v) {
        w.U8(v);
        return *this;
    }
    // Writes the length before the text, as the format stores strings.
    Stream& Str(std::string_view s) {
        w.Lps(s);
        return *this;
    }
    Stream& End() { return Rec(RecordType::MessageEnd); }
    std::vector<std::uint8_t> Bytes() { return w.Bytes(); }
};

// Many values sit at the edge of their range, where a wrong width or sign would show: 200 turns
// negative as a signed byte, and 4000000000 doesn't fit a signed 32-bit integer.
std::vector<Value> AllPrimitives() {
    return {Value{true},
            Value{std::uint8_t{200}},
            Value{Char{U'\u00e9'}},
            Value{Decimal{"-12345.678"}},
            Value{-0.5},
            Value{std::int16_t{-32768}},
            Value{std::int32_t{std::numeric_limits<std::int32_t>::min()}},
            Value{std::int64_t{std::numeric_limits<std::int64_t>::max()}},
            Value{std::int8_t{-128}},
            Value{3.25f},
            Value{TimeSpan{-864000000000}},
            Value{DateTime{0x48D5'6A3E'1C40'0000ull}},
            Value{std::uint16_t{65535}},
            Value{std::uint32_t{4000000000u}},
            Value{std::uint64_t{std::numeric_limits<std::uint64_t>::max()}}};
}

// The same values take two routes. As typed members their types stand once in the class metadata
// and bare values follow; as elements of an object array each value has to carry its own type.
TEST(NrbfPrimitives, EveryPrimitiveTypeSurvivesAsATypedMemberAndAsABoxedArrayElement) {
    const std::vector<Value> values = AllPrimitives();
    Document doc;
    const std::int32_t lib = doc.AddLibrary("Tests, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null");
    std::vector<std::string> names;
    std::vector<TypeInfo> types;
    for (const Value& v : values) {
        names.push_back(std::string(PrimitiveTypeName(PrimitiveTypeOf(v))));
        types.push_back(TypeInfo::Of(PrimitiveTypeOf(v)));
    }
    // Adds a sixteenth name and type after the fifteen primitives. The matching sixteenth member
    // is pushed further down, and the writer refuses a class whose counts differ.
    names.push_back("boxed");
    types.push_back(TypeInfo::ObjectArray());
    ArrayObject boxed;
    boxed.lengths = {static_cast<std::int32_t>(values.size())};
    boxed.elements = values;
    // Added before the root because the root needs its id for the reference.
    const ObjectId boxedId = doc.Add(boxed);
    ClassObject root{Info("Tests.AllTypes", lib, names, types), values};
    root.members.push_back(Reference{boxedId});
    doc.root = doc.Add(root);

    const auto bytes = MustWrite(doc);
    const Document back = MustRead(bytes);
    const ClassObject* r = back.Root();
    ASSERT_NE(r, nullptr);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(r->members[i], values[i]) << names[i];
    const auto* ref = std::get_if<Reference>(r->Member("boxed"));
    ASSERT_NE(ref, nullptr);
    ASSERT_NE(back.FindArray(ref->id), nullptr);
    EXPECT_EQ(back.FindArray(ref->id)->elements, values);
    EXPECT_EQ(MustWrite(back), bytes) << "writing what was read gives the same bytes";
}

TEST(NrbfPrimitives, FloatingPointKeepsItsBitsIncludingNaNAndNegativeZero) {
    Document doc;
    ArrayObject arr;
    arr.element = TypeInfo::Of(PrimitiveType::Double);
    // Equality would prove nothing for these values: -0.0 equals 0.0 and NaN differs even from
    // itself. The checks below ask for the sign bit and the kind of number instead.
    arr.elements = {Value{-0.0}, Value{std::numeric_limits<double>::quiet_NaN()}, Value{std::numeric_limits<double>::infinity()}};
    arr.lengths = {3};
    doc.root = doc.Add(arr);
    const Document back = MustRead(MustWrite(doc));
    const ArrayObject* a = back.FindArray(back.root);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(std::signbit(std::get<double>(a->elements[0])));
    EXPECT_TRUE(std::isnan(std::get<double>(a->elements[1])));
    EXPECT_TRUE(std::isinf(std::get<double>(a->elements[2])));
}

TEST(NrbfStrings, LengthPrefixesOfOneTwoAndThreeBytesAndNonAsciiTextRoundTrip) {
    // The prefix holds seven bits of the length in each byte, so it grows to two bytes at 128 and
    // to three at 16384.
    for (std::size_t len : {0u, 1u, 127u, 128u, 16383u, 16384u, 100000u}) {
        Document doc;
        std::string text(len, 'a');
        // Four letters give way to five bytes, so these texts are len + 1 bytes long: 127 becomes
        // 128, and 16383 becomes 16384. The prefix has to count bytes, not characters.
        if (len > 4) text.replace(0, 4, "\xC3\xA9\xE2\x82\xAC");  // "é€"
        doc.root = doc.AddString(text);
        const auto bytes = MustWrite(doc);
        const Document back = MustRead(bytes);
        ASSERT_NE(back.FindString(back.root), nullptr) << len;
        EXPECT_EQ(back.FindString(back.root)->value, text) << len;
    }
}

TEST(NrbfStrings, InvalidUtf8IsReadAsReplacementCharactersLikeDotNetDoes) {
    // Decoding resumes right after the bad byte. The expected text is split in two literals
    // because "b" is a hex digit and would otherwise join the \xBD escape.
    EXPECT_EQ(DecodeUtf8Lossy(std::vector<std::uint8_t>{'a', 0xFF, 'b'}), "a\xEF\xBF\xBD" "b");
    // The two bytes begin one valid character, so together they give a single replacement.
    EXPECT_EQ(DecodeUtf8Lossy(std::vector<std::uint8_t>{0xE2, 0x82}), "\xEF\xBF\xBD");             // cut short
    // 0xA0 may not follow 0xED, so no sequence forms and each of the three bytes is replaced
    // separately.
    EXPECT_EQ(DecodeUtf8Lossy(std::vector<std::uint8_t>{0xED, 0xA0, 0x80}), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(DecodeUtf8Lossy(std::vector<std::uint8_t>{0xF0, 0x9F, 0x98, 0x80}), "\xF0\x9F\x98\x80");
}

// A graph that uses every object record: system and user classes with and without member
// types, shared metadata, a shared string, a cycle, null runs short and long, and binary
// arrays of every shape.
Document RichGraph() {
    Document doc;
    const std::int32_t libA = doc.AddLibrary("LibA, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    const std::int32_t libB = doc.AddLibrary("LibB, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null");
    auto node = Info("A.Node", libA, {"name", "next", "payload", "other"},
                     std::vector<TypeInfo>{TypeInfo::String(), TypeInfo::Class("A.Node", libA), TypeInfo::Object(),
                                           TypeInfo::Class("B.Thing", libB)});
    // Without member types the reader can't know what follows, so the inline integer needs a type
    // of its own in the stream.
    auto thing = Info("B.Thing", libB, {"x", "y"}, std::nullopt);  // written without member types
    auto pair = Info("System.Collections.Generic.KeyValuePair`2", std::nullopt, {"key", "value"},
                     std::vector<TypeInfo>{TypeInfo::String(), TypeInfo::Of(PrimitiveType::Int32)});
    auto untypedSystem = Info("System.Untyped", std::nullopt, {"v"}, std::nullopt);

    // Used by a class member, the string array and the second node; all of them must still point
    // at one object after a round trip.
    const ObjectId shared = doc.AddString("shared");
    const ObjectId thingId = doc.Add(ClassObject{thing, {Value{std::int32_t{1}}, Reference{shared}}});
    const ObjectId pairId = doc.Add(ClassObject{pair, {Reference{shared}, Value{std::int32_t{9}}}});
    const ObjectId sysId = doc.Add(ClassObject{untypedSystem, {Value{2.5}}});

    ArrayObject strings;  // ArraySingleString with a long null run
    strings.element = TypeInfo::String();
    strings.elements.push_back(Reference{shared});
    // One element is already there, so this adds 300 nulls, more than the 255 that a one-byte run
    // count can hold.
    strings.elements.resize(301, Null{});
    strings.elements.push_back(Reference{doc.AddString("last")});
    strings.lengths = {static_cast<std::int32_t>(strings.elements.size())};
    const ObjectId stringsId = doc.Add(strings);

    ArrayObject rect;  // 2 x 3 Int32
    rect.shape = BinaryArrayType::Rectangular;
    // The elements lie flat in row order, so there must be 2 x 3 = 6 of them.
    rect.lengths = {2, 3};
    rect.element = TypeInfo::Of(PrimitiveType::Int32);
    for (int i = 0; i < 6; ++i) rect.elements.push_back(Value{std::int32_t{i}});
    const ObjectId rectId = doc.Add(rect);

    ArrayObject offset;  // one dimension starting at 5, of classes
    offset.shape = BinaryArrayType::SingleOffset;
    offset.lengths = {3};
    // The three elements have indices 5 to 7.
    offset.lowerBounds = {5};
    offset.element = TypeInfo::Class("B.Thing", libB);
    offset.elements = {Reference{thingId}, Null{}, Null{}};
    const ObjectId offsetId = doc.Add(offset);

    ArrayObject jagged;  // array of arrays
    jagged.shape = BinaryArrayType::Jagged;
    jagged.lengths = {2};
    jagged.element = TypeInfo::PrimitiveArray(PrimitiveType::Int32);
    jagged.elements = {Reference{rectId}, Null{}};
    const ObjectId jaggedId = doc.Add(jagged);

    ArrayObject mixed;  // ArraySingleObject
    mixed.lengths = {7};
    // Ties the separate arrays and objects to the root by way of the first node's payload, and
    // mixes in a boxed integer and a null.
    mixed.elements = {Reference{stringsId}, Reference{offsetId}, Reference{jaggedId}, Reference{pairId},
                      Reference{sysId},     Value{std::int64_t{-7}}, Null{}};
    const ObjectId mixedId = doc.Add(mixed);

    // The two nodes point at each other, so the first is added empty just to get its id.
    const ObjectId first = doc.Add(ClassObject{node, {}});
    const ObjectId second = doc.Add(ClassObject{node, {Reference{shared}, Reference{first}, Null{}, Reference{thingId}}});
    // Filled in once both ids exist. Left without members, the node would contradict its
    // four-member class and be refused by the writer.
    std::get<ClassObject>(doc.objects[first]).members = {Reference{doc.AddString("first")}, Reference{second},
                                                         Reference{mixedId}, Null{}};
    doc.root = first;
    return doc;
}

TEST(NrbfGraph, EveryObjectRecordRoundTripsAndRewritesToTheSameBytes) {
    const auto bytes = MustWrite(RichGraph());
    const Document back = MustRead(bytes);
    // Covers what the checks below don't look at: anything lost or reordered in reading would
    // change the second output.
    EXPECT_EQ(MustWrite(back), bytes);

    const ClassObject* first = back.Root();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(back.StringOf(*first->Member("name"))->value, "first");
    const ClassObject* second = back.FindClass(std::get<Reference>(*first->Member("next")).id);
    ASSERT_NE(second, nullptr);
    // Compares pointers, not contents: both nodes must hold the same ClassInfo.
    EXPECT_EQ(second->info, first->info) << "the second node reuses the first one's metadata";
    EXPECT_EQ(std::get<Reference>(*second->Member("next")).id, back.root) << "the cycle is kept";
    const ArrayObject* mixed = back.FindArray(std::get<Reference>(*first->Member("payload")).id);
    ASSERT_NE(mixed, nullptr);
    const ArrayObject* strings = back.FindArray(std::get<Reference>(mixed->elements[0]).id);
    ASSERT_NE(strings, nullptr);
    // One string, 300 nulls and one more string.
    EXPECT_EQ(strings->elements.size(), 302u);
    EXPECT_EQ(back.StringOf(strings->elements.back())->value, "last");
    // Equal references mean the same object id, so the text was not duplicated on the way.
    EXPECT_EQ(std::get<Reference>(strings->elements[0]), std::get<Reference>(*second->Member("name")))
        << "one shared string object";
    const ArrayObject* offset = back.FindArray(std::get<Reference>(mixed->elements[1]).id);
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->lowerBounds, std::vector<std::int32_t>{5});
    const ArrayObject* jagged = back.FindArray(std::get<Reference>(mixed->elements[2]).id);
    ASSERT_NE(jagged, nullptr);
    const ArrayObject* rect = back.FindArray(std::get<Reference>(jagged->elements[0]).id);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->lengths, (std::vector<std::int32_t>{2, 3}));
    // Row 1, column 2 of the 2 x 3 array: 1 x 3 + 2 = 5.
    EXPECT_EQ(rect->elements[5], Value{std::int32_t{5}});
    EXPECT_EQ(mixed->elements[5], Value{std::int64_t{-7}});
}

TEST(NrbfGraph, WriterNumbersObjectsAsMetAndPicksTheShortestNullRecord) {
    Document doc;
    const ObjectId text = doc.AddString("s");
    ArrayObject arr;
    arr.element = TypeInfo::String();
    // Each length needs its own choice of record: 1 is a plain null, 2 and 255 fit the run with a
    // one-byte count, and 256 needs the run with a four-byte count.
    for (std::size_t run : {1u, 2u, 255u, 256u}) {
        arr.elements.push_back(Reference{text});
        arr.elements.resize(arr.elements.size() + run, Null{});
    }
    // Four references and 1 + 2 + 255 + 256 = 514 nulls make 518 slots.
    arr.lengths = {static_cast<std::int32_t>(arr.elements.size())};
    doc.root = doc.Add(arr);  // added last, numbered first
    const auto bytes = MustWrite(doc);
    Stream expect;
    expect.Header(1).Rec(RecordType::ArraySingleString).I32(1).I32(arr.lengths[0]);
    // The string is met first inside the array, so it is written in full there as object 2; the
    // later slots refer back to it.
    expect.Rec(RecordType::BinaryObjectString).I32(2).Str("s").Rec(RecordType::ObjectNull);
    expect.Rec(RecordType::MemberReference).I32(2).Rec(RecordType::ObjectNullMultiple256).U8(2);
    expect.Rec(RecordType::MemberReference).I32(2).Rec(RecordType::ObjectNullMultiple256).U8(255);
    expect.Rec(RecordType::MemberReference).I32(2).Rec(RecordType::ObjectNullMultiple).I32(256);
    expect.End();
    EXPECT_EQ(bytes, expect.Bytes());
}

TEST(NrbfGraph, WriterRefusesGraphsThatContradictTheirTypes) {
    struct Case {
        const char* name;
        std::function<void(Document&)> spoil;
    };
    // The cases address members by position: 0 is the string, 1 the Int64, 2 the Char and 3 the
    // Decimal. Each one breaks a single rule, such as half a surrogate pair as a Char or an
    // exponent in a Decimal.
    const std::vector<Case> cases = {
        {"dangling reference", [](Document& d) { std::get<ClassObject>(d.objects[d.root]).members[0] = Reference{999}; }},
        {"missing root", [](Document& d) { d.root = 999; }},
        {"wrong primitive", [](Document& d) { std::get<ClassObject>(d.objects[d.root]).members[1] = Value{std::int32_t{1}}; }},
        {"string slot holds a class", [](Document& d) { std::get<ClassObject>(d.objects[d.root]).members[0] = Reference{d.root}; }},
        {"member count", [](Document& d) { std::get<ClassObject>(d.objects[d.root]).members.pop_back(); }},
        {"missing library", [](Document& d) { d.libraries.clear(); }},
        {"surrogate char", [](Document& d) { std::get<ClassObject>(d.objects[d.root]).members[2] = Value{Char{0xD800}}; }},
        {"bad decimal", [](Document& d) { std::get<ClassObject>(d.objects[d.root]).members[3] = Value{Decimal{"1e5"}}; }},
    };
    for (const Case& c : cases) {
        // Built anew for each case because the case damages it.
        Document doc;
        const std::int32_t lib = doc.AddLibrary("L");
        doc.root = doc.Add(ClassObject{
            Info("C", lib, {"s", "n", "c", "d"},
                 std::vector<TypeInfo>{TypeInfo::String(), TypeInfo::Of(PrimitiveType::Int64), TypeInfo::Of(PrimitiveType::Char),
                                       TypeInfo::Of(PrimitiveType::Decimal)}),
            {Null{}, Value{std::int64_t{1}}, Value{Char{'a'}}, Value{Decimal{"1.5"}}}});
        // Proves the graph valid first, so the refusal below can only come from the damage.
        ASSERT_TRUE(Write(doc)) << "the unspoilt graph writes";
        c.spoil(doc);
        std::string error;
        EXPECT_FALSE(Write(doc, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(NrbfReader, AcceptsForwardReferencesClassWithIdAndRepeatedStringReferences) {
    // An object array whose elements point at objects defined after it; the second class
    // object borrows the first one's metadata.
    Stream s;
    // Object 1 is an array of four slots; the next two lines fill them.
    s.Header(1).Rec(RecordType::ArraySingleObject).I32(1).I32(4);
    // Objects 2 and 3 haven't been read yet, so a reader can't reject an unknown id on sight and
    // has to wait for the end of the stream.
    s.Rec(RecordType::MemberReference).I32(2).Rec(RecordType::MemberReference).I32(3);
    // The third slot defines string 4 in place, and the fourth refers back to it.
    s.Rec(RecordType::BinaryObjectString).I32(4).Str("twice").Rec(RecordType::MemberReference).I32(4);
    // Object 2 has one member "v", declared as a primitive (0) of type Int32 (8), so the bare
    // value 41 follows with no record of its own.
    s.Rec(RecordType::SystemClassWithMembersAndTypes).I32(2).Str("System.Box").I32(1).Str("v").U8(0).U8(8).I32(41);
    // Object 3 takes name, member and type from object 2; only its value is stored.
    s.Rec(RecordType::ClassWithId).I32(3).I32(2).I32(42);
    s.End();
    const Document doc = MustRead(s.Bytes());
    const ArrayObject* arr = doc.FindArray(1);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(*doc.FindClass(2)->Member("v"), Value{std::int32_t{41}});
    EXPECT_EQ(*doc.FindClass(3)->Member("v"), Value{std::int32_t{42}});
    EXPECT_EQ(doc.StringOf(arr->elements[3])->value, "twice");
}

TEST(NrbfReader, AcceptsLibrariesBetweenMembersAndTrailingBytesAfterTheEnd) {
    Stream s;
    s.Header(1).Rec(RecordType::ArraySingleObject).I32(1).I32(1);
    // The library record stands where the array's single slot is expected. It must fill no slot,
    // so the class after it becomes the element, and it must be known by the time the class names
    // library 5.
    s.Rec(RecordType::BinaryLibrary).I32(5).Str("Late").Rec(RecordType::ClassWithMembers).I32(2).Str("X").I32(1).Str("a").I32(5);
    // ClassWithMembers gives no types, so the value comes as a record that names its type, 8 for
    // Int32.
    s.Rec(RecordType::MemberPrimitiveTyped).U8(8).I32(7);
    // Reading stops at the end record; the two bytes after it are ignored.
    s.End().U8(0xEE).U8(0xEE);
    const Document doc = MustRead(s.Bytes());
    EXPECT_EQ(doc.libraries.at(5), "Late");
    EXPECT_EQ(*doc.FindClass(2)->Member("a"), Value{std::int32_t{7}});
}

TEST(NrbfReader, RefusesDamagedStreamsWithOneLineAndNoDocument) {
    // Returns a copy, so each case gets its own stream to extend.
    auto header = [] { return Stream().Header(1); };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Pins the reason as well as the refusal: a stream turned down for some other fault would
        // fail the test.
        const char* expect;  // part of the error line
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "truncated"});
    cases.push_back({"not a stream", {'<', '?', 'x', 'm', 'l'}, "not a serialization stream"});
    // The root and header ids are right, so only the major version of 2 can be at fault.
    cases.push_back({"version 2.0", Stream().Rec(RecordType::SerializedStreamHeader).I32(1).I32(-1).I32(2).I32(0).End().Bytes(), "version"});
    cases.push_back({"no message end", header().Rec(RecordType::BinaryObjectString).I32(1).Str("a").Bytes(), "truncated"});
    cases.push_back({"unknown record", header().U8(42).Bytes(), "record type 42"});
    cases.push_back({"method call", header().Rec(RecordType::MethodCall).Bytes(), "MethodCall"});
    cases.push_back({"null at top level", header().Rec(RecordType::ObjectNull).End().Bytes(), "top level"});
    cases.push_back({"missing root", header().Rec(RecordType::BinaryObjectString).I32(2).Str("a").End().Bytes(), "root object 1 is missing"});
    // The prefix FF FF 7F claims 2097151 bytes, while none are left in the stream.
    cases.push_back({"string runs past the end", header().Rec(RecordType::BinaryObjectString).I32(1).U8(0xFF).U8(0xFF).U8(0x7F).Bytes(), "runs past the end"});
    // Seven bits a byte cover a 32-bit length in five bytes, so a fifth byte that asks for a sixth
    // is an error.
    cases.push_back({"six-byte length", header().Rec(RecordType::BinaryObjectString).I32(1).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0).Bytes(), "length"});
    // Barely a byte follows the count, yet the message speaks of slots and not of a truncated
    // stream: the count itself is judged before the elements are missed.
    cases.push_back({"array of 2^31-1 strings", header().Rec(RecordType::ArraySingleString).I32(1).I32(0x7FFFFFFF).End().Bytes(), "slots"});
    // 1000 Int32 values need 4000 bytes, and only the end record is left.
    cases.push_back({"primitive array past the end", header().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1000).U8(8).End().Bytes(), "runs past the end"});
    cases.push_back({"negative array length", header().Rec(RecordType::ArraySingleObject).I32(1).I32(-1).End().Bytes(), "negative"});
    // A run of three nulls doesn't fit the array's two slots.
    cases.push_back({"null run past the array", header().Rec(RecordType::ArraySingleString).I32(1).I32(2).Rec(RecordType::ObjectNullMultiple256).U8(3).End().Bytes(), "overflows"});
    cases.push_back({"null run of zero", header().Rec(RecordType::ArraySingleString).I32(1).I32(2).Rec(RecordType::ObjectNullMultiple).I32(0).End().Bytes(), "null run of 0"});
    // A run stands for several array elements, while a member is one slot.
    cases.push_back({"null run in a member", header().Rec(RecordType::SystemClassWithMembers).I32(1).Str("X").I32(1).Str("a").Rec(RecordType::ObjectNullMultiple256).U8(2).End().Bytes(), "outside an array"});
    cases.push_back({"dangling reference", header().Rec(RecordType::ArraySingleObject).I32(1).I32(1).Rec(RecordType::MemberReference).I32(9).End().Bytes(), "missing object 9"});
    cases.push_back({"id used twice", header().Rec(RecordType::BinaryObjectString).I32(1).Str("a").Rec(RecordType::BinaryObjectString).I32(1).Str("b").End().Bytes(), "used twice"});
    // The header names 0 as the root as well, so the error comes from the id itself and not from a
    // missing root.
    cases.push_back({"object id 0", Stream().Header(0).Rec(RecordType::BinaryObjectString).I32(0).Str("a").End().Bytes(), "object id 0"});
    cases.push_back({"unknown metadata", header().Rec(RecordType::ClassWithId).I32(1).I32(7).End().Bytes(), "unknown metadata"});
    cases.push_back({"member count past the end", header().Rec(RecordType::SystemClassWithMembers).I32(1).Str("X").I32(0x7FFFFFF0).End().Bytes(), "member count"});
    cases.push_back({"unknown primitive type", header().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1).U8(4).End().Bytes(), "unknown primitive type 4"});
    // 18 is a known type code, but strings are records of their own and can't be stored as bare
    // primitive values.
    cases.push_back({"string as inline primitive", header().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1).U8(18).End().Bytes(), "String"});
    cases.push_back({"unknown member type", header().Rec(RecordType::SystemClassWithMembersAndTypes).I32(1).Str("X").I32(1).Str("a").U8(9).End().Bytes(), "unknown member type"});
    cases.push_back({"missing library", header().Rec(RecordType::ClassWithMembers).I32(1).Str("X").I32(0).I32(3).End().Bytes(), "missing library 3"});
    cases.push_back({"library id twice", header().Rec(RecordType::BinaryLibrary).I32(2).Str("a").Rec(RecordType::BinaryLibrary).I32(2).Str("b").End().Bytes(), "library id 2"});
    // Shape 0 is a one-dimensional array, which contradicts the rank of 2 that follows.
    cases.push_back({"bad array rank", header().Rec(RecordType::BinaryArray).I32(1).U8(0).I32(2).I32(1).I32(1).U8(2).End().Bytes(), "rank"});
    // 0x10000 x 0x10000 is 2^32, which wraps to 0 in 32 bits; the product must be taken wider, or
    // this would pass as an empty array.
    cases.push_back({"rectangular array too large", header().Rec(RecordType::BinaryArray).I32(1).U8(2).I32(2).I32(0x10000).I32(0x10000).U8(0).U8(8).End().Bytes(), "slots"});
    // C0 80 is an overlong form of the zero character, which UTF-8 forbids.
    cases.push_back({"bad char", header().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1).U8(3).U8(0xC0).U8(0x80).End().Bytes(), "Char"});
    cases.push_back({"bad decimal", header().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1).U8(5).Str("1e9").End().Bytes(), "Decimal"});
    {
        // Arrays nested inline 100 deep: refused at the depth limit, not by running out of stack.
        Stream deep = header();
        // Each array has one slot, and that slot holds the next array, with ids 1 to 100.
        for (int i = 0; i < 100; ++i) deep.Rec(RecordType::ArraySingleObject).I32(i + 1).I32(1);
        // Fills the innermost slot, so the stream is complete and nothing but its depth can be
        // refused.
        deep.Rec(RecordType::ObjectNull);
        cases.push_back({"nested 100 deep", deep.End().Bytes(), "deeper"});
    }
    for (const Case& c : cases) {
        ReadResult r = Read(c.bytes);
        EXPECT_FALSE(r.document) << c.name;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << c.name << ": " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.name;
    }
}

TEST(NrbfReader, RefusesEveryTruncationOfAValidStream) {
    const auto bytes = MustWrite(RichGraph());
    // Stops short of the full size; the last prefix lacks only the end record.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ReadResult r = Read(std::span(bytes.data(), n));
        EXPECT_FALSE(r.document) << "prefix of " << n << " bytes";
    }
}

TEST(NrbfReader, LimitsAreTheCallersToSet) {
    Document doc;
    ArrayObject arr;
    arr.element = TypeInfo::String();
    arr.lengths = {5000};
    // All nulls, so the file holds one short run while the array has 5000 slots. The limit must
    // count slots, not bytes read.
    arr.elements.resize(5000, Null{});
    doc.root = doc.Add(arr);
    const auto bytes = MustWrite(doc);
    EXPECT_TRUE(Read(bytes).document);
    ReadLimits tight;
    tight.maxElements = 4999;
    EXPECT_FALSE(Read(bytes, tight).document);
}

TEST(NrbfReader, AStringSharedByManyReferencesCountsOncePerReferenceAgainstTheDecodedBudget) {
    Document doc;
    ListBuilder lists(doc);
    doc.root = lists.Strings(std::vector<std::string>(100, std::string(1000, 'x')));  // one string, 100 references
    const auto bytes = MustWrite(doc);
    // A hundred full copies would take 100000 bytes.
    EXPECT_LT(bytes.size(), 2000u) << "written once";
    ReadLimits budget;
    // Each reference costs its text plus a std::string object, whose size depends on the library.
    // With 32 bytes the sum is 100 x 1032 = 103200, and a budget met exactly is still accepted.
    budget.maxDecodedBytes = 100 * (sizeof(std::string) + 1000);
    EXPECT_TRUE(Read(bytes, budget).document);
    // One byte less must fail, which shows that the sum is counted per reference and not once for
    // the shared string.
    budget.maxDecodedBytes -= 1;
    ReadResult r = Read(bytes, budget);
    EXPECT_FALSE(r.document);
    EXPECT_NE(r.error.find("once per reference"), std::string::npos) << r.error;
}

TEST(NrbfGenericList, TypeNamesMatchWhatDotNetWritesAndAnyAssemblyNamingIsUnderstood) {
    EXPECT_EQ(ListTypeName("System.Int32"),
              "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
              "PublicKeyToken=b77a5c561934e089]]");
    EXPECT_EQ(ListElementType(ListTypeName("System.String")), "System.String");
    // Another runtime names another assembly, version and token; the element type must come out
    // the same.
    EXPECT_EQ(ListElementType("System.Collections.Generic.List`1[[System.String, System.Private.CoreLib, Version=8.0.0.0, "
                              "Culture=neutral, PublicKeyToken=7cec85d7bea7798e]]"),
              "System.String");
    EXPECT_EQ(ListElementType("System.Collections.Generic.Dictionary`2[[System.String, mscorlib]]"), std::nullopt);
    // An empty list has no capacity. Otherwise it starts at 4 and doubles until the count fits: 5
    // needs 8, and 1000 needs 1024.
    EXPECT_EQ(GrownCapacity(0), 0);
    EXPECT_EQ(GrownCapacity(1), 4);
    EXPECT_EQ(GrownCapacity(5), 8);
    EXPECT_EQ(GrownCapacity(1000), 1024);
}

TEST(NrbfGenericList, ListsReadBackAndRefuseSizesBeyondTheirCapacity) {
    Document doc;
    ListBuilder lists(doc);
    // A repeated text and an empty one, both of which must come back in their places.
    const ObjectId s = lists.Strings({"a", "", "a"});
    const ObjectId n = lists.Int32s({1, -2, 3, 4, 5});
    std::string error;
    EXPECT_EQ(ReadStringList(doc, Reference{s}, &error), (std::vector<std::string>{"a", "", "a"}));
    EXPECT_EQ(ReadInt32List(doc, Reference{n}, &error), (std::vector<std::int32_t>{1, -2, 3, 4, 5}));
    EXPECT_FALSE(ReadInt32List(doc, Reference{s}, &error)) << "a list of strings is no list of ints";
    // Null is an error, not an empty list.
    EXPECT_FALSE(ReadStringList(doc, Null{}, &error));
    // Five integers were given room for 8, so 9 is the smallest size that claims more than the
    // array behind the list holds.
    std::get<ClassObject>(doc.objects[n]).members[1] = Value{std::int32_t{9}};  // _size 9 > capacity 8
    EXPECT_FALSE(ReadInt32List(doc, Reference{n}, &error));
    EXPECT_NE(error.find("exceeds its capacity"), std::string::npos) << error;
}

}  // namespace
}  // namespace eng::nrbf
