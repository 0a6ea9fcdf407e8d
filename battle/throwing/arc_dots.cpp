/*
 * Keeps a fixed pool of dot objects and lays them along the line drawer's points after each
 * update. The pool is filled front to back, so the dots in use come first and visible_ marks where
 * the hidden rest begins. Dots are switched on while being placed; Show only switches off those no
 * longer needed.
 */
#include "battle/throwing/arc_dots.h"

#include <algorithm>

#include "platform/core/resources.h"

using eng::Vector3;

void ArcDots::Fields(eng::Archive& ar) {
    eng::Field(ar, "_dotMesh", _dotMesh);
    eng::Field(ar, "_dotMaterial", _dotMaterial);
    eng::Field(ar, "_spacing", _spacing);
    eng::Field(ar, "_dotSize", _dotSize);
    eng::Field(ar, "_growth", _growth);
    eng::Field(ar, "_clearRadius", _clearRadius);
    eng::Field(ar, "_maxDots", _maxDots);
}

void ArcDots::OnStart() {
    line_ = eng::Ref<eng::LineDrawer>(GetComponent<eng::LineDrawer>());
    eng::Ref<eng::Mesh> mesh = _dotMesh ? _dotMesh : eng::Resources::Load<eng::Mesh>("Sphere");
    // A negative _maxDots becomes 0 here; cast directly it would turn into a huge size.
    const auto n = static_cast<std::size_t>(std::max(0, _maxDots));
    dots_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        eng::SceneObject* o = eng::CreateObject(Owner().Name() + " Dot");
        o->SetLayer(Owner().Layer());
        auto* r = o->AddComponent<eng::MeshDrawer>();
        r->mesh = mesh;
        r->SetSharedMaterial(_dotMaterial);
        o->SetActive(false);
        dots_.emplace_back(o);
    }
}

void ArcDots::Show(int count) {
    for (int i = count; i < visible_; ++i)
        if (eng::SceneObject* d = dots_[static_cast<std::size_t>(i)].Get()) d->SetActive(false);
    visible_ = count;
}

void ArcDots::OnAfterUpdate() {
    eng::LineDrawer* lr = line_.Get();
    // A spacing of zero or less would never move the walk below forward.
    if (!lr || !lr->IsActiveAndEnabled() || lr->positionCount() < 2 || dots_.empty() || _spacing <= 0) {
        Show(0);
        return;
    }
    // Along the line from its landing end (point 0): a dot every _spacing, the first half a
    // step in, so none sits on the landing circle.
    const auto points = lr->Positions();
    const Vector3 landing = points[0];
    const float ground = landing.y;
    const int most = static_cast<int>(dots_.size());
    int placed = 0;
    float next = _spacing * 0.5f, walked = 0;
    for (std::size_t i = 1; i < points.size() && placed < most; ++i) {
        const Vector3 a = points[i - 1], b = points[i];
        const float length = eng::math::Magnitude(b - a);
        // `next` is a distance from the landing end and carries over between segments. With
        // spacing 1.1 and segments of length 1, the first dot is at 0.55; the next, at 1.65, lies
        // 0.65 into the second segment.
        for (; next <= walked + length && placed < most; next += _spacing) {
            const Vector3 p = length > 0 ? a + (b - a) * ((next - walked) / length) : a;
            const float dx = p.x - landing.x, dz = p.z - landing.z;
            // Skipping uses up no dot from the pool, and the loop still advances by one spacing.
            if (dx * dx + dz * dz < _clearRadius * _clearRadius) continue;
            eng::SceneObject* d = dots_[static_cast<std::size_t>(placed++)].Get();
            if (!d) continue;
            d->GetTransform().SetPosition(p);
            // With the default size and growth, a dot 5 units above the landing point gets 0.22 +
            // 0.09 * 5 = 0.67; below it the size stays 0.22.
            d->GetTransform().SetLocalScale(Vector3(_dotSize + _growth * std::max(0.0f, p.y - ground)));
            if (!d->ActiveSelf()) d->SetActive(true);
        }
        walked += length;
    }
    // Hides what a longer arc left over from the previous frame.
    Show(placed);
}

void ArcDots::OnDeactivated() { Show(0); }

void ArcDots::OnDestroyed() {
    for (const auto& o : dots_)
        if (o) eng::Destroy(o.Get());
    dots_.clear();
}
