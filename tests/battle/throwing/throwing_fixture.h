#pragma once
// The game's test runtime on an empty scene, with helpers that build small arenas in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/runtime.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "tests/support/test_engine.h"

namespace sftest {

class ThrowingFixture : public ::testing::Test {
protected:
    ThrowingFixture() {
        GameRuntime runtime;
        runtime.mode = RunMode::Test;
        InstallGame(*e, runtime);
        e->CreateEmptyScene("Arena");
    }
    ~ThrowingFixture() override { eng::Input::Reset(); }

    // Frames of one physics step each.
    void Steps(int n) { e.Frames(n, 0.02f); }

    eng::SceneObject* Object(const std::string& name, const eng::Vector3& pos) {
        eng::SceneObject* o = e->CreateObject(name);
        o->GetTransform().SetPosition(pos);
        return o;
    }
    eng::BoxCollider* Box(const std::string& name, const eng::Vector3& pos, const eng::Vector3& size) {
        auto* b = Object(name, pos)->AddComponent<eng::BoxCollider>();
        b->SetSize(size);
        return b;
    }
    // A floor whose top face lies at y = 0, tagged as the capsules' ground.
    eng::BoxCollider* Floor() {
        auto* b = Box("Ground", {0, -0.5f, 0}, {60, 1, 60});
        b->Owner().SetTag("Respawn");
        return b;
    }
    // A main camera at `pos` looking along `euler`.
    eng::Camera* MainCamera(const eng::Vector3& pos, const eng::Vector3& euler) {
        eng::SceneObject* o = Object("Main Camera", pos);
        o->SetTag("MainCamera");
        o->GetTransform().SetEulerAngles(euler);
        return o->AddComponent<eng::Camera>();
    }

    TestEngine e;
};

}  // namespace sftest
