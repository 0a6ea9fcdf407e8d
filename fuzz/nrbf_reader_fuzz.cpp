// libFuzzer target for the MS-NRBF reader and the two save records.
// Besides "never crash": whatever the reader accepts and the writer can write must come back
// from the reader unchanged (write -> read -> write is a fixed point), and a record that
// loads must save and load again as itself.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framework/gallery/gallery_save_data.h"
#include "framework/shop/shop_save_data.h"
#include "platform/serialization/nrbf.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

template <class Record>
void RecordRoundTrip(std::span<const std::uint8_t> bytes) {
    if (auto record = Record::FromNrbf(bytes)) Require(Record::FromNrbf(record->ToNrbf()) == record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    eng::nrbf::ReadLimits limits;
    limits.maxElements = 1u << 16;  // keeps a run inside the fuzzer's memory limit
    eng::nrbf::ReadResult read = eng::nrbf::Read(bytes, limits);
    Require(read.document.has_value() == read.error.empty());
    if (read.document) {
        if (auto written = eng::nrbf::Write(*read.document)) {
            eng::nrbf::ReadResult again = eng::nrbf::Read(*written);
            Require(again.document.has_value());
            auto rewritten = eng::nrbf::Write(*again.document);
            Require(rewritten && *rewritten == *written);
        }
    }
    RecordRoundTrip<HalyardNamespace::ShopSaveData>(bytes);
    RecordRoundTrip<HalyardNamespace::GallerySaveData>(bytes);
    return 0;
}
