// Save records written and read straight from bytes, without a Document: the bytes are
// the ones the Document writer gives for the same record, and a stream read directly reads
// as the Document path reads it (any stream the direct path does not take goes that way).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "framework/gallery/gallery_save_data.h"
#include "framework/shop/shop_save_data.h"
#include "platform/serialization/generic_list.h"
#include "platform/serialization/nrbf.h"
#include "platform/serialization/record.h"

namespace {

namespace nrbf = eng::nrbf;
using Bytes = std::vector<std::uint8_t>;
using Kind = nrbf::RecordReader::Kind;

// The class name goes into both writers and is asked of both readers, so a difference between the
// two paths cannot come from the name.
constexpr const char* kClass = "HalyardNamespace.TestModule+SaveData";
constexpr const char* kLibrary = "Halyard, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// One generated member. Only the field that kind selects is filled, the others keep their
// defaults, so every switch below must read the same field that AnyLayout wrote.
struct Member {
    std::string name;
    Kind kind;
    // Holds Int32 values too, widened; the switches cast them back, which loses nothing because
    // AnyLayout narrowed them first.
    std::int64_t number = 0;
    // No value means a null string, which is kept apart from the empty string all the way through
    // writing and reading.
    std::optional<std::string> text;
    std::vector<std::string> texts;
    std::vector<std::int32_t> numbers;
};
using Layout = std::vector<Member>;

// Texts drawn from a small pool, so that equal texts meet in lists and members.
std::string AnyText(std::mt19937& rng) {
    // The long texts reach the wider length prefixes, which carry seven bits a byte: 130 bytes
    // need two prefix bytes (over 127) and 20000 need three (over 16383). The non-ASCII texts make
    // the byte length differ from the number of characters.
    static const std::vector<std::string> pool = {
        "", "a", "hat_cowboy", "skin_red", "item_0123_skin", "шляпа_01", "帽子", "ünïcødé 🎩", std::string(130, 'x'),
        std::string(20000, 'y'), "item_7", "level_01", "niveau_é"};
    std::string s = pool[rng() % pool.size()];
    // About one draw in three gets a number from 0 to 49, which adds distinct texts while the rest
    // still repeat the pool exactly.
    if (rng() % 3 == 0) s += std::to_string(rng() % 50);
    return s;
}

Layout AnyLayout(std::mt19937& rng) {
    // The sizes sit around the capacities of a list that doubles from 4. With 4 items no slot is
    // spare, with 5 the capacity is 8 and three slots are null, with 129 it is 256 with 127 null,
    // and with 513 it is 1024 with 511 null, too many for a one-byte count. Zero stands twice to
    // make empty lists more frequent.
    static const std::size_t sizes[] = {0, 0, 1, 3, 4, 5, 17, 129, 513};
    Layout layout;
    const int count = 1 + static_cast<int>(rng() % 7);
    for (int i = 0; i < count; ++i) {
        // The cast reaches all the kinds only while they are numbered 0 to 4; a new kind needs a
        // larger modulus and a case in each switch.
        Member m{"member" + std::to_string(i), static_cast<Kind>(rng() % 5)};
        // Drawn for scalar kinds as well, so leaving it out for them would shift all later draws
        // and change which records a seed gives.
        const std::size_t n = sizes[rng() % std::size(sizes)];
        switch (m.kind) {
            // The shift binds before the xor, so the first draw fills bits 31 to 62 and the second
            // bits 0 to 31. The result needs more than 32 bits in nearly all draws and is never
            // negative.
            case Kind::Int64: m.number = static_cast<std::int64_t>(rng()) << 31 ^ static_cast<std::int64_t>(rng()); break;
            // Draws of 2^31 and above wrap to negative numbers, so about half of the Int32 values
            // are below zero.
            case Kind::Int32: m.number = static_cast<std::int32_t>(rng()); break;
            case Kind::String:
                // One string in four is left null.
                if (rng() % 4) m.text = AnyText(rng);
                break;
            case Kind::StringList:
                for (std::size_t k = 0; k < n; ++k) m.texts.push_back(AnyText(rng));
                break;
            case Kind::Int32List:
                for (std::size_t k = 0; k < n; ++k) m.numbers.push_back(static_cast<std::int32_t>(rng()));
                break;
        }
        layout.push_back(std::move(m));
    }
    return layout;
}

// Writes the layout with RecordBuilder alone. Members go in layout order, because their order is
// part of the bytes being compared.
Bytes Build(const Layout& layout) {
    nrbf::RecordBuilder b(kClass, kLibrary);
    for (const Member& m : layout) {
        switch (m.kind) {
            case Kind::Int64: b.Int64(m.name, m.number); break;
            case Kind::Int32: b.Int32(m.name, static_cast<std::int32_t>(m.number)); break;
            case Kind::String: b.String(m.name, m.text); break;
            case Kind::StringList: b.StringList(m.name, m.texts); break;
            case Kind::Int32List: b.Int32List(m.name, m.numbers); break;
        }
    }
    return b.Bytes();
}

// The same record as a Document (the root first, its library, lists from ListBuilder with
// one string object per distinct text), through the Document writer.
Bytes BuildThroughADocument(const Layout& layout) {
    nrbf::Document doc;
    // The empty string only reserves the id. The class object replaces it at the end, when its
    // members are known and their strings and lists have been added under later ids.
    const nrbf::ObjectId root = doc.Add(nrbf::StringObject{});  // takes the first id
    auto info = std::make_shared<nrbf::ClassInfo>();
    info->name = kClass;
    info->libraryId = doc.AddLibrary(kLibrary);
    // From here memberNames, types and members grow together, one entry each per layout member, so
    // that the same index means the same member in all three.
    info->types.emplace();
    // One builder serves the whole record, because texts are shared within a builder: a new one
    // for each member would give equal texts in two members separate objects and so other bytes.
    nrbf::ListBuilder lists(doc);
    nrbf::ClassObject object;
    for (const Member& m : layout) {
        info->memberNames.push_back(m.name);
        switch (m.kind) {
            case Kind::Int64:
                info->types->push_back(nrbf::TypeInfo::Of(nrbf::PrimitiveType::Int64));
                object.members.emplace_back(m.number);
                break;
            case Kind::Int32:
                info->types->push_back(nrbf::TypeInfo::Of(nrbf::PrimitiveType::Int32));
                // The cast selects the Int32 alternative of Value; without it the 64-bit number
                // would be stored under a type declared as Int32.
                object.members.emplace_back(static_cast<std::int32_t>(m.number));
                break;
            case Kind::String:
                info->types->push_back(nrbf::TypeInfo::String());
                // A single string also goes through the list builder, so that it shares its object
                // with an equal text in a list.
                object.members.push_back(m.text ? nrbf::Value{nrbf::Reference{lists.String(*m.text)}} : nrbf::Value{nrbf::Null{}});
                break;
            case Kind::StringList:
                info->types->push_back(nrbf::TypeInfo::SystemClass(nrbf::ListTypeName("System.String")));
                object.members.emplace_back(nrbf::Reference{lists.Strings(m.texts)});
                break;
            case Kind::Int32List:
                info->types->push_back(nrbf::TypeInfo::SystemClass(nrbf::ListTypeName("System.Int32")));
                object.members.emplace_back(nrbf::Reference{lists.Int32s(m.numbers)});
                break;
        }
    }
    object.info = info;
    doc.objects[root] = std::move(object);
    doc.root = root;
    auto bytes = nrbf::Write(doc);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
    // function that returns one. The empty bytes then make the caller's comparison fail as well.
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : Bytes{};
}

// Everything a reader answers for the layout's members, in order, and whether it took them.
struct Reading {
    bool ok = false;
    // Int32 answers are stored as Int64. Comparing variants also compares which alternative they
    // hold, and a null string differs from an empty one.
    std::vector<std::variant<std::int64_t, std::optional<std::string>, std::vector<std::string>, std::vector<std::int32_t>>> values;
    bool operator==(const Reading&) const = default;
};

// Reads all members before asking Ok, so the one answer at the end covers the whole record.
Reading ReadAll(nrbf::RecordReader& r, const Layout& layout) {
    Reading out;
    for (const Member& m : layout) {
        switch (m.kind) {
            case Kind::Int64: out.values.emplace_back(r.Int64(m.name)); break;
            case Kind::Int32: out.values.emplace_back(std::int64_t{r.Int32(m.name)}); break;
            case Kind::String: out.values.emplace_back(r.String(m.name)); break;
            case Kind::StringList: out.values.emplace_back(r.StringList(m.name)); break;
            case Kind::Int32List: out.values.emplace_back(r.Int32List(m.name)); break;
        }
    }
    out.ok = r.Ok();
    return out;
}

// Reads directly; none when the direct path does not take the stream.
std::optional<Reading> ReadDirectly(const Bytes& bytes, const Layout& layout) {
    nrbf::RecordReader r;
    // A stream can be declined here, or only once its members have been read; callers see the same
    // empty answer for both.
    if (!nrbf::RecordReader::ReadDirect(bytes, kClass, r)) return std::nullopt;
    Reading reading = ReadAll(r, layout);
    if (!reading.ok) return std::nullopt;
    return reading;
}

Reading ReadThroughADocument(const Bytes& bytes, const Layout& layout) {
    nrbf::ReadResult read = nrbf::Read(bytes);
    // The default Reading has ok false, so it can never equal a direct reading, which is returned
    // only when ok is true.
    if (!read.document) return {};
    nrbf::RecordReader r(*read.document, kClass);
    return ReadAll(r, layout);
}

}  // namespace

