// Window mode through SDL's offscreen video driver: the same drawing, letterboxed into the
// window, and window events mapped to screen pixels with the origin at the bottom-left.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/input/input.h"
#include "tests/support/render_fixture.h"

using namespace eng;

namespace {

class RenderWindow : public sftest::RenderData {
protected:
    void SetUp() override {
        RenderData::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);  // never a real window in tests
        RenderConfig cfg;
        cfg.mode = RenderConfig::Mode::Window;
        cfg.width = 108;
        cfg.height = 240;
        cfg.windowWidth = 300;  // wider than the screen's shape: bars left and right
        cfg.windowHeight = 300;
        cfg.samples = 1;
        cfg.vsync = false;
        auto r = Renderer::Create(cfg);
        if (!r) GTEST_SKIP() << "no SDL window with GL here";
        renderer = r.get();
        e->AddSubsystem(std::move(r));
        Input::Reset();
    }
    void TearDown() override {
        Input::Reset();
        RenderData::TearDown();
    }
    static void Push(SDL_Event ev) { SDL_PushEvent(&ev); }
    static SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event ev{};
        ev.type = type;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = x;
        ev.button.y = y;
        ev.button.which = 0;
        return ev;
    }
    Renderer* renderer = nullptr;
};

}  // namespace

TEST_F(RenderWindow, TheWindowDrawsTheSameScreenAsOffscreen) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    AddMesh("Box", "Red", {0, 0, 0});
    renderer->RenderFrame();
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(renderer->ReadPixels(px));
    const std::size_t centre = (120 * 108 + 54) * 4;
    EXPECT_GT(px[centre], 150);
    EXPECT_LT(px[centre + 1], 100);
}

TEST_F(RenderWindow, WindowClicksArriveInScreenPixelsFromTheBottomLeftOfTheLetterbox) {
    renderer->RenderFrame();  // lays out the letterbox: 135 x 300 in the middle of 300 x 300
    // The game area's bottom-left corner in window coordinates (y down) is (82.5, 300).
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 83, 299));
    renderer->PumpEvents();
    Input::Poll(1, 0);
    ASSERT_TRUE(Input::GetMouseButtonDown(0));
    Vector3 p = Input::MousePosition();
    EXPECT_NEAR(p.x, 0.4f, 1.0f);
    EXPECT_NEAR(p.y, 0.8f, 1.0f);
    Push(Mouse(SDL_MOUSEBUTTONUP, 150, 150));
    renderer->PumpEvents();
    Input::Poll(2, 0);
    p = Input::MousePosition();
    EXPECT_NEAR(p.x, 54, 1.0f);
    EXPECT_NEAR(p.y, 120, 1.0f);
}

TEST_F(RenderWindow, TheInputStepPumpsWindowEventsIntoTheSameFrame) {
    renderer->RenderFrame();
    e->AddSubsystem(std::make_unique<InputSystem>());
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 150, 150));
    e.Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_NEAR(Input::MousePosition().y, 120, 1.0f);
}

TEST_F(RenderWindow, EscapeIsTheBackButtonAndClosingTheWindowAsksTheEngineToQuit) {
    e->AddSubsystem(std::make_unique<InputSystem>());
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    Push(key);
    e.Frames(1);
    EXPECT_TRUE(Input::GetBackButtonDown());
    EXPECT_FALSE(e->QuitRequested());  // the game decides what back means
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    renderer->PumpEvents();
    EXPECT_TRUE(e->QuitRequested());
}

TEST_F(RenderWindow, SdlsOffscreenDriverDoesNotCountAsADisplay) {
    EXPECT_FALSE(Renderer::DisplayAvailable());
}
