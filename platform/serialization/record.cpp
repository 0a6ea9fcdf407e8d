#include "platform/serialization/record.h"

#include <stdexcept>

#include "platform/core/log.h"

namespace eng::nrbf {

RecordReader::RecordReader(const Document& doc, std::string_view className) : doc_(doc), className_(className) {
    const Object* root = doc.Find(doc.root);
    root_ = root ? std::get_if<ClassObject>(root) : nullptr;
    if (!root_) {
        Fail(std::string("the root object is ") + (root && std::holds_alternative<StringObject>(*root) ? "a string" : "an array") +
             ", not " + className_);
    } else if (root_->info->name != className) {
        Fail("the root object is " + root_->info->name + ", not " + className_);
        root_ = nullptr;
    }
}

void RecordReader::Fail(std::string text) {
    if (error_.empty()) error_ = std::move(text);
}

const Value* RecordReader::Member(std::string_view member) {
    if (!root_) return nullptr;
    const Value* v = root_->Member(member);
    if (!v) Fail(className_ + " lacks the member " + std::string(member));
    return v;
}

template <class T>
T RecordReader::Primitive(std::string_view member, PrimitiveType type) {
    const Value* v = Member(member);
    if (!v) return T{};
    if (const T* p = std::get_if<T>(v)) return *p;
    Fail("member " + std::string(member) + " is not an " + std::string(PrimitiveTypeName(type)));
    return T{};
}

std::int64_t RecordReader::Int64(std::string_view member) { return Primitive<std::int64_t>(member, PrimitiveType::Int64); }
std::int32_t RecordReader::Int32(std::string_view member) { return Primitive<std::int32_t>(member, PrimitiveType::Int32); }

std::optional<std::string> RecordReader::String(std::string_view member) {
    const Value* v = Member(member);
    if (!v || std::holds_alternative<Null>(*v)) return std::nullopt;
    if (const StringObject* s = doc_.StringOf(*v)) return s->value;
    Fail("member " + std::string(member) + " is not a String");
    return std::nullopt;
}

std::vector<std::string> RecordReader::StringList(std::string_view member) {
    const Value* v = Member(member);
    if (!v) return {};
    std::string error;
    auto list = ReadStringList(doc_, *v, &error);
    if (!list) Fail("member " + std::string(member) + ": " + error);
    return list ? std::move(*list) : std::vector<std::string>{};
}

std::vector<std::int32_t> RecordReader::Int32List(std::string_view member) {
    const Value* v = Member(member);
    if (!v) return {};
    std::string error;
    auto list = ReadInt32List(doc_, *v, &error);
    if (!list) Fail("member " + std::string(member) + ": " + error);
    return list ? std::move(*list) : std::vector<std::int32_t>{};
}

RecordBuilder::RecordBuilder(std::string className, std::string library) {
    root_ = doc_.Add(StringObject{});  // a placeholder: the root takes the first id
    info_.name = std::move(className);
    info_.libraryId = doc_.AddLibrary(std::move(library));
    info_.types.emplace();
}

RecordBuilder& RecordBuilder::Add(std::string name, TypeInfo type, Value v) {
    info_.memberNames.push_back(std::move(name));
    info_.types->push_back(std::move(type));
    members_.push_back(std::move(v));
    return *this;
}

RecordBuilder& RecordBuilder::Int64(std::string name, std::int64_t v) {
    return Add(std::move(name), TypeInfo::Of(PrimitiveType::Int64), v);
}
RecordBuilder& RecordBuilder::Int32(std::string name, std::int32_t v) {
    return Add(std::move(name), TypeInfo::Of(PrimitiveType::Int32), v);
}
RecordBuilder& RecordBuilder::String(std::string name, const std::optional<std::string>& v) {
    return Add(std::move(name), TypeInfo::String(), v ? Value{Reference{lists_.String(*v)}} : Value{Null{}});
}
RecordBuilder& RecordBuilder::StringList(std::string name, const std::vector<std::string>& v) {
    const ObjectId list = lists_.Strings(v);
    return Add(std::move(name), TypeInfo::SystemClass(ListTypeName("System.String")), Reference{list});
}
RecordBuilder& RecordBuilder::Int32List(std::string name, const std::vector<std::int32_t>& v) {
    const ObjectId list = lists_.Int32s(v);
    return Add(std::move(name), TypeInfo::SystemClass(ListTypeName("System.Int32")), Reference{list});
}

std::vector<std::uint8_t> RecordBuilder::Bytes() {
    ClassObject root;
    root.info = std::make_shared<ClassInfo>(info_);
    root.members = members_;
    doc_.objects[root_] = std::move(root);
    doc_.root = root_;
    std::string error;
    auto bytes = Write(doc_, &error);
    // Only a fault of this builder could fail the write: every member was typed here.
    if (!bytes) throw std::logic_error("save record does not serialize: " + error);
    return std::move(*bytes);
}

std::optional<std::string> RootClassName(std::span<const std::uint8_t> bytes, std::string* error) {
    ReadResult r = Read(bytes);
    if (!r.document) {
        if (error) *error = r.error;
        return std::nullopt;
    }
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
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxSaveBytes) {
        *error = "the file is " + std::to_string(size) + " bytes, more than any save";
        return std::nullopt;
    }
    auto bytes = fs::ReadBytes(path);
    if (!bytes) *error = "cannot read the file";
    return bytes;
}

void LogLoadFailure(const fs::Path& path, const std::string& error) {
    Log::Exception(std::runtime_error(error), "Cannot load " + path.string());
}

bool SaveRecordFile(const fs::Path& path, std::span<const std::uint8_t> bytes) {
    std::string error;
    if (fs::WriteAtomic(path, bytes, &error)) return true;
    Log::Exception(std::runtime_error(error.empty() ? "write failed" : error), "Cannot save " + path.string());
    return false;
}

}  // namespace eng::nrbf
