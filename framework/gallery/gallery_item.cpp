/*
 * Fills one level card from a level and its score, where the sign of the score alone decides
 * between the locked and the playable look.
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
}

void GalleryItem::Initialize(const LevelHolder& level, std::int32_t highscore) {
    // SubmitScore can pass this card's own Level() back in, so level may refer to level_ itself.
    level_ = level;
    // Zero counts as unlocked: a playable level without a score yet shows "Score: 0%", while -1
    // shows "Score: -".
    isUnlocked_ = highscore >= 0;
    eng::ui::Image* image = icon.Get();
    if (image) image->SetSprite(level.Icon.Get());
    eng::ui::TextLabel* text = highscoreText.Get();
    // Both branches set colour and text, because a card built as locked is initialized again when
    // it unlocks.
    if (!isUnlocked_) {
        if (image) {
            const GalleryModule* gallery = Halyard::Gallery();
            image->SetColor(gallery ? gallery->LockedItemColor() : GalleryModule::kDefaultLockedItemColor);
        }
        if (text) text->SetText("Score: -");
    } else {
        if (image) image->SetColor(eng::Color::White());
        if (text) LBL_IntegerText::SetText(*text, highscore, "Score: ", "%");
    }
    if (eng::SceneObject* lock = lockIcon.Get()) lock->SetActive(!isUnlocked_);
    if (eng::ui::TextLabel* number = levelNumberText.Get()) LBL_IntegerText::SetText(*number, level.Index + 1);
}

}  // namespace HalyardNamespace
