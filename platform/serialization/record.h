#pragma once
// Save records: one user class at the root of a stream, read and built member by member,
// and the file helpers every save file shares (log one line, fall back to a default record,
// write atomically).
#include <cstdint>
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
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    void Reject(std::string why) { Fail(std::move(why)); }  // a check of the caller's own

    std::int64_t Int64(std::string_view member);
    std::int32_t Int32(std::string_view member);
    std::optional<std::string> String(std::string_view member);  // null reads as none
    std::vector<std::string> StringList(std::string_view member);
    std::vector<std::int32_t> Int32List(std::string_view member);

private:
    const Value* Member(std::string_view member);
    template <class T>
    T Primitive(std::string_view member, PrimitiveType type);
    void Fail(std::string text);

    const Document& doc_;
    const ClassObject* root_ = nullptr;
    std::string className_;
    std::string error_;
};

// Builds one record as the root of a fresh document, members in declaration order.
class RecordBuilder {
public:
    RecordBuilder(std::string className, std::string library);
    RecordBuilder& Int64(std::string name, std::int64_t v);
    RecordBuilder& Int32(std::string name, std::int32_t v);
    RecordBuilder& String(std::string name, const std::optional<std::string>& v);
    RecordBuilder& StringList(std::string name, const std::vector<std::string>& v);
    RecordBuilder& Int32List(std::string name, const std::vector<std::int32_t>& v);
    std::vector<std::uint8_t> Bytes();  // writes the document

private:
    RecordBuilder& Add(std::string name, TypeInfo type, Value v);
    Document doc_;
    ListBuilder lists_{doc_};
    ClassInfo info_;
    std::vector<Value> members_;
    ObjectId root_ = 0;
};

// Parses bytes and fills a Record from its root of class className with fill(reader, record);
// answers the record only when every member read well.
template <class Record, class Fill>
std::optional<Record> DecodeRecord(std::span<const std::uint8_t> bytes, std::string_view className, std::string* error,
                                   Fill fill) {
    // Memory runs out here, at the record, whatever the stream asked for: no caller sees it.
    try {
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
// one logs one exception line naming the file and answers none. A temporary file left by a
// killed save is removed first.
template <class Record>
std::optional<Record> LoadRecordFile(const fs::Path& path,
                                     std::optional<Record> (*decode)(std::span<const std::uint8_t>, std::string*));
// Writes bytes atomically; logs one exception line and answers false on failure.
bool SaveRecordFile(const fs::Path& path, std::span<const std::uint8_t> bytes);

void LogLoadFailure(const fs::Path& path, const std::string& error);
// The bytes of a save file; none (and *error) when unreadable or larger than any save.
std::optional<std::vector<std::uint8_t>> ReadSaveBytes(const fs::Path& path, std::string* error);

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
        error = "out of memory";
    }
    LogLoadFailure(path, error);
    return std::nullopt;
}

}  // namespace eng::nrbf
