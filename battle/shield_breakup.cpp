/*
 * Builds a hidden grid of box tiles over the shield's bounds at start, then checks the shield's
 * health each update. Once the health is gone, the shield's own mesh is switched off, the tiles
 * appear in its place and every tile is given a random launch. They hang still for the crack time,
 * fly under a simple hand-written motion, shrink, and are deactivated when the life time ends.
 * Tile objects and their motion state sit in two lists matched by index, so both must be filled
 * together.
 */
#include "battle/shield_breakup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/force_shield.h"
#include "platform/core/resources.h"
#include "platform/render/mesh.h"

using eng::Vector3;

namespace {
constexpr float kGravity = -14;        // a little heavier than the world's: the pieces read as debris
constexpr float kBounce = 0.3f;        // share of the fall speed kept by a bounce
constexpr float kGroundFriction = 0.8f;
constexpr float kSinkTime = 0.6f;      // the last part of the life: the pieces shrink away
constexpr float kCrackGap = 0.9f;      // tile scale while the shield cracks: the seams open
}  // namespace

void ShieldBreakup::Fields(eng::Archive& ar) {
    eng::Field(ar, "_pieceMaterial", _pieceMaterial);
    eng::Field(ar, "_burst", _burst);
    eng::Field(ar, "_hideOnFall", _hideOnFall);
    eng::Field(ar, "_columns", _columns);
    eng::Field(ar, "_rows", _rows);
    eng::Field(ar, "_crackTime", _crackTime);
    eng::Field(ar, "_burstSpeed", _burstSpeed);
    eng::Field(ar, "_lifeTime", _lifeTime);
}

