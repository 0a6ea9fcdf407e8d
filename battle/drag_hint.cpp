/*
 * Counts throws in the preferences up to 5 and sets the label only on activation, so the fifth
 * throw hides it from the next activation.
 */
#include "battle/drag_hint.h"

#include "platform/core/prefs.h"
#include "platform/ui/text.h"

void DragHint::CountThrow() {
    const int throws = eng::Prefs::GetInt(kThrowsKey, 0);
    if (throws < kThrowsToLearn) eng::Prefs::SetInt(kThrowsKey, throws + 1);  // no need to count on
}

bool DragHint::Wanted() { return eng::Prefs::GetInt(kThrowsKey, 0) < kThrowsToLearn; }

void DragHint::OnActivated() {
    if (auto* label = GetComponent<eng::ui::TextLabel>()) label->SetEnabled(Wanted());
}
