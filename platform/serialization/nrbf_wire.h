#pragma once
// Wire-level helpers shared by the reader and the writer (not part of the public API).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serialization/nrbf.h"

namespace eng::nrbf {

[[nodiscard]] bool IsObjectRecord(RecordType rt);   // class, string and array records
std::string RecordName(RecordType rt);  // "ClassWithId", ... or "record type N"

// UTF-8 as .NET's decoder reads it: each invalid sequence becomes U+FFFD.
std::string DecodeUtf8Lossy(std::span<const std::uint8_t> bytes);
// [-]digits[.digits]: the invariant text System.Decimal is written as.
[[nodiscard]] bool IsDecimalText(std::string_view text);

// The shortest record for a run of n nulls in an array (nothing for none).
template <class Writer>
void WriteNullRun(Writer& w, std::size_t n) {
    if (n == 1) {
        w.Record(RecordType::ObjectNull);
    } else if (n > 1 && n < 256) {
        w.Record(RecordType::ObjectNullMultiple256);
        w.U8(static_cast<std::uint8_t>(n));
    } else if (n >= 256) {
        w.Record(RecordType::ObjectNullMultiple);
        w.I32(static_cast<std::int32_t>(n));
    }
}

// Little-endian byte sink.
class ByteWriter {
public:
    std::vector<std::uint8_t>& Bytes() { return out_; }
    void U8(std::uint8_t v) { out_.push_back(v); }
    void Record(RecordType rt) { U8(static_cast<std::uint8_t>(rt)); }
    template <class T>
    void Raw(T v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        out_.insert(out_.end(), p, p + sizeof(T));
    }
    void I32(std::int32_t v) { Raw(v); }
    void Lps(std::string_view s);  // 7-bit length, then the bytes
    void CharUtf8(char32_t code);

private:
    std::vector<std::uint8_t> out_;
};

}  // namespace eng::nrbf
