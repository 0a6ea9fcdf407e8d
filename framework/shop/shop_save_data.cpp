/*
 * Turns the shop record into an NRBF byte stream and back, and moves that stream to and from a
 * file. Save goes through ToNrbf and Load through FromNrbf; the two list the same five members
 * under the same names, so a change to one side needs the matching change on the other.
 */
#include "framework/shop/shop_save_data.h"

#include "platform/serialization/record.h"

namespace HalyardNamespace {

std::vector<std::uint8_t> ShopSaveData::ToNrbf() const {
    return eng::nrbf::RecordBuilder(std::string(kClassName), std::string(kLibrary))
        .Int64("coins", coins)
        .StringList("unlockedItems", unlockedItems)
        .StringList("equippedItems", equippedItems)
        .String("nextFreeUnlock", nextFreeUnlock)
        .Int32("nextFreeUnlockProgress", nextFreeUnlockProgress)
        .Bytes();
}

std::optional<ShopSaveData> ShopSaveData::FromNrbf(std::span<const std::uint8_t> bytes, std::string* error) {
    return eng::nrbf::DecodeRecord<ShopSaveData>(bytes, kClassName, error, [](eng::nrbf::RecordReader& r, ShopSaveData& d) {
        d.coins = r.Int64("coins");
        d.unlockedItems = r.StringList("unlockedItems");
        d.equippedItems = r.StringList("equippedItems");
        d.nextFreeUnlock = r.String("nextFreeUnlock");
        d.nextFreeUnlockProgress = r.Int32("nextFreeUnlockProgress");
    });
}

ShopSaveData ShopSaveData::Load(const eng::fs::Path& path) {
    // Whatever the cause of the failure, the result is the same record with zero coins and empty
    // lists.
    return eng::nrbf::LoadRecordFile<ShopSaveData>(path, &FromNrbf).value_or(ShopSaveData{});
}

bool ShopSaveData::Save(const eng::fs::Path& path) const { return eng::nrbf::SaveRecordFile(path, ToNrbf()); }

}  // namespace HalyardNamespace
