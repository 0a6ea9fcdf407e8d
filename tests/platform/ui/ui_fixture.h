#pragma once
// A headless engine with input and the UI toolkit, a 1080 x 2400 screen, and helpers
// that build canvases and rectangles in screen pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

namespace uitest {

using namespace eng;
using namespace eng::ui;

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        Input::Reset();
        e->AddSubsystem(std::make_unique<InputSystem>());
        RegisterUiTypes();
        Install(*e);
        Screen::Set(1080, 2400, 420, Rect{0, 0, 1080, 2400});
    }
    ~UiTest() override { Input::Reset(); }

    // A root overlay canvas at scale 1 (or with a scaler when asked).
    SceneObject* MakeCanvas(const std::string& name = "Canvas", int drawOrder = 0) {
        SceneObject* o = e->CreateObject(name);
        o->AddComponent<UiRect>();
        Canvas* c = o->AddComponent<Canvas>();
        c->SetDrawOrder(drawOrder);
        c->Refresh();
        return o;
    }
    // A child whose rectangle is `screen` (in pixels) under a scale-1 canvas.
    SceneObject* MakeRect(SceneObject* parent, const std::string& name, Rect screen) {
        SceneObject* o = e->CreateObject(name);
        UiRect* rt = o->AddComponent<UiRect>();
        o->GetTransform().SetParent(&parent->GetTransform(), false);
        Rect pr = RectOf(*parent)->ScreenRect();
        rt->Set(Vector2(0), Vector2(0), Vector2(0), Vector2(screen.x - pr.x, screen.y - pr.y), Vector2(screen.width, screen.height));
        return o;
    }
    template <class G = Image>
    G* MakeGraphic(SceneObject* parent, const std::string& name, Rect screen) {
        return MakeRect(parent, name, screen)->template AddComponent<G>();
    }
    std::vector<UiQuad> Quads() {
        std::vector<UiQuad> q;
        UiSystem::RefreshLayout();
        UiSystem::BuildDrawList(q);
        return q;
    }
    // A touch (finger id) down at a point, then up at another, one frame each.
    void Tap(Vector2 down, Vector2 up, int finger = 0) {
        Input::Script().TouchDown(finger, down);
        e.Frames(1);
        Input::Script().TouchUp(finger, up);
        e.Frames(1);
    }

    sftest::TestEngine e;
};

// Area of a quad (triangles as quads with a repeated corner), by the shoelace formula.
inline float Area(const UiQuad& q) {
    float a = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector2& p = q.pos[i];
        const Vector2& n = q.pos[(i + 1) % 4];
        a += p.x * n.y - n.x * p.y;
    }
    return std::fabs(a) * 0.5f;
}

inline bool Inside(const Rect& inner, const Rect& outer, float eps = 1e-3f) {
    return inner.x >= outer.x - eps && inner.y >= outer.y - eps && inner.XMax() <= outer.XMax() + eps && inner.YMax() <= outer.YMax() + eps;
}

}  // namespace uitest
