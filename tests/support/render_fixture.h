#pragma once
// Fixtures for render tests: a headless engine with the render assets and three test
// materials ("Red", "Blue" lit; "ShieldBlue" a shield surface), and the same plus an
// offscreen renderer at a small size (pixel tests skip when no EGL device exists).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/renderers.h"
#include "tests/support/test_engine.h"

namespace sftest {

inline constexpr eng::Color kRed{0.90f, 0.24f, 0.22f, 1};
inline constexpr eng::Color kBlue{0.20f, 0.48f, 0.92f, 1};

// The test materials, unless materials of those names are there already.
inline void AddTestMaterials() {
    auto add = [](const char* name, const char* shader, eng::Color c) {
        if (eng::Resources::Load<eng::Material>(name)) return;
        auto m = std::make_unique<eng::Material>(shader);
        m->SetColor(c);
        eng::Resources::Add(name, std::move(m));
    };
    add("Red", "Lit", kRed);
    add("Blue", "Lit", kBlue);
    add("ShieldBlue", "EnergyField", {0.35f, 0.65f, 1.0f, 0.9f});
}

// An offscreen renderer's settings at the tests' screen size (108 x 240).
inline eng::RenderConfig SmallOffscreen(int samples = 1) {
    eng::RenderConfig cfg;
    cfg.mode = eng::RenderConfig::Mode::Offscreen;
    cfg.width = 108;
    cfg.height = 240;
    cfg.samples = samples;
    return cfg;
}

class RenderData : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Screen::Set(108, 240, 420, eng::Rect{0, 0, 108, 240});
        eng::RegisterRenderAssets();
        AddTestMaterials();
    }
    void TearDown() override { eng::Screen::Set(1080, 2400, 420, eng::Rect{0, 0, 1080, 2400}); }

    // A camera at `pos` looking at `target`, tagged "MainCamera".
    eng::Camera* AddCamera(eng::Vector3 pos, eng::Vector3 target, float fov = 60) {
        eng::SceneObject* o = e->CreateObject("Main Camera");
        o->SetTag("MainCamera");
        o->GetTransform().SetPosition(pos);
        o->GetTransform().LookAt(target);
        auto* c = o->AddComponent<eng::Camera>();
        c->fieldOfView = fov;
        return c;
    }
    eng::MeshDrawer* AddMesh(const char* mesh, const char* material, eng::Vector3 pos, eng::Vector3 scale = eng::Vector3(1)) {
        eng::SceneObject* o = e->CreateObject(mesh);
        o->GetTransform().SetPosition(pos);
        o->GetTransform().SetLocalScale(scale);
        auto* r = o->AddComponent<eng::MeshDrawer>();
        r->mesh = eng::Resources::Load<eng::Mesh>(mesh);
        r->SetSharedMaterial(eng::Resources::Load<eng::Material>(material));
        return r;
    }

    TestEngine e;
};

// Pixel tests: an offscreen renderer of 108 x 240 with no multisampling, so edges are exact.
class RenderPixels : public RenderData {
protected:
    void SetUp() override {
        RenderData::SetUp();
        auto r = eng::Renderer::Create(SmallOffscreen());
        if (!r) GTEST_SKIP() << "no EGL device for offscreen rendering";
        renderer = r.get();
        e->AddSubsystem(std::move(r));
    }

    // Draws a frame and reads the screen (RGBA8, bottom row first).
    void Draw() {
        renderer->RenderFrame();
        ASSERT_TRUE(renderer->ReadPixels(pixels));
    }
    eng::Color Pixel(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * 108 + static_cast<std::size_t>(x)) * 4;
        return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
    }
    eng::Color Centre() const { return Pixel(54, 120); }
    // Saves the frame for a look (SF_RENDER_FRAMES=<folder>).
    void Keep(const std::string& name) {
        if (const char* dir = std::getenv("SF_RENDER_FRAMES")) renderer->SavePng(std::string(dir) + "/" + name + ".png");
    }

    eng::Renderer* renderer = nullptr;
    std::vector<std::uint8_t> pixels;
};

}  // namespace sftest
