/*
 * Holds the shared base of drawn UI elements, the canvases they live under, the screen scaling of
 * those canvases and the groups that fade or block whole subtrees. A graphic keeps its mesh and
 * rebuilds it only when Mesh() is called and finds it out of date. Canvases enter a shared list on
 * activation, from which ActiveRoots returns the usable root canvases in drawing order. Refresh
 * sizes a root canvas to the screen using the scale computed by its CanvasFit. Group settings are
 * not stored on the objects below; CanvasGroup::Of collects them by walking up the parents at each
 * call.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/enum_names.h"

SF_UI_ENUM_NAMES(eng::ui::CanvasFit::ScaleMode, "ConstantPixelSize", "ScaleWithScreenSize")

namespace eng::ui {

// ---- Graphic ----

void Graphic::SetColor(const Color& c) {
    if (c == color_) return;
    color_ = c;
    // OnBuildMesh writes the colour into the quad, so a new colour needs a new mesh.
    SetVerticesDirty();
}

void Graphic::SetHitTestable(bool on) {
    if (on == hitTestable_) return;
    hitTestable_ = on;
    BumpUiVersion();
}

void Graphic::OnActivated() {
    SetAllDirty();
    BumpUiVersion();
}

void Graphic::OnDeactivated() { BumpUiVersion(); }

void ClippableGraphic::SetMaskable(bool on) {
    if (on == maskable_) return;
    maskable_ = on;
    BumpUiVersion();
}

Canvas* Graphic::GetCanvas() const { return Owner().GetComponentInParent<Canvas>(); }

Rect Graphic::GetPixelAdjustedRect() const {
    // Without a UiRect the rect is empty, and the default mesh is a quad of no size.
    UiRect* rt = GetUiRect();
    return rt ? rt->GetRect() : Rect{};
}

void Graphic::OnBuildMesh(UiMeshBuilder& vh) {
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    vh.AddQuad({r.x, r.y}, {r.XMax(), r.YMax()}, color_, {0, 0}, {1, 1});
}

const UiMeshBuilder& Graphic::Mesh() {
    UiRect* rt = GetUiRect();
    Vector2 size = rt ? rt->Size() : Vector2(0);
    Vector2 pivot = rt ? rt->Pivot() : Vector2(0);
    // Size and pivot are compared at each call, so a layout change needs no notice to the graphic.
    // The pivot counts separately because it can shift the rect's corners while the size stays the
    // same. The returned reference is to the member mesh, which the next rebuild overwrites.
    if (dirty_ || size != meshSize_ || pivot != meshPivot_ || MeshStale()) {
        mesh_.Clear();
        OnBuildMesh(mesh_);
        meshSize_ = size;
        meshPivot_ = pivot;
        dirty_ = false;
    }
    return mesh_;
}

void Graphic::Fields(Archive& ar) {
    Field(ar, "m_Color", color_);
    Field(ar, "m_HitTestable", hitTestable_);
    // Reading writes the members directly and bypasses the setters, so their change marks have to
    // be made here.
    if (ar.Reading()) {
        dirty_ = true;
        BumpUiVersion();
    }
}

void ClippableGraphic::Fields(Archive& ar) {
    Graphic::Fields(ar);
    Field(ar, "m_Maskable", maskable_);
}

// ---- Canvas ----

namespace {
std::vector<Ref<Canvas>>& Canvases() {
    static std::vector<Ref<Canvas>> v;
    return v;
}
// Grows with each canvas activation and gives canvases of equal draw order a fixed sequence.
std::uint64_t g_activations = 0;
}  // namespace

bool Canvas::IsRootCanvas() const {
    Transform* p = GetTransform().Parent();
    return !p || !p->Owner().GetComponentInParent<Canvas>();
}

Canvas* Canvas::RootCanvas() {
    // The walk goes on to the top, so the outermost canvas wins, whether enabled or not. With none
    // above, the canvas is its own root.
    Canvas* root = this;
    for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
        if (Canvas* c = p->Owner().GetComponent<Canvas>()) root = c;
    return root;
}

float Canvas::ScaleFactor() const {
    Canvas* root = const_cast<Canvas*>(this)->RootCanvas();
    CanvasFit* s = root->GetComponent<CanvasFit>();
    // Only the CanvasFit on the root canvas counts; one on a nested canvas has no effect.
    if (!s || !s->Enabled()) return 1.0f;
    return s->ComputeScale(Vector2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())));
}

float Canvas::ReferencePixelsPerUnit() const {
    Canvas* root = const_cast<Canvas*>(this)->RootCanvas();
    CanvasFit* s = root->GetComponent<CanvasFit>();
    // Unlike in ScaleFactor, a disabled CanvasFit still supplies its value here.
    return s ? s->referencePixelsPerUnit : 100.0f;
}

void Canvas::Refresh() {
    if (!IsRootCanvas()) return;
    UiRect* rt = RectOf(Owner());
    if (!rt) rt = Owner().AddComponent<UiRect>();
    const float sw = static_cast<float>(Screen::Width()), sh = static_cast<float>(Screen::Height());
    // The lower bound keeps the divisions below finite when the scale is zero or negative.
    const float scale = std::max(ScaleFactor(), 1e-4f);
    Transform& t = GetTransform();
    if (t.LocalScale() != Vector3(scale, scale, 1)) t.SetLocalScale(Vector3(scale, scale, 1));
    if (t.LocalRotation() != math::Identity()) t.SetLocalRotation(math::Identity());
    // The position is in screen pixels but the size is divided by the scale, which the transform
    // multiplies back in. A 1920x1080 screen at scale 1.5 gives position (960, 540) and size
    // (1280, 720), which again covers 1920x1080.
    rt->Set(Vector2(0), Vector2(0), Vector2(0.5f), Vector2(sw * 0.5f, sh * 0.5f), Vector2(sw / scale, sh / scale));
}

void Canvas::ActiveRoots(std::vector<Canvas*>& out) {
    out.clear();
    auto& v = Canvases();
    // Destroyed canvases must go first, because the loop below uses each entry without a null
    // check.
    std::erase_if(v, [](const Ref<Canvas>& c) { return c == nullptr; });
    for (auto& c : v)
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) out.push_back(c.Get());
    // Insertion sort: few canvases, stable, and no temporary buffer (this runs every frame).
    auto before = [](const Canvas* a, const Canvas* b) {
        // Lower draw order comes first, and ties go to the earlier activation. Draw orders 0, 5, 0
        // with activations 1, 2, 3 come out as the first, third and second canvas.
        return a->drawOrder_ != b->drawOrder_ ? a->drawOrder_ < b->drawOrder_ : a->activation_ < b->activation_;
    };
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && before(out[j], out[j - 1]); --j) std::swap(out[j], out[j - 1]);
}

void Canvas::SetDrawOrder(int o) {
    if (o == drawOrder_) return;
    drawOrder_ = o;
    BumpUiVersion();
}

void Canvas::OnActivated() {
    BumpUiVersion();
    // A new number each time, so a canvas that is switched off and on moves behind its equals in
    // the list.
    activation_ = ++g_activations;
    auto& v = Canvases();
    // A canvas listed twice would be returned twice by ActiveRoots.
    if (std::find(v.begin(), v.end(), Ref<Canvas>(this)) == v.end()) v.push_back(Ref<Canvas>(this));
    Refresh();
}

void Canvas::OnDeactivated() {
    BumpUiVersion();
    auto& v = Canvases();
    std::erase_if(v, [this](const Ref<Canvas>& c) { return c == nullptr || c.Raw() == this; });
}

void Canvas::Fields(Archive& ar) { Field(ar, "m_DrawOrder", drawOrder_); }

// ---- CanvasFit ----

float CanvasFit::ComputeScale(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    // A reference side of zero or less has no usable ratio or logarithm.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    const Scaled in{uiScaleMode, scaleFactor, matchWidthOrHeight, referenceResolution, screen};
    // The last result is reused while the inputs are the same, which saves the logarithms and the
    // power. The comparison is by bytes, so each value the formula reads must be in Scaled, and
    // padding in that struct could cause false mismatches.
    if (hasLast_ && std::memcmp(&in, &lastIn_, sizeof in) == 0) return lastScale_;
    // Blend the width and height ratios in log space so 0.5 is fair to both.
    float lw = std::log2(screen.x / referenceResolution.x);
    float lh = std::log2(screen.y / referenceResolution.y);
    float m = math::Clamp01(matchWidthOrHeight);
    // A match of 0 follows the width alone and 1 the height alone. With a 1920x1080 reference and
    // a 960x2160 screen, the logs are -1 and 1, so 0.5 gives 2^0 = 1, where a plain average of 0.5
    // and 2 would give 1.25.
    lastScale_ = std::pow(2.0f, lw + (lh - lw) * m);
    lastIn_ = in;
    hasLast_ = true;
    return lastScale_;
}

void CanvasFit::Fields(Archive& ar) {
    Field(ar, "m_UiScaleMode", uiScaleMode);
    Field(ar, "m_ScaleFactor", scaleFactor);
    Field(ar, "m_ReferenceResolution", referenceResolution);
    Field(ar, "m_MatchWidthOrHeight", matchWidthOrHeight);
    Field(ar, "m_ReferencePixelsPerUnit", referencePixelsPerUnit);
}

// ---- CanvasGroup ----

void CanvasGroup::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    // Buttons below show their disabled colour at once.
    Button::RefreshTree(Owner());
}

void CanvasGroup::SetIgnoreParentGroups(bool on) {
    if (ignoreParentGroups_ == on) return;
    ignoreParentGroups_ = on;
    BumpUiVersion();
}

void CanvasGroup::SetBlocksRaycasts(bool on) {
    if (blocksRaycasts_ == on) return;
    blocksRaycasts_ = on;
    BumpUiVersion();
    // A button takes clicks only where its groups block rays: its colour says so at once.
    Button::RefreshTree(Owner());
}

CanvasGroup::Effective CanvasGroup::Of(const SceneObject& o) {
    Effective e;
    for (const SceneObject* p = &o; p; p = p->Parent()) {
        const CanvasGroup* g = p->GetComponent<CanvasGroup>();
        // A disabled group is passed over entirely: it neither contributes nor ends the walk, even
        // if it is set to ignore its parents.
        if (!g || !g->Enabled()) continue;
        e.alpha *= g->alpha_;
        e.interactable = e.interactable && g->interactable_;
        e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts_;
        // This comes after the group's own values are applied, so only the groups above are
        // ignored. Alpha 0.5 under a parent of 0.8 gives 0.4, or 0.5 when the inner group ignores
        // its parents.
        if (g->ignoreParentGroups_) break;
    }
    return e;
}

void CanvasGroup::Fields(Archive& ar) {
    Field(ar, "m_Alpha", alpha_);
    Field(ar, "m_Interactable", interactable_);
    Field(ar, "m_BlocksRaycasts", blocksRaycasts_);
    Field(ar, "m_IgnoreParentGroups", ignoreParentGroups_);
    if (ar.Reading()) {
        // Scene data may hold an alpha outside 0 to 1, which Of would multiply into everything
        // below the group.
        alpha_ = math::Clamp01(alpha_);
        BumpUiVersion();
    }
}

void Mask::Fields(Archive& ar) { Field(ar, "m_ShowMaskGraphic", showMaskGraphic); }

}  // namespace eng::ui
