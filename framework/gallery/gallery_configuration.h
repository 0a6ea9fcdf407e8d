#pragma once
// The gallery's designer data: the levels in play order, grouped into stages of
// CheckpointsPerLevel levels, the last of each stage a bonus level when HasBonusLevels is
// set. Loaded from the built-in data asset "GalleryConfiguration".
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/resources.h"

namespace eng::ui {
class Sprite;
}

namespace HalyardNamespace {

class GalleryConfiguration : public eng::Asset {
public:
    // Levels a file may list: far past any game's, and every index fits a label.
    static constexpr std::int32_t kMaxLevels = 10000;

    class LevelHolder {
    public:
        std::string ID;                 // the level's key in the saved data
        eng::Ref<eng::ui::Sprite> Icon;
        std::int32_t Index = 0;         // position in Levels; SetConfiguration rewrites it

        LevelHolder() = default;
        LevelHolder(std::string id, eng::ui::Sprite* icon, std::int32_t index);
        void Fields(eng::Archive& ar);
    };

    std::int32_t CheckpointsPerLevel = 0;  // levels per stage
    bool HasBonusLevels = false;           // the last level of each stage is a bonus level

    const std::vector<LevelHolder>& Levels() const { return m_levels; }
    std::vector<LevelHolder>& MutableLevels() { return m_levels; }

    // A configuration made in memory, one level per ID with the icon of the same position
    // (none past the end of levelIcons). The caller owns it and keeps it alive while a
    // module uses it.
    static std::unique_ptr<GalleryConfiguration> CreateFrom(std::span<const std::string> levelIDs,
                                                            std::span<eng::ui::Sprite* const> levelIcons);

    void Fields(eng::Archive& ar) override;

private:
    std::vector<LevelHolder> m_levels;
};

// A level as a data asset of its own (designer bookkeeping; the module does not read it).
class LevelData : public eng::Asset {
public:
    const std::string& ID() const { return m_ID; }
    eng::ui::Sprite* Icon() const;
    void Fields(eng::Archive& ar) override;

private:
    std::string m_ID;
    eng::Ref<eng::ui::Sprite> m_Icon;
};

}  // namespace HalyardNamespace