TEST(RecordBuilder, WritesTheBytesTheDocumentWriterWritesForTheSameRecord) {
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        const Layout layout = AnyLayout(rng);
        // ASSERT stops at the first difference; the fixed seed and the printed index lead back to
        // the record.
        ASSERT_EQ(Build(layout), BuildThroughADocument(layout)) << "record " << i;
    }
}

TEST(RecordReader, TakesOurRecordsAndDotNetsDirectlyWithTheValuesTheDocumentPathReads) {
    std::mt19937 rng(12);
    for (int i = 0; i < 300; ++i) {
        const Layout layout = AnyLayout(rng);
        const Bytes bytes = Build(layout);
        const auto direct = ReadDirectly(bytes, layout);
        ASSERT_TRUE(direct) << "record " << i << " was not taken directly";
        EXPECT_TRUE(*direct == ReadThroughADocument(bytes, layout)) << "record " << i;
    }
    // Both save records, as written here and as .NET writes them.
    nrbf::RecordReader r;
    // Only whether the stream is taken is asked. The bytes are temporaries that end with the
    // statement, and r is read no further.
    EXPECT_TRUE(nrbf::RecordReader::ReadDirect(HalyardNamespace::ShopSaveData{}.ToNrbf(), HalyardNamespace::ShopSaveData::kClassName, r));
    EXPECT_TRUE(nrbf::RecordReader::ReadDirect(HalyardNamespace::GallerySaveData{}.ToNrbf(), HalyardNamespace::GallerySaveData::kClassName, r));
}

