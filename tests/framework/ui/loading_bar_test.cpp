/*
 * Checks how the spinner advances one of twelve positions per tenth of a second, each worth 30
 * degrees. A test builds the bar through Make, runs engine frames of chosen length, then reads the
 * index and the angle of whichever object turns.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/host/halyard.h"
#include "framework/ui/loading_bar.h"
#include "tests/support/test_engine.h"

using HalyardNamespace::LoadingBar;

namespace {
struct Spinner : ::testing::Test {
    sftest::TestEngine e;
    eng::SceneObject* root = nullptr;
    eng::SceneObject* overlay = nullptr;
    void SetUp() override {
        HalyardNamespace::RegisterFrameworkTypes();
        root = eng::CreateObject("Spinner");
        // The object stays off until Make has set the bar's fields, so the bar first runs with the
        // chosen settings.
        root->SetActive(false);
        overlay = eng::CreateObject("Overlay");
        overlay->GetTransform().SetParent(&root->GetTransform());
    }
    LoadingBar* Make(bool clockwise, bool jiggly) {
        auto* bar = root->AddComponent<LoadingBar>();
        bar->clockwise = clockwise;
        bar->jigglyMovement = jiggly;
        root->SetActive(true);
        return bar;
    }
    static float Z(const eng::SceneObject& o) {
        float z = o.GetTransform().LocalEulerAngles().z;
        // Brings a negative angle into 0 to 360: -30 becomes 330.
        return std::fmod(z + 360.0f, 360.0f);
    }
};
}  // namespace

TEST_F(Spinner, ClockwiseStepsGoFromZeroToElevenAndTurnTheOverlay) {
    LoadingBar* bar = Make(true, false);
    e.Frames(7, 1.0f / 60.0f);  // past 0.1 s
    EXPECT_EQ(bar->Index(), 11);
    EXPECT_NEAR(Z(*overlay), 330, 0.01);
    EXPECT_NEAR(Z(*root), 0, 0.01);
}

TEST_F(Spinner, AMissedStretchIsCaughtUpStepByStepInOneFrame) {
    LoadingBar* bar = Make(false, true);
    e.Frames(1, 0.0f);
    // 0.35 s holds three whole steps, and 3 * 30 gives the 90 degrees below.
    e.Frames(1, 0.35f);
    EXPECT_EQ(bar->Index(), 3);
    EXPECT_NEAR(Z(*root), 90, 0.01) << "jiggly movement turns the spinner itself";
}
