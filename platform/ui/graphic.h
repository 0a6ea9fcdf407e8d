#pragma once
// Things the UI draws: the graphic base, canvases, canvas groups and masks.
//
// A screen-space overlay canvas sizes its rect transform to the screen (divided by its
// scale factor) and puts its pivot at the screen centre with that scale, so every UI
// element's world position is its screen pixel position and "world to screen" without a
// camera is the identity.
//
// Draw order: root canvases by sorting order (then activation order); inside a canvas,
// the hierarchy depth first, a parent before its children, children in sibling order.
// Raycasts take the topmost hit in that order. Nested canvases draw in hierarchy order.
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/mesh.h"
#include "platform/ui/ui_rect.h"

namespace eng::ui {

class Canvas;

// Base of everything the UI draws.
class Graphic : public Component {
public:
    Color GetColor() const { return color_; }
    void SetColor(const Color& c);
    void SetAlpha(float a) { Color c = color_; c.a = a; SetColor(c); }
    [[nodiscard]] bool HitTestable() const { return hitTestable_; }
    void SetHitTestable(bool on);
    // Multiplies the colour at draw time (button colour transitions).
    Color Tint() const { return tint_; }
    void SetTint(const Color& c) { tint_ = c; }

    // Dirtying: the mesh is rebuilt before it is next read.
    virtual void SetVerticesDirty() { dirty_ = true; }
    virtual void SetMaterialDirty() {}
    virtual void SetLayoutDirty() {}
    void SetAllDirty() { SetVerticesDirty(); SetMaterialDirty(); SetLayoutDirty(); }

    UiRect* GetUiRect() const { return RectOf(Owner()); }
    Canvas* GetCanvas() const;
    // The drawing rectangle, local to the rect transform (pixel-snapped under a canvas of scale 1).
    Rect GetPixelAdjustedRect() const;

    // The mesh step: fills `vh` in the rect transform's local space. The default is one
    // quad of the rectangle in the graphic's colour.
    virtual void OnBuildMesh(UiMeshBuilder& vh);
    // The texture the mesh samples: none for plain colour.
    virtual ObjectId MainTexture() const { return {}; }
    virtual UiTextureKind TextureKind() const { return UiTextureKind::White; }
    // Raycast filter: is this screen point a valid hit (after the rectangle test)?
    [[nodiscard]] virtual bool IsRaycastLocationValid(Vector2 /*screenPoint*/) const { return true; }

    // The current mesh, rebuilt when dirty or when the rectangle changed.
    const UiMeshBuilder& Mesh();

    void Fields(Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;

protected:
    // True when the mesh must be rebuilt for a reason the base cannot see (text: the canvas scale).
    [[nodiscard]] virtual bool MeshStale() const { return false; }
    Color color_ = Color::White();
    Color tint_ = Color::White();
    bool hitTestable_ = true;

private:
    UiMeshBuilder mesh_;
    bool dirty_ = true;
    Vector2 meshSize_{-1}, meshPivot_{-1};
};

// A graphic that masks honour (clipped by Mask and RectClip parents).
class ClippableGraphic : public Graphic {
public:
    [[nodiscard]] bool Maskable() const { return maskable_; }
    void SetMaskable(bool on);
    void Fields(Archive& ar) override;

protected:
    bool maskable_ = true;
};

// A graphic without geometry: an invisible rectangle that still receives pointer rays
// (a hit area over an otherwise empty region).
class NonDrawingGraphic final : public ClippableGraphic {
public:
    void SetVerticesDirty() override {}
    void SetMaterialDirty() override {}
    void OnBuildMesh(UiMeshBuilder& vh) override { vh.Clear(); }
};

enum class RenderMode { ScreenSpaceOverlay = 0 };

class Canvas final : public Component {
public:
    RenderMode GetRenderMode() const { return RenderMode::ScreenSpaceOverlay; }
    int DrawOrder() const { return drawOrder_; }
    void SetDrawOrder(int o);
    [[nodiscard]] bool IsRootCanvas() const;
    Canvas* RootCanvas();
    float ScaleFactor() const;             // from the canvas scaler of the root (1 without one)
    float ReferencePixelsPerUnit() const;  // from the canvas scaler of the root (100 without one)
    // Sizes and places the root rect transform to the screen, then lays out the tree.
    void Refresh();

    // Active root canvases in draw order.
    static void ActiveRoots(std::vector<Canvas*>& out);

    void Fields(Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    int drawOrder_ = 0;
    std::uint64_t activation_ = 0;
};

// How a root canvas scales with the screen.
class CanvasFit final : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;     // 0 = width, 1 = height, blended in log space
    float referencePixelsPerUnit = 100;
    float ComputeScale(Vector2 screen) const;
    void Fields(Archive& ar) override;

private:
    // The last answer and what it was worked out from: canvases ask every pass.
    struct Scaled {
        ScaleMode mode;
        float scaleFactor, match;
        Vector2 reference, screen;
    };
    mutable Scaled lastIn_{};
    mutable float lastScale_ = 0;
    mutable bool hasLast_ = false;
};

// Alpha and interaction switches for a subtree. Nested groups multiply alpha and AND
// their flags, up to a group that ignores its parents.
class CanvasGroup final : public Component {
public:
    float Alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = math::Clamp01(a); }
    [[nodiscard]] bool Interactable() const { return interactable_; }
    void SetInteractable(bool on);
    [[nodiscard]] bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool on);
    [[nodiscard]] bool IgnoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool on);
    void Fields(Archive& ar) override;
    void OnActivated() override { BumpUiVersion(); }
    void OnDeactivated() override { BumpUiVersion(); }

    struct Effective {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    // The combined state of every enabled group on `o` and above it.
    static Effective Of(const SceneObject& o);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

// Marks a canvas as raycast. Canvases without one are raycast too; a disabled one turns
// raycasts off for its canvas (scene data from other tools carries it).
class UiHitTest final : public Component {
public:
    void OnActivated() override { BumpUiVersion(); }
    void OnDeactivated() override { BumpUiVersion(); }
};

// Clips its children to the rectangle of the graphic on the same object.
class Mask final : public Component {
public:
    bool showMaskGraphic = true;
    void Fields(Archive& ar) override;
    void OnActivated() override { BumpUiVersion(); }
    void OnDeactivated() override { BumpUiVersion(); }
};

// Clips its children to its rectangle (no graphic needed).
class RectClip final : public Component {
public:
    void OnActivated() override { BumpUiVersion(); }
    void OnDeactivated() override { BumpUiVersion(); }
};

}  // namespace eng::ui
