/*
 * Loads the real assets folder by asset name and checks that the ads settings, the network
 * settings and the click sounds are found, with no error logged along the way.
 */
#include <gtest/gtest.h>

#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "framework/services/audio_module.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/sdk/ad_network.h"
#include "tests/support/test_engine.h"

using namespace HalyardNamespace;

TEST(ShippedAssets, TheAdsDataAndTheClickSoundsLoadByName) {
    // The engine is pointed at the shipped assets, so renaming or removing one of these files
    // fails here.
    sftest::TestEngine engine(1, {}, SF_ASSETS_DIR);
    RegisterFrameworkTypes();
    eng::LogCapture log;
    auto ads = eng::Resources::Load<AdsConfiguration>("AdsConfiguration");
    ASSERT_TRUE(ads);
    EXPECT_EQ(ads->InterstitialAdCooldown, 30.0f);
    auto net = eng::Resources::Load<sdk::AdNetworkSettings>("AdNetworkSettings");
    ASSERT_TRUE(net);
    EXPECT_EQ(net->fillRate, 1.0f);
    EXPECT_GT(net->endCardLength, 0.0f) << "a paid-out video waits on its end card for the player to close it";

    // An audio module in data takes the generated clips by asset name.
    auto object = eng::Loader::ObjectFromJson(R"({"name": "Audio", "components": [{"type": "AudioModule",
        "neutralButtonClick": "@ButtonClickNeutral", "positiveButtonClick": "@ButtonClickPositive",
        "negativeButtonClick": "@ButtonClickNegative"}]})", "audio.json");
    // These are fatal checks because the lines after them use the pointer.
    ASSERT_NE(object, nullptr);
    auto* audio = object->GetComponent<AudioModule>();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->neutralButtonClick);
    EXPECT_TRUE(audio->positiveButtonClick);
    EXPECT_TRUE(audio->negativeButtonClick);
    EXPECT_TRUE(eng::Resources::Load<eng::AudioClip>("Reward"));
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    // The audio module refers to loaded clips, so the object goes before the resource cache is
    // cleared.
    object.reset();
    eng::Resources::Clear();
}