float ShieldBreakup::NextRandom() {
    // The unsigned multiply wraps by design. The top 24 bits fit a float exactly, so dividing by
    // 2^24 never rounds up to 1.
    rng_ = rng_ * 1664525u + 1013904223u;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ShieldBreakup::OnStart() {
    shield_ = eng::Ref<ShieldCommon>(GetComponent<ShieldCommon>());
    renderer_ = eng::Ref<eng::MeshDrawer>(GetComponent<eng::MeshDrawer>());
    // Mixes in the object's index so that shields with different indices scatter differently; it
    // must run before the first draw.
    rng_ ^= static_cast<std::uint32_t>(Id().index) * 2654435761u;
    MakePieces();
}

void ShieldBreakup::MakePieces() {
    // At least one tile each way, which also keeps the tile size from dividing by zero.
    const int columns = std::max(1, _columns), rows = std::max(1, _rows);
    eng::MeshDrawer* shieldRenderer = renderer_.Get();
    const eng::Bounds box = shieldRenderer ? shieldRenderer->WorldBounds() : eng::Bounds{GetTransform().Position(), Vector3(0.5f)};
    const Vector3 size = box.Size();
    tileSize_ = Vector3(size.x / static_cast<float>(columns), size.y / static_cast<float>(rows), size.z);
    eng::Ref<eng::Material> material = _pieceMaterial;
    if (!material && shieldRenderer) material = shieldRenderer->sharedMaterial();
    eng::Ref<eng::Mesh> mesh = eng::Resources::Load<eng::Mesh>("Box");
    const Vector3 min = box.Min();
    pieces_.reserve(static_cast<std::size_t>(columns * rows));
    flights_.reserve(static_cast<std::size_t>(columns * rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            eng::SceneObject* piece = eng::CreateObject(Owner().Name() + " Piece");
            Flight f;
            // The half step puts the tile's middle in its cell: with min.x -4 and tiles 1 wide,
            // column 0 sits at -3.5.
            f.home = Vector3(min.x + (static_cast<float>(c) + 0.5f) * tileSize_.x, min.y + (static_cast<float>(r) + 0.5f) * tileSize_.y,
                             box.center.z);
            piece->GetTransform().SetPosition(f.home);
            piece->GetTransform().SetLocalScale(tileSize_);
            auto* mr = piece->AddComponent<eng::MeshDrawer>();
            mr->mesh = mesh;
            mr->SetSharedMaterial(material);
            piece->SetLayer(Owner().Layer());
            piece->SetActive(false);
            pieces_.emplace_back(piece);
            flights_.push_back(f);
        }
}

void ShieldBreakup::Fall() {
    // Set first and never cleared, so the fall happens once.
    broken_ = true;
    fallTime_ = eng::Time::Now();
    if (eng::MeshDrawer* r = renderer_.Get()) r->SetEnabled(false);
    for (const auto& o : _hideOnFall)
        if (o) o->SetActive(false);
    if (eng::ParticleSystem* burst = _burst.Get()) {
        burst->GetTransform().SetPosition(GetTransform().Position());
        burst->Owner().SetActive(true);
        burst->Play();
    }
    const Vector3 centre = GetTransform().Position();
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        Flight& f = flights_[i];
        f.position = f.home;
        f.angle = 0;
        f.landed = false;
        // Outwards from the centre, both ways off the face, and up.
        const float side = (f.home.x - centre.x) / std::max(0.5f * tileSize_.x * static_cast<float>(_columns), 1e-3f);
        const float face = NextRandom() < 0.5f ? -1.0f : 1.0f;
        f.velocity = Vector3(side * 0.6f + (NextRandom() - 0.5f) * 0.5f, 0.5f + NextRandom() * 0.7f,
                             face * (0.3f + NextRandom() * 0.5f)) * _burstSpeed;
        // The small z offset keeps the axis from zero length if all three draws are exactly 0.5.
        f.spinAxis = eng::math::Normalize(Vector3(NextRandom() - 0.5f, NextRandom() - 0.5f, NextRandom() - 0.5f) + Vector3(0, 0, 1e-3f));
        f.spin = 180 + NextRandom() * 540;
        if (eng::SceneObject* p = pieces_[i].Get()) {
            p->GetTransform().SetPositionAndRotation(f.home, eng::math::Identity());
            p->GetTransform().SetLocalScale(tileSize_ * kCrackGap);
            p->SetActive(true);
        }
    }
}

void ShieldBreakup::OnUpdate() {
    if (!broken_) {
        ShieldCommon* s = shield_.Get();
        // Both must hold: a shield that merely cannot be targeted but still has health stays
        // whole.
        if (s && !s->CanTargeted() && s->Health() <= 0) Fall();
        return;
    }
    if (done_) return;
    const float age = SinceFall();
    // Age counts from the fall, so the life time includes the crack time.
    if (age >= _lifeTime) {
        for (const auto& p : pieces_)
            if (p) p->SetActive(false);
        done_ = true;
        return;
    }
    if (age < _crackTime) return;  // the cracked shield holds for a moment
    const float dt = eng::Time::Delta();
    // Stays 1 until the last 0.6 s, then drops to 0: with a life of 2.2, age 1.9 gives 0.5.
    const float sink = std::clamp((_lifeTime - age) / kSinkTime, 0.0f, 1.0f);
    const float half = 0.5f * std::min(tileSize_.y, tileSize_.x) * kCrackGap;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        eng::SceneObject* p = pieces_[i].Get();
        if (!p) continue;
        Flight& f = flights_[i];
        // Velocity is updated before position, so each step already moves with the new speed.
        f.velocity.y += kGravity * dt;
        f.position += f.velocity * dt;
        f.angle += f.spin * dt;
        // The resting height above ground level y = 0 shrinks with the tile, so a landed piece
        // stays on the ground instead of hovering.
        const float floor = half * sink;
        if (f.position.y < floor) {
            f.position.y = floor;
            // Landing at 4 units per second sends the piece up at 1.2.
            if (f.velocity.y < 0) f.velocity.y = -f.velocity.y * kBounce;
            // Applied on every frame of contact, so sliding and spin die out over several touches.
            f.velocity.x *= kGroundFriction;
            f.velocity.z *= kGroundFriction;
            f.spin *= kGroundFriction;
            f.landed = true;
        }
        p->GetTransform().SetPositionAndRotation(f.position, eng::math::AngleAxis(f.angle, f.spinAxis));
        p->GetTransform().SetLocalScale(tileSize_ * (kCrackGap * sink));
    }
}

void ShieldBreakup::OnDestroyed() {
    // The tiles are created as objects of their own, so they are destroyed here with the shield;
    // handles already empty are skipped.
    for (const auto& p : pieces_)
        if (p) eng::Destroy(p.Get());
    pieces_.clear();
}
