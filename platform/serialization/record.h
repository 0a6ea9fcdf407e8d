#pragma once
// Save records: one user class at the root of a stream, read and built member by member,
// and the file helpers every save file shares (log one line, fall back to a default record,
// write atomically).
#include <cstdint>
#include <deque>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/fs.h"
#include "platform/serialization/generic_list.h"
#include "platform/serialization/nrbf.h"

namespace eng::nrbf {

// Reads the members of the root object, which must be of class className. The first
// failure is kept and later reads answer defaults, so a caller reads every member and then
// asks Ok() once: a record is taken whole or not at all.
class RecordReader {
public:
    RecordReader(const Document& doc, std::string_view className);
    // Reads a stream laid out as RecordBuilder writes it (and .NET writes the same records)
    // straight from its bytes, without building a Document. False for any other stream,
    // and for one the Document path would refuse (limits included): read that one through
    // a Document. The reader refers to the bytes, which must outlive it.
    [[nodiscard]] static bool ReadDirect(std::span<const std::uint8_t> bytes, std::string_view className, RecordReader& out);
    RecordReader() = default;
    [[nodiscard]] bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    void Reject(std::string why) { Fail(std::move(why)); }  // a check of the caller's own

    std::int64_t Int64(std::string_view member);
    std::int32_t Int32(std::string_view member);
    std::optional<std::string> String(std::string_view member);  // null reads as none
    std::vector<std::string> StringList(std::string_view member);
    std::vector<std::int32_t> Int32List(std::string_view member);

    // What a member of a directly read record holds.
    enum class Kind : std::uint8_t { Int64, Int32, String, StringList, Int32List };

private:
    struct Direct {
        std::string_view name;
        Kind kind;
        std::int64_t number = 0;           // Int64, Int32
        std::int32_t text = -1;            // String: index in texts_, -1 for null
        std::uint32_t first = 0, size = 0;  // lists: their elements in texts_ or numbers_
    };
    const Value* Member(std::string_view member);
    const Direct* DirectMember(std::string_view member, Kind kind);
    std::string_view Text(std::int32_t index) const { return index < 0 ? std::string_view() : texts_[static_cast<std::size_t>(index)]; }
    template <class T>
    T Primitive(std::string_view member, PrimitiveType type);
    void Fail(std::string text);
    friend class DirectParser;

    const Document* doc_ = nullptr;
    const ClassObject* root_ = nullptr;
    std::string className_;
    std::string error_;
    // A record read directly: its members, every text (string objects, then list
    // elements by index into them) and the Int32 list elements.
    std::vector<Direct> direct_;
    std::vector<std::string_view> texts_;
    std::vector<std::int32_t> elements_;  // StringList: indices into texts_ (-1: null)
    std::vector<std::int32_t> numbers_;
    std::deque<std::string> decoded_;     // texts that were not plain ASCII, decoded (they stay put)
};

// Builds one record as the root of a stream, members in declaration order, laid out as
// Write lays out the same record built as a Document (BinaryFormatter's own layout):
// strings written once per distinct text, lists grown as List.Add grows them, one shared
// empty array per element type.
class RecordBuilder {
public:
    RecordBuilder(std::string className, std::string library);
    RecordBuilder& Int64(std::string name, std::int64_t v);
    RecordBuilder& Int32(std::string name, std::int32_t v);
    RecordBuilder& String(std::string name, const std::optional<std::string>& v);
    RecordBuilder& StringList(std::string name, const std::vector<std::string>& v);
    RecordBuilder& Int32List(std::string name, const std::vector<std::int32_t>& v);
    std::vector<std::uint8_t> Bytes();  // writes the stream

private:
    struct Member {
        std::string name;
        RecordReader::Kind kind;
        std::int64_t number = 0;
        bool null = false;
        std::uint32_t first = 0, size = 0;  // String: its text; lists: their texts or numbers
    };
    RecordBuilder& Add(Member m);
    std::uint32_t Keep(std::string_view text);  // copies a text into the arena

    std::string className_, library_;
    std::vector<Member> members_;
    std::string arena_;  // every text back to back: no allocation per string
    std::vector<std::pair<std::uint32_t, std::uint32_t>> texts_;  // offset, length in arena_
    std::vector<std::int32_t> numbers_;
};

// Parses bytes and fills a Record from its root of class className with fill(reader, record);
// answers the record only when every member read well.
template <class Record, class Fill>
std::optional<Record> DecodeRecord(std::span<const std::uint8_t> bytes, std::string_view className, std::string* error,
                                   Fill fill) {
    // Memory runs out here, at the record, whatever the stream asked for: no caller sees it.
    try {
        {
            RecordReader direct;
            if (RecordReader::ReadDirect(bytes, className, direct)) {
                Record record{};
                fill(direct, record);
                if (direct.Ok()) return record;
            }
        }
        // Anything else, and every refusal with its own words, goes through a Document.
        ReadResult read = Read(bytes);
        if (!read.document) {
            if (error) *error = read.error;
            return std::nullopt;
        }
        RecordReader reader(*read.document, className);
        Record record{};
        fill(reader, record);
        if (!reader.Ok()) {
            if (error) *error = reader.Error();
            return std::nullopt;
        }
        return record;
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";
    }
    return std::nullopt;
}

// The root class name of a stream, or none when it does not parse or the root is no class.
std::optional<std::string> RootClassName(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Loads a save file with decode. A missing file answers none quietly; an unreadable or bad
// one is moved aside to "<path>.corrupt" (so the defaults written next do not erase it), logs
// one exception line naming the file and where it went, and answers none. Temporary files
// left by killed saves are removed first.
template <class Record>
std::optional<Record> LoadRecordFile(const fs::Path& path,
                                     std::optional<Record> (*decode)(std::span<const std::uint8_t>, std::string*));
// Writes bytes atomically; answers false on failure, with one exception line unless the
// folder's cause was said already (fs::FailureIsNews).
bool SaveRecordFile(const fs::Path& path, std::span<const std::uint8_t> bytes);

// "Cannot load <path>: <error>", with where the damaged file is kept.
void LogLoadFailure(const fs::Path& path, const std::string& error, const std::optional<fs::Path>& keptAs = std::nullopt);
// Moves a damaged save aside; none (and the reason appended to error) when it could not.
std::optional<fs::Path> KeepDamagedFile(const fs::Path& path, std::string& error);
// The bytes of a save file; none (and *error) when unreadable or larger than any save.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadSaveBytes(const fs::Path& path, std::string* error);

template <class Record>
std::optional<Record> LoadRecordFile(const fs::Path& path,
                                     std::optional<Record> (*decode)(std::span<const std::uint8_t>, std::string*)) {
    fs::RemoveStaleTemporary(path);
    if (!fs::Exists(path)) return std::nullopt;
    std::string error = "cannot read the file";
    try {
        auto bytes = ReadSaveBytes(path, &error);
        if (bytes) {
            if (auto record = decode(*bytes, &error)) return record;
        }
    } catch (const std::bad_alloc&) {
        LogLoadFailure(path, "out of memory");  // nothing wrong with the file
        return std::nullopt;
    }
    const std::optional<fs::Path> keptAs = KeepDamagedFile(path, error);
    LogLoadFailure(path, error, keptAs);
    return std::nullopt;
}

}  // namespace eng::nrbf
