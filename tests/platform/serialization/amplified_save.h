#pragma once
// A shop save whose unlocked items are `count` references to one string of `length` bytes:
// a few megabytes on disk that would decode to count x length bytes. Header-only: the
// save tests and the serialization benchmark share it.
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "framework/shop/shop_save_data.h"
#include "platform/serialization/nrbf.h"

namespace savetest {

inline std::vector<std::uint8_t> AmplifiedShopSave(std::size_t count, std::size_t length) {
    HalyardNamespace::ShopSaveData d;
    d.unlockedItems.assign(count, "x");
    eng::nrbf::ReadLimits unbounded;
    unbounded.maxDecodedBytes = std::numeric_limits<std::size_t>::max();
    auto read = eng::nrbf::Read(d.ToNrbf(), unbounded);
    if (!read.document) return {};
    for (auto& [id, object] : read.document->objects)
        if (auto* s = std::get_if<eng::nrbf::StringObject>(&object); s && s->value == "x") s->value.assign(length, 'x');
    auto bytes = eng::nrbf::Write(*read.document);
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

}  // namespace savetest
