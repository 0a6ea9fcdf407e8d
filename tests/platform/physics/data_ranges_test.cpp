// Numbers a file hands to Bullet: each has a range, and data outside it fails the file with
// one error naming the file, the object and the field, before Bullet ever sees it.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "tests/platform/physics/physics_fixture.h"

using namespace eng;

namespace {

class PhysicsData : public sftest::PhysicsFixture {};

}  // namespace

// Each case loads an object with one bad component and expects three things: no object comes back,
// exactly one error is logged, and its text names the file, the object, the component and the
// field.
TEST_F(PhysicsData, ANumberOutOfItsRangeFailsTheFileWithOneErrorNamingObjectAndField) {
    struct Case {
        const char* component;  // the component's JSON, inside an object named "Crate"
        // Two checks stand behind these texts, and the type comes first: 1e39 is above the largest
        // float, about 3.4e38, so it cannot be stored at all, while 1e30 can and fails only on the
        // range. For vectors one bad element is enough, and the text quotes that element.
        const char* expect;
    } cases[] = {
        {R"({"type": "CapsuleCollider", "direction": 7})", "field 'direction': 7 is out of range [0, 2]"},
        {R"({"type": "CapsuleCollider", "direction": -1})", "field 'direction': -1 is out of range [0, 2]"},
        {R"({"type": "CapsuleCollider", "direction": 5000000000})", "field 'direction': 5000000000 does not fit the field's integer type"},
        {R"({"type": "CapsuleCollider", "height": -2})", "field 'height': -2 is out of range [0, 100000]"},
        {R"({"type": "SphereCollider", "radius": 1e39})", "field 'radius': 1e+39 does not fit a float"},
        {R"({"type": "SphereCollider", "radius": 1e30})", "field 'radius': 1e+30 is out of range [0, 100000]"},
        {R"({"type": "BoxCollider", "size": [1, 1e7, 1]})", "field 'size': 10000000 is out of range [-100000, 100000]"},
        {R"({"type": "BoxCollider", "center": [0, -1e6, 0]})", "field 'center': -1000000 is out of range [-100000, 100000]"},
        {R"({"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 3e5]], "indices": [0, 1, 2]})",
         "field 'vertices': 300000 is out of range [-100000, 100000]"},
        {R"({"type": "CharacterController", "radius": -0.5})", "field 'radius': -0.5 is out of range [0, 100000]"},
        {R"({"type": "Rigidbody", "mass": 0})", "field 'mass': 0 is out of range [1e-04, 1000000000]"},
        {R"({"type": "Rigidbody", "drag": -1})", "field 'drag': -1 is out of range [0, 1000000]"},
    };
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"name": "Crate", "components": [)") + c.component + "]}";
        LogCapture log;
        EXPECT_EQ(Loader::ObjectFromJson(json, "crate.json"), nullptr) << c.component;
        // Fatal, since the next line reads the first captured entry, which has to exist.
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.component;
        const std::string& line = log.Lines()[0].text;
        // rfind with start 0 can match only at index 0, so this tests for a prefix without
        // searching the rest of the line.
        EXPECT_EQ(line.rfind("crate.json: object 'Crate': component '", 0), 0u) << line;
        EXPECT_NE(line.find(c.expect), std::string::npos) << line;
    }
}

TEST_F(PhysicsData, NumbersAtTheEndsOfTheirRangesLoadAndRun) {
    auto o = Loader::ObjectFromJson(R"({"name": "Crate", "position": [0, 2, 0], "components": [
        {"type": "CapsuleCollider", "direction": 2, "radius": 0, "height": 0},
        {"type": "Rigidbody", "mass": 0.0001, "drag": 0, "angularDrag": 0}]})",
                                    "crate.json");
    ASSERT_NE(o, nullptr);
    SceneObject* crate = o.get();
    e->AdoptRoot(std::move(o), e->ActiveScene());
    // Ten steps are 0.2 s, a free fall of about 0.2 from y = 2. A shape without size and the
    // smallest mass are where a division could give infinity or NaN, which the next check would
    // catch.
    Steps(10);
    EXPECT_TRUE(std::isfinite(crate->GetTransform().Position().y));
    EXPECT_LT(crate->GetTransform().Position().y, 2.0f) << "it falls";
}

// A scene's settings are read at every load of the scene: a bad one is said at the first
// (until a new engine starts).
TEST_F(PhysicsData, ASceneGravityThatIsNotThreeModestNumbersIsSaidOnceAndTheDefaultStays) {
    for (const char* gravity : {R"([0, 1e30, 0])", R"([0, -9.81])", R"("down")", "null", R"({"y": -9.81})", R"("NaN")",
                                R"([0, "NaN", 0])", R"([0, null, 0])"}) {
        Scene scene("Arena", 0, Scene::Kind::Regular);
        scene.SetFile("Arena.json");
        scene.SetSettingsJson(std::string(R"({"physics": {"gravity": )") + gravity + "}}");
        LogCapture log;
        // The scene is loaded twice, yet one error is expected. The engine and the file name stay
        // the same over the whole loop, so the count also shows that a different bad value in the
        // same file is reported again.
        world->OnSceneLoaded(scene);
        world->OnSceneLoaded(scene);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << gravity;
        EXPECT_TRUE(log.ContainsSubstring("Arena.json: object 'settings': field 'physics.gravity': ")) << gravity;
        EXPECT_EQ(world->Gravity(), Vector3(0, -9.81f, 0)) << gravity;
    }
}

