/*
 * Builds the gallery's ordered level list and moves it through an archive. CreateFrom numbers the
 * levels from their position in the ID span, while the Fields methods visit the same members by
 * name, and the list checks there run only when the archive is being read.
 */
#include "framework/gallery/gallery_configuration.h"

#include "platform/ui/sprite.h"

namespace HalyardNamespace {

GalleryConfiguration::LevelHolder::LevelHolder(std::string id, eng::ui::Sprite* icon, std::int32_t index)
    : ID(std::move(id)), Icon(icon), Index(index) {}

void GalleryConfiguration::LevelHolder::Fields(eng::Archive& ar) {
    eng::Field(ar, "ID", ID);
    eng::Field(ar, "Icon", Icon);
    eng::Field(ar, "Index", Index, 0, kMaxLevels - 1);
}

// The IDs decide how many levels there are: with three IDs and one icon, levels 1 and 2 get a null
// icon, and icons past the last ID are ignored.
std::unique_ptr<GalleryConfiguration> GalleryConfiguration::CreateFrom(std::span<const std::string> levelIDs,
                                                                       std::span<eng::ui::Sprite* const> levelIcons) {
    auto c = std::make_unique<GalleryConfiguration>();
    c->m_levels.reserve(levelIDs.size());
    for (std::size_t i = 0; i < levelIDs.size(); ++i)
        c->m_levels.emplace_back(levelIDs[i], i < levelIcons.size() ? levelIcons[i] : nullptr, static_cast<std::int32_t>(i));
    return c;
}

void GalleryConfiguration::Fields(eng::Archive& ar) {
    eng::Field(ar, "m_levels", m_levels);
    // Tested only on reading, so a configuration still empty in memory is not refused when
    // written.
    if (ar.Reading() && m_levels.empty()) ar.Refuse("m_levels", "a gallery needs at least one level");
    if (ar.Reading() && m_levels.size() > static_cast<std::size_t>(kMaxLevels))
        ar.Refuse("m_levels", std::to_string(m_levels.size()) + " levels, more than " + std::to_string(kMaxLevels));
    eng::Field(ar, "CheckpointsPerLevel", CheckpointsPerLevel, 0, kMaxLevels);
    eng::Field(ar, "HasBonusLevels", HasBonusLevels);
}

eng::ui::Sprite* LevelData::Icon() const { return m_Icon.Get(); }

void LevelData::Fields(eng::Archive& ar) {
    eng::Field(ar, "m_ID", m_ID);
    eng::Field(ar, "m_Icon", m_Icon);
}

}  // namespace HalyardNamespace
