/*
 * Converts the progress record to and from its stored bytes, with defaults standing in for a
 * record that can't be read. Save writes what ToNrbf produces, and Load runs FromNrbf over the
 * file's content. A member has to carry the same name in both conversions, or its saved value
 * isn't found again on load.
 */
#include "framework/gallery/gallery_save_data.h"

#include "platform/serialization/record.h"

namespace HalyardNamespace {

std::vector<std::uint8_t> GallerySaveData::ToNrbf() const {
    return eng::nrbf::RecordBuilder(std::string(kClassName), std::string(kLibrary))
        .StringList("passedLevels", passedLevels)
        .Int32List("highscores", highscores)
        .Int32("activeLevelIndex", activeLevelIndex)
        .String("activeLevelID", activeLevelID)
        .Int32("stage", stage)
        .Int32("checkpoint", checkpoint)
        .Int32("totalPlayedLevelCount", totalPlayedLevelCount)
        .Bytes();
}

// LoadSettings walks highscores and reads passedLevels at the same position, so lists of different
// lengths must not get through: two levels with three scores would make it read past the end.
std::optional<GallerySaveData> GallerySaveData::FromNrbf(std::span<const std::uint8_t> bytes, std::string* error) {
    return eng::nrbf::DecodeRecord<GallerySaveData>(bytes, kClassName, error, [](eng::nrbf::RecordReader& r, GallerySaveData& d) {
        d.passedLevels = r.StringList("passedLevels");
        d.highscores = r.Int32List("highscores");
        d.activeLevelIndex = r.Int32("activeLevelIndex");
        d.activeLevelID = r.String("activeLevelID");
        d.stage = r.Int32("stage");
        d.checkpoint = r.Int32("checkpoint");
        d.totalPlayedLevelCount = r.Int32("totalPlayedLevelCount");
        // Scores pair with levels by position: lists of two lengths are no record of ours.
        if (d.passedLevels.size() != d.highscores.size())
            r.Reject("passedLevels holds " + std::to_string(d.passedLevels.size()) + " levels but highscores " +
                     std::to_string(d.highscores.size()) + " scores");
    });
}

// Callers can't tell a failed load from new progress, as both give the default record.
GallerySaveData GallerySaveData::Load(const eng::fs::Path& path) {
    return eng::nrbf::LoadRecordFile<GallerySaveData>(path, &FromNrbf).value_or(GallerySaveData{});
}

bool GallerySaveData::Save(const eng::fs::Path& path) const { return eng::nrbf::SaveRecordFile(path, ToNrbf()); }

}  // namespace HalyardNamespace
