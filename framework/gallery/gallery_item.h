#pragma once
// One level card of the gallery grid: icon, best score and lock. Its scene object also
// carries the button that selects it.
#include <cstdint>

#include "framework/gallery/gallery_configuration.h"
#include "platform/core/engine.h"

namespace eng::ui {
class Image;
class TextLabel;
}  // namespace eng::ui

namespace HalyardNamespace {

class GalleryItem : public eng::Component {
public:
    using LevelHolder = GalleryConfiguration::LevelHolder;

    eng::ui::Image* Background() const;
    const LevelHolder& Level() const { return level_; }
    bool IsUnlocked() const { return isUnlocked_; }

    // Shows the level; a negative highscore locks it ("Score: -"), any other shows
    // "Score: n%", or a dash for a level not played yet (`played` false).
    void Initialize(const LevelHolder& level, std::int32_t highscore, bool played = true);

    static constexpr const char* kUnplayedText = "\u2014";
    static constexpr const char* kLockedText = "Score: -";
    // A bonus level: the last of its stage in a configuration with bonus levels.
    static bool IsBonusLevel(const GalleryConfiguration* configuration, const LevelHolder& level);
    [[nodiscard]] bool IsBonus() const { return isBonus_; }

    void Fields(eng::Archive& ar) override;

    // Scene data.
    eng::Ref<eng::ui::Image> m_background;
    eng::Ref<eng::ui::Image> icon;
    eng::Ref<eng::ui::TextLabel> highscoreText;
    eng::Ref<eng::SceneObject> lockIcon;
    eng::Ref<eng::ui::TextLabel> levelNumberText;  // optional: the level's number (index + 1)
    eng::Ref<eng::SceneObject> bonusBadge;         // optional: shown on bonus levels

private:
    LevelHolder level_;
    bool isUnlocked_ = false;
    bool isBonus_ = false;
};

}  // namespace HalyardNamespace
