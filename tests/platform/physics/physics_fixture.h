#pragma once
// A headless engine with a physics world, and helpers that build small fixture scenes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "tests/support/test_engine.h"

namespace sftest {

// Counts every physics event its object receives.
struct EventRecorder : eng::Component {
    int enter = 0, stay = 0, exit = 0, triggerEnter = 0, triggerExit = 0;
    std::vector<std::uint64_t> stayStepsSeen;
    std::uint64_t enterStep = 0;
    eng::Ref<eng::Collider> lastOther;
    eng::Collision lastCollision;
    int lastContactCount = 0;
    eng::Vector3 lastNormal{0};

    std::uint64_t Step() const { return eng::PhysicsWorld::Current()->StepCount(); }
    void OnContactEnter(const eng::Collision& c) override {
        ++enter;
        enterStep = Step();
        lastOther = c.collider;
        lastContactCount = c.contactCount;
        if (c.contactCount > 0) lastNormal = c.GetContact(0).normal;
    }
    void OnContactStay(const eng::Collision& c) override {
        ++stay;
        stayStepsSeen.push_back(Step());
        lastOther = c.collider;
    }
    void OnContactExit(const eng::Collision& c) override {
        ++exit;
        lastOther = c.collider;
    }
    void OnTriggerEnter(eng::Collider& other) override {
        ++triggerEnter;
        lastOther = eng::Ref<eng::Collider>(&other);
    }
    void OnTriggerExit(eng::Collider& other) override {
        ++triggerExit;
        lastOther = eng::Ref<eng::Collider>(&other);
    }
    int Total() const { return enter + stay + exit + triggerEnter + triggerExit; }
};

// A physics world on a test engine (types registered).
inline eng::PhysicsWorld* AddPhysics(TestEngine& te) {
    eng::RegisterPhysicsTypes();
    auto w = std::make_unique<eng::PhysicsWorld>();
    eng::PhysicsWorld* raw = w.get();
    te->AddSubsystem(std::move(w));
    return raw;
}

// A static box collider on a new root object.
inline eng::BoxCollider* AddBox(eng::Engine& e, const std::string& name, const eng::Vector3& pos,
                                const eng::Vector3& size, int layer = 0, bool trigger = false) {
    eng::SceneObject* o = e.CreateObject(name);
    o->GetTransform().SetPosition(pos);
    o->SetLayer(layer);
    auto* b = o->AddComponent<eng::BoxCollider>();
    b->SetSize(size);
    b->SetIsTrigger(trigger);
    return b;
}

// Runs `run` (which fills a list of floats from a fresh engine) twice; both runs must
// agree to the bit.
template <class F>
void ExpectIdenticalRuns(F&& run) {
    std::vector<float> a, b;
    run(a);
    run(b);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsFixture() : world(AddPhysics(e)) { eng::RegisterComponent<EventRecorder>("EventRecorder"); }

    // One physics step per frame.
    void Steps(int n) { e.Frames(n, 0.02f); }

    eng::SceneObject* Object(const std::string& name, const eng::Vector3& pos, int layer = 0) {
        eng::SceneObject* o = e->CreateObject(name);
        o->GetTransform().SetPosition(pos);
        o->SetLayer(layer);
        return o;
    }
    eng::BoxCollider* Box(const std::string& name, const eng::Vector3& pos, const eng::Vector3& size, int layer = 0,
                          bool trigger = false) {
        return AddBox(*e, name, pos, size, layer, trigger);
    }
    eng::BoxCollider* Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

    TestEngine e;
    eng::PhysicsWorld* world;
};

}  // namespace sftest
