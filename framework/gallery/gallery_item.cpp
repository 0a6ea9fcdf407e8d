/*
 * Turns a level, its best score and a played flag into the look of one card. GalleryModule
 * initializes a card when it builds the grid and again when a submitted score changes it, so both
 * the locked and unlocked branches set colour and text in full. Widgets that are not referenced
 * are skipped one by one.
 */
#include "framework/gallery/gallery_item.h"

#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/ui/integer_text.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace HalyardNamespace {

eng::ui::Image* GalleryItem::Background() const { return m_background.Get(); }

void GalleryItem::Fields(eng::Archive& ar) {
    eng::Field(ar, "m_background", m_background);
    eng::Field(ar, "icon", icon);
    eng::Field(ar, "highscoreText", highscoreText);
    eng::Field(ar, "lockIcon", lockIcon);
    eng::Field(ar, "levelNumberText", levelNumberText);
    eng::Field(ar, "bonusBadge", bonusBadge);
}

bool GalleryItem::IsBonusLevel(const GalleryConfiguration* c, const LevelHolder& level) {
    // The zero test also protects the remainder below from a division by zero.
    if (!c || !c->HasBonusLevels || c->CheckpointsPerLevel <= 0) return false;
    // With 5 levels per stage, indices 4, 9 and 14 are bonus levels; a shorter last stage has
    // none.
    return level.Index % c->CheckpointsPerLevel == c->CheckpointsPerLevel - 1;
}

void GalleryItem::Initialize(const LevelHolder& level, std::int32_t highscore, bool played) {
    level_ = level;
    // Zero counts as unlocked: it is the score given to a level that can be played but has no
    // result yet.
    isUnlocked_ = highscore >= 0;
    const GalleryModule* gallery = Halyard::Gallery();
    isBonus_ = IsBonusLevel(gallery ? gallery->Configuration() : nullptr, level);
    if (eng::SceneObject* badge = bonusBadge.Get()) badge->SetActive(isBonus_);
    eng::ui::Image* image = icon.Get();
    if (image) image->SetSprite(level.Icon.Get());
    eng::ui::TextLabel* text = highscoreText.Get();
    if (!isUnlocked_) {
        if (image) image->SetColor(gallery ? gallery->LockedItemColor() : GalleryModule::kDefaultLockedItemColor);
        if (text) text->SetText(kLockedText);
    } else {
        if (image) image->SetColor(eng::Color::White());
        // The played flag separates a recorded 0, shown as "Score: 0%", from the 0 of a level
        // never played.
        if (text && played) LBL_IntegerText::SetText(*text, highscore, "Score: ", "%");
        else if (text) text->SetText(kUnplayedText);
    }
    if (eng::SceneObject* lock = lockIcon.Get()) lock->SetActive(!isUnlocked_);
    if (eng::ui::TextLabel* number = levelNumberText.Get()) LBL_IntegerText::SetText(*number, level.Index + 1);
}

}  // namespace HalyardNamespace
