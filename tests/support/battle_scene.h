#pragma once
// The real Battle scene (scene 0 of the source assets) booted headless, with the
// framework host, for tests that need the whole arena: shields, areas, pools, launchers.
// It opens as a battle does after "next level": straight into play, the main menu not
// shown (mainMenu: as at start-up, under the main menu).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battle/game_flow.h"
#include "battle/game_manager.h"
#include "battle/runtime.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "tests/support/test_engine.h"

namespace sftest {

class BattleScene : public ::testing::Test {
protected:
    // storedLevel >= 0: "Level_No" in the preferences before start.
    explicit BattleScene(std::uint32_t seed = 1, int storedLevel = -1, bool mainMenu = false)
        : e(seed, DataWithLevel(storedLevel), SourceAssets()) {
        GameFlow::SetMainMenuOnNextLoad(mainMenu);
        eng::Screen::Set(1080, 2400, 420, eng::Rect{0, 0, 1080, 2400});
        GameRuntime runtime;
        runtime.mode = RunMode::Test;
        InstallGame(*e, runtime);
        booted = e->Boot();
        e.Frames(2);  // every component started
    }
    ~BattleScene() override {
        eng::Input::Reset();
    }

    static std::filesystem::path DataWithLevel(int level) {
        std::filesystem::path d = TempDir("battle-scene-data");
        if (level >= 0) std::ofstream(d / "prefs.json") << "{\"Level_No\": " << level << "}";
        return d;
    }

    static constexpr float kDt = 1.0f / 60.0f;
    void Seconds(float s) { e.Frames(static_cast<int>(s / kDt + 0.5f), kDt); }
    template <class F>
    bool RunUntil(F&& done, float maxSeconds) {
        for (float t = 0; t < maxSeconds; t += kDt) {
            if (done()) return true;
            e.Frames(1, kDt);
        }
        return done();
    }
    eng::SceneObject* Find(const char* name) { return e->FindByName(name); }
    template <class T>
    T* Find(const char* name) {
        eng::SceneObject* o = Find(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    GameManager* Game() { return GameManager::Instance(); }
    // The battle running without a throw (launchers and weapon placement look at this).
    // The AI's catapult stays still unless asked.
    void StartBattle(bool aiThrows = false) {
        if (!aiThrows)
            if (eng::SceneObject* ai = Find("AICatapult")) ai->SetActive(false);
        Game()->gameStarted = true;
    }

    // The analytics lines written so far ("analytics.jsonl" in the data folder).
    std::vector<std::string> AnalyticsLines() const {
        std::vector<std::string> lines;
        std::ifstream f(e.dataDir / "analytics.jsonl");
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }

    TestEngine e;
    bool booted = false;
};

}  // namespace sftest
