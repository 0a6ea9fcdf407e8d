/*
 * Classifies and names record tags, decodes and checks text, and appends the variable-length
 * pieces of the format to a byte vector. The free functions hold no state and take their input as
 * it comes, so damaged text or an unknown tag still yields an answer instead of an error.
 * ByteWriter's only state is the vector it grows, so the order of calls is the order of the bytes.
 * Rejecting a bad value is left to the code that calls these helpers.
 */
#include "platform/serialization/nrbf_wire.h"

namespace eng::nrbf {

// Null records, MemberReference and MemberPrimitiveTyped fall to the default, and so does a raw
// byte cast to RecordType that matches no enumerator.
bool IsObjectRecord(RecordType rt) {
    switch (rt) {
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::BinaryObjectString:
        case RecordType::BinaryArray:
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString: return true;
        default: return false;
    }
}

std::string RecordName(RecordType rt) {
    switch (rt) {
        case RecordType::SerializedStreamHeader: return "SerializedStreamHeader";
        case RecordType::ClassWithId: return "ClassWithId";
        case RecordType::SystemClassWithMembers: return "SystemClassWithMembers";
        case RecordType::ClassWithMembers: return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString: return "BinaryObjectString";
        case RecordType::BinaryArray: return "BinaryArray";
        case RecordType::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
        case RecordType::MemberReference: return "MemberReference";
        case RecordType::ObjectNull: return "ObjectNull";
        case RecordType::MessageEnd: return "MessageEnd";
        case RecordType::BinaryLibrary: return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256: return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple: return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive: return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject: return "ArraySingleObject";
        case RecordType::ArraySingleString: return "ArraySingleString";
        case RecordType::MethodCall: return "MethodCall";
        case RecordType::MethodReturn: return "MethodReturn";
    }
    // Reached only by a value that matches no case, so a stray byte 99 is reported as "record type
    // 99".
    return "record type " + std::to_string(static_cast<int>(rt));
}

std::string DecodeUtf8Lossy(std::span<const std::uint8_t> b) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::size_t ascii = 0;  // most IDs are plain ASCII: copy those in one go
    while (ascii < b.size() && b[ascii] < 0x80) ++ascii;
    if (ascii == b.size()) return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    std::string out;
    out.reserve(b.size());
    std::size_t i = 0;
    const std::size_t n = b.size();
    while (i < n) {
        const std::uint8_t c = b[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        int need = 0;
        std::uint8_t lower = 0x80, upper = 0xBF;
        // C0 and C1 could only start overlong forms, so they go to the last branch together with
        // stray continuation bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            // After E0, a second byte below A0 would encode a code under 0x800 in three bytes, an
            // overlong form.
            if (c == 0xE0) lower = 0xA0;
            if (c == 0xED) upper = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            // The same rule for four bytes: below 90 the code would fit in three.
            if (c == 0xF0) lower = 0x90;
            // F4 90 would already be past U+10FFFF.
            if (c == 0xF4) upper = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            // Only the first continuation byte has the narrowed range; later ones take the full 80
            // to BF.
            const std::uint8_t lo = k == 0 ? lower : 0x80;
            const std::uint8_t hi = k == 0 ? upper : 0xBF;
            if (j >= n || b[j] < lo || b[j] > hi) {
                ok = false;
                break;
            }
        }
        if (ok) out.append(reinterpret_cast<const char*>(b.data() + i), j - i);
        else out += kReplacement;
        // E2 82 41 shows the effect: 82 passes, 41 fails with j at i + 2, one replacement is
        // written, and the next round reads 41 as "A".
        i = j;  // an invalid sequence gives up at the offending byte (maximal subpart)
    }
    return out;
}

bool IsDecimalText(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    // Digits are required on both sides of a point, so "-", ".5" and "5." all fail.
    if (digits == 0) return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        std::size_t frac = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++frac;
        if (frac == 0) return false;
    }
    // Anything left over, such as an exponent or a space, fails; the cap of 64 counts the sign and
    // the point too.
    return i == t.size() && t.size() <= 64;
}

void ByteWriter::Lps(std::string_view s) {
    auto len = static_cast<std::uint32_t>(s.size());
    // Low seven bits go first, with the top bit set while more follow: 300 gives AC, then 02.
    while (len >= 0x80) {
        U8(static_cast<std::uint8_t>(len | 0x80));
        len >>= 7;
    }
    U8(static_cast<std::uint8_t>(len));
    out_.insert(out_.end(), s.begin(), s.end());
}

// Three bytes are the longest form here, so the code must be at most 0xFFFF; PrimitiveWriter
// checks that before it calls. For example, 0x20AC becomes E2 82 AC.
void ByteWriter::CharUtf8(char32_t code) {
    if (code < 0x80) {
        U8(static_cast<std::uint8_t>(code));
    } else if (code < 0x800) {
        U8(static_cast<std::uint8_t>(0xC0 | (code >> 6)));
        U8(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    } else {
        U8(static_cast<std::uint8_t>(0xE0 | (code >> 12)));
        U8(static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F)));
        U8(static_cast<std::uint8_t>(0x80 | (code & 0x3F)));
    }
}

}  // namespace eng::nrbf
