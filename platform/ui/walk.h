#pragma once
// Internal: the depth-first walk of a canvas in draw order, carrying canvas-group and
// mask state down the tree. Raycasts, drawing and layout share it.
#include "platform/ui/graphic.h"

namespace eng::ui::detail {

struct WalkState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool clipped = false;
    Rect clip{};
};

inline Graphic* FirstGraphic(const SceneObject& o) {
    for (std::size_t i = 0; i < o.ComponentCount(); ++i)
        if (auto* g = dynamic_cast<Graphic*>(o.ComponentAt(i)); g && !g->IsDestroying()) return g;
    return nullptr;
}

// visit(Graphic&, const WalkState&, bool drawn): `drawn` is false for a mask's hidden graphic.
template <class F>
void Walk(SceneObject& o, WalkState st, F& visit) {
    if (!o.ActiveInTree() || o.IsDestroying()) return;
    if (const CanvasGroup* g = o.GetComponent<CanvasGroup>(); g && g->Enabled()) {
        if (g->IgnoreParentGroups()) {
            st.alpha = g->Alpha();
            st.interactable = g->Interactable();
            st.blocksRaycasts = g->BlocksRaycasts();
        } else {
            st.alpha *= g->Alpha();
            st.interactable = st.interactable && g->Interactable();
            st.blocksRaycasts = st.blocksRaycasts && g->BlocksRaycasts();
        }
    }
    Graphic* gr = FirstGraphic(o);
    const Mask* mask = o.GetComponent<Mask>();
    const bool masking = mask && mask->Enabled() && gr && gr->Enabled();
    if (gr && gr->Enabled()) visit(*gr, st, !(masking && !mask->showMaskGraphic));
    const RectClip* rm = o.GetComponent<RectClip>();
    if (masking || (rm && rm->Enabled())) {
        if (UiRect* rt = RectOf(o)) {
            Rect r = rt->ScreenRect();
            st.clip = st.clipped ? layout::Intersect(st.clip, r) : r;
            st.clipped = true;
        }
    }
    const Transform& t = o.GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i) Walk(t.GetChild(i)->Owner(), st, visit);
}

}  // namespace eng::ui::detail