TEST(RecordReader, AStreamTakenDirectlyIsOneTheDocumentPathTakesWithTheSameValues) {
    // Damaged and altered streams: whatever the direct path takes, the Document path takes
    // too and reads the same. Refusals then go the Document way with its own words.
    std::mt19937 rng(13);
    // The loop passes trivially if the direct path declines everything, so both outcomes are
    // counted and must each occur.
    int taken = 0, declined = 0;
    for (int i = 0; i < 60; ++i) {
        const Layout layout = AnyLayout(rng);
        const Bytes good = Build(layout);
        std::vector<Bytes> variants;
        // The modulus gives lengths from 0 to size - 1, so each of these is a true truncation and
        // never the whole stream.
        for (int k = 0; k < 40; ++k) variants.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(rng() % good.size()));
        for (int k = 0; k < 200; ++k) {
            Bytes bad = good;
            // The mask runs from 1 to 255 and never is 0, so the chosen byte always changes.
            bad[rng() % bad.size()] ^= static_cast<std::uint8_t>(1u + rng() % 255u);
            variants.push_back(std::move(bad));
        }
        // Bytes after the end of the record: either answer is accepted, as long as a direct
        // reading agrees with the Document path.
        Bytes trailing = good;
        trailing.insert(trailing.end(), {1, 2, 3});
        variants.push_back(trailing);
        for (const Bytes& v : variants) {
            const auto direct = ReadDirectly(v, layout);
            (direct ? taken : declined)++;
            if (direct) {
                EXPECT_TRUE(*direct == ReadThroughADocument(v, layout)) << "record " << i;
            }
        }
    }
    EXPECT_GT(taken, 0);
    EXPECT_GT(declined, 0);
}

TEST(RecordReader, StreamsLaidOutOtherwiseThanWeWriteThemLoadTheSame) {
    // .NET may write what RecordBuilder never does: a null array for an empty list, a
    // capacity List.Add would not reach, a string repeated instead of referred to.
    HalyardNamespace::ShopSaveData d;
    d.unlockedItems = {"hat_cowboy", "skin_red"};
    d.equippedItems = {"hat_cowboy"};
    d.nextFreeUnlock = "skin_red";
    // Each call parses the bytes of d again, so the edits do not add up and each stream differs
    // from ours in one respect.
    const auto rewrite = [&](const std::function<void(nrbf::Document&)>& edit) {
        nrbf::ReadResult r = nrbf::Read(d.ToNrbf());
        EXPECT_TRUE(r.document);
        edit(*r.document);
        return *nrbf::Write(*r.document);
    };
    const auto root = [](nrbf::Document& doc) -> nrbf::ClassObject& { return std::get<nrbf::ClassObject>(doc.objects[doc.root]); };
    // Follows the root's member to its list object and that object's first member to the array of
    // items. Member 1 is unlockedItems and 2 is equippedItems.
    const auto items = [&](nrbf::Document& doc, int member) -> nrbf::ArrayObject& {
        auto& list = std::get<nrbf::ClassObject>(doc.objects[std::get<nrbf::Reference>(root(doc).members[member]).id]);
        return std::get<nrbf::ArrayObject>(doc.objects[std::get<nrbf::Reference>(list.members[0]).id]);
    };
    // In the second edit the right side of the assignment is evaluated first, so the new string is
    // in the document before the reference to the element is taken.
    const std::vector<Bytes> others = {
        rewrite([&](nrbf::Document& doc) {
            // Length and elements must change together. The list's own size stays 2, so slots 2 to
            // 15 are spare nulls that must not turn into items.
            auto& arr = items(doc, 1);
            arr.lengths = {16};
            arr.elements.resize(16, nrbf::Null{});
        }),
        rewrite([&](nrbf::Document& doc) { items(doc, 2).elements[0] = nrbf::Reference{doc.AddString("hat_cowboy")}; }),
        rewrite([&](nrbf::Document& doc) { doc.libraries.begin()->second = "Halyard, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"; }),
    };
    for (const Bytes& b : others) {
        std::string error;
        EXPECT_EQ(HalyardNamespace::ShopSaveData::FromNrbf(b, &error), d) << error;
    }
}
