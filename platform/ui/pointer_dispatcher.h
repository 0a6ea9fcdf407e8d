#pragma once
// Pointer events of the UI, and the UI's place in the frame.
//
// The UI subsystem handles pointers in the frame's input step, right after the input
// snapshot, so every-frame hooks already see this frame's presses and clicks. The
// `PointerDispatcher` component names the current event system and its settings; without one,
// no pointer events are sent (raycasts and the pointer-over-UI test still work).
//
// Per pointer (touch = finger id, mouse left button = -1):
//   down   the topmost raycast hit; the down handler (else the click handler) found
//          walking up from the hit object is pressed and gets OnPointerDown;
//   drag   once the pointer moved more than the drag threshold from where it went down,
//          the drag handler found walking up from the pressed hit gets OnDrag on every
//          frame it moves. A drag handler other than the pressed object takes the
//          pointer: the pressed object gets its pointer-up and no click follows;
//   up     the pressed object gets OnPointerUp wherever the pointer was released;
//   click  when the click handler under the release point is the pressed object.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/overlay.h"
#include "platform/ui/graphic.h"

namespace eng::ui {

class PointerDispatcher;

struct RaycastResult {
    Ref<Graphic> graphic;
    Ref<SceneObject> object;   // the graphic's object
    Vector2 screenPosition{0};
    int depth = -1;            // draw index; higher is on top
    [[nodiscard]] bool Valid() const { return graphic != nullptr; }
};

class PointerEventData {
public:
    PointerEventData() = default;
    explicit PointerEventData(PointerDispatcher* /*system*/) {}
    int pointerId = 0;
    Vector2 position{0};
    Vector2 delta{0};
    Vector2 pressPosition{0};
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<SceneObject> pointerPress;     // the object that received the pointer-down
    Ref<SceneObject> rawPointerPress;  // the object hit at the down
    Ref<SceneObject> pointerDrag;      // the object receiving drags
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};

// The first object, from `o` up, with an active and enabled component implementing H.
template <class H>
SceneObject* GetEventHandler(SceneObject* o) {
    for (; o; o = o->Parent())
        for (std::size_t i = 0; i < o->ComponentCount(); ++i) {
            Component* c = o->ComponentAt(i);
            if (!c->IsDestroying() && c->IsActiveAndEnabled() && dynamic_cast<H*>(c)) return o;
        }
    return nullptr;
}

// Raycasts against the graphics of every active root canvas.
class UiRaycaster {
public:
    // The topmost raycast-target graphic under the point, honouring canvas groups
    // (blocksRaycasts), masks and raycast filters. Invalid when nothing is hit.
    static RaycastResult Raycast(Vector2 screenPoint);
    // The same answer found by walking every canvas now, without the kept hit list.
    static RaycastResult RaycastByWalk(Vector2 screenPoint);
    // Every hit, topmost first.
    static void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out);
};

class PointerDispatcher final : public Component {
public:
    // The most recently activated event system that is still active (null when none).
    static PointerDispatcher* Current();
    static constexpr int kNullPointerId = -98754;

    int pixelDragThreshold = 10;

    // The pointer is over a raycast-target UI graphic: the mouse (-1), or a finger id.
    [[nodiscard]] bool IsPointerOverUi() const { return IsPointerOverUi(kMouseLeftPointerId); }
    [[nodiscard]] bool IsPointerOverUi(int pointerId) const;
    // Sends this frame's pointer events (the UI subsystem calls it in the input step).
    void Process();
    // Forgets pressed objects and drags (scene changes).
    void ResetPointers();

    void Fields(Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    struct Pointer {
        bool used = false;
        bool down = false;
        PointerEventData data;
    };
    Pointer* Slot(int pointerId, bool create);
    void Press(Pointer& p, Vector2 pos);
    void Move(Pointer& p, Vector2 pos);
    void Release(Pointer& p, Vector2 pos);
    std::array<Pointer, Input::kMaxTouches + 1> pointers_{};
};

// The pointer-over-UI test for any pointer, without an event system.
[[nodiscard]] bool IsPointerOverUi(int pointerId);

// The UI in the frame: pointer events in the input step; in the render step (before the
// renderer's own) the draw list goes to the renderer's overlay.
class UiSystem final : public Subsystem {
public:
    UiSystem();
    ~UiSystem() override;
    FrameOrder Order() const override { return FrameOrder::UiEvents; }
    void OnInputPoll() override;
    void OnRender() override;
    void OnSceneUnloading(Scene& scene) override;

    // Lays out every active canvas (screen size, layout groups, rect transforms).
    static void RefreshLayout();
    // The overlay quads of every active canvas in draw order, in screen pixels.
    static void BuildDrawList(std::vector<UiQuad>& out);
    const std::vector<UiQuad>& LastDrawList() const { return quads_; }
    // The draw list as the renderer's overlay quads.
    static void ToOverlay(const std::vector<UiQuad>& quads, std::vector<OverlayQuad>& out);

private:
    std::vector<UiQuad> quads_;
    std::vector<OverlayQuad> overlay_;
};

}  // namespace eng::ui
