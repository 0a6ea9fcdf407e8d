#pragma once
// Analytics parameters: string keys to text, 32-bit or 64-bit integers or doubles.
//
// `ParamDict` keeps insertion order (events are written in the order their keys were
// set) and writing a key again replaces its value in place. Clearing keeps every slot's
// storage, so a dictionary reused for every event stops allocating once it has seen the
// longest event.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sdk {

using ParamValue = std::variant<std::string, std::int32_t, std::int64_t, double>;

// A level or a tutorial step as the SDK takes it: a text, a number, or nothing.
using LevelValue = std::variant<std::monostate, std::string, std::int32_t>;

class ParamDict {
public:
    using Entry = std::pair<std::string, ParamValue>;

    ParamDict() = default;
    explicit ParamDict(std::size_t capacity) { entries_.reserve(capacity); }

    void Clear() { size_ = 0; }
    std::size_t Size() const { return size_; }
    [[nodiscard]] bool Empty() const { return size_ == 0; }

    void Set(std::string_view key, std::string_view v) {
        ParamValue& slot = Slot(key);
        if (auto* text = std::get_if<std::string>(&slot)) text->assign(v);  // keeps its buffer
        else slot.emplace<std::string>(v);
    }
    void Set(std::string_view key, const char* v) { Set(key, std::string_view(v ? v : "")); }
    void Set(std::string_view key, std::int32_t v) { Slot(key) = v; }
    void Set(std::string_view key, std::int64_t v) { Slot(key) = v; }
    void Set(std::string_view key, double v) { Slot(key) = v; }
    void Set(std::string_view key, const ParamValue& v) { Slot(key) = v; }

    const ParamValue* Find(std::string_view key) const {
        for (std::size_t i = 0; i < size_; ++i)
            if (entries_[i].first == key) return &entries_[i].second;
        return nullptr;
    }
    const Entry& At(std::size_t i) const { return entries_[i]; }
    const Entry* begin() const { return entries_.data(); }
    const Entry* end() const { return entries_.data() + size_; }

private:
    ParamValue& Slot(std::string_view key) {
        for (std::size_t i = 0; i < size_; ++i)
            if (entries_[i].first == key) return entries_[i].second;
        if (size_ == entries_.size()) entries_.emplace_back();
        Entry& e = entries_[size_++];
        e.first.assign(key);
        return e.second;
    }

    std::vector<Entry> entries_;
    std::size_t size_ = 0;
};

}  // namespace sdk
