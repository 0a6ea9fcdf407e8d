#include "battle/arena_framing.h"

#include <algorithm>
#include <cmath>

#include "platform/render/renderers.h"
#include "platform/ui/pointer_dispatcher.h"

using eng::Vector3;

namespace {

constexpr float kReferenceHeight = 2400;

// Solves the 3 x 3 system rows . x = rhs (Cramer's rule); false when it is singular.
bool Solve3(const Vector3 rows[3], const float rhs[3], Vector3& x) {
    const float det = glm::dot(rows[0], glm::cross(rows[1], rows[2]));
    if (std::fabs(det) < 1e-9f) return false;
    const Vector3 c0(rows[0].x, rows[1].x, rows[2].x), c1(rows[0].y, rows[1].y, rows[2].y), c2(rows[0].z, rows[1].z, rows[2].z);
    const Vector3 r(rhs[0], rhs[1], rhs[2]);
    x = Vector3(glm::dot(r, glm::cross(c1, c2)), glm::dot(c0, glm::cross(r, c2)), glm::dot(c0, glm::cross(c1, r))) / det;
    return true;
}

void AddBoxCorners(const eng::Bounds& b, std::vector<Vector3>& out) {
    const Vector3 lo = b.Min(), hi = b.Max();
    for (int i = 0; i < 8; ++i) out.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
}

void AddRenderers(const eng::SceneObject& o, std::vector<Vector3>& out) {
    if (auto* r = o.GetComponent<eng::MeshDrawer>()) AddBoxCorners(r->WorldBounds(), out);
    const eng::Transform& t = o.GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i)
        if (eng::Transform* c = t.GetChild(i); c && c->Owner().ActiveSelf()) AddRenderers(c->Owner(), out);
}

}  // namespace

void ArenaFraming::Fields(eng::Archive& ar) {
    eng::Field(ar, "_keepInView", _keepInView);
    eng::Field(ar, "_keepPointsInView", _keepPointsInView);
    eng::Field(ar, "_below", _below);
    eng::Field(ar, "_margin", _margin);
    eng::Field(ar, "_minPitch", _minPitch);
    eng::Field(ar, "_maxPitch", _maxPitch);
}

void ArenaFraming::OnStart() { Frame(); }

void ArenaFraming::OnUpdate() {
    const eng::ui::UiRect* below = _below.Get();
    const bool belowMoved = below && below->Owner().ActiveInTree() && below->ScreenRect().y != framedBelow_;
    if (eng::Screen::Width() != framedWidth_ || eng::Screen::Height() != framedHeight_ || eng::Screen::SafeArea() != framedSafe_ || belowMoved)
        Frame();
}

void ArenaFraming::Gather() {
    points_.clear();
    for (const auto& o : _keepInView)
        if (o) AddRenderers(*o, points_);
    boxPoints_ = points_.size();
    points_.insert(points_.end(), _keepPointsInView.begin(), _keepPointsInView.end());
    float lo = 0, hi = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        lo = i ? std::min(lo, points_[i].x) : points_[i].x;
        hi = i ? std::max(hi, points_[i].x) : points_[i].x;
    }
    centreX_ = 0.5f * (lo + hi);
}

// The camera position at `pitch` that puts the lowest point at bottomNdc and the highest
// at topNdc, or a kept point at pointsTopNdc, whichever reaches its own top first
// (normalised screen heights, -1 bottom .. 1 top), centred on the arena.
ArenaFraming::Fit ArenaFraming::Solve(float pitch, float bottomNdc, float topNdc, float pointsTopNdc, float tanHalf) const {
    const eng::Quaternion rot = eng::math::Euler(pitch, GetTransform().EulerAngles().y, 0);
    const Vector3 f = rot * Vector3(0, 0, 1), u = rot * Vector3(0, 1, 0), r = rot * Vector3(1, 0, 0);
    auto TopFor = [&](std::size_t i) { return i < boxPoints_ ? topNdc : pointsTopNdc; };
    Vector3 centre(centreX_, 0, 0);
    for (const Vector3& p : points_) centre.z += p.z / static_cast<float>(points_.size());
    Fit fit;
    fit.position = centre - f * 200.0f;  // far back: every point in front
    const float aspect = std::max(GetComponent<eng::Camera>()->Aspect(), 1e-3f);
    auto ndc = [&](const Vector3& c, const Vector3& p, float& x, float& y) {
        const Vector3 d = p - c;
        const float depth = std::max(glm::dot(f, d), 1e-3f);
        x = glm::dot(r, d) / (depth * tanHalf * aspect);
        y = glm::dot(u, d) / (depth * tanHalf);
    };
    // Each side of the frame is pinned by one point; which one depends on where the camera
    // ends up, so pin, solve and look again until the pins stay.
    std::size_t low = 0, high = 0;
    for (int round = 0; round < 8; ++round) {
        std::size_t newLow = 0, newHigh = 0;
        float minY = 0, maxOver = 0;
        for (std::size_t i = 0; i < points_.size(); ++i) {
            float x, y;
            ndc(fit.position, points_[i], x, y);
            const float over = y - TopFor(i);  // how far above its own top
            if (i == 0 || y < minY) minY = y, newLow = i;
            if (i == 0 || over > maxOver) maxOver = over, newHigh = i;
        }
        if (round > 0 && newLow == low && newHigh == high) break;
        low = newLow;
        high = newHigh;
        // (u - s t f) . (p - c) = 0 puts p at screen height s; r . c = r . centre centres it.
        const Vector3 a = u - bottomNdc * tanHalf * f, b = u - TopFor(high) * tanHalf * f;
        const Vector3 rows[3] = {a, b, r};
        const float rhs[3] = {glm::dot(a, points_[low]), glm::dot(b, points_[high]), glm::dot(r, centre)};
        Vector3 solved;
        if (!Solve3(rows, rhs, solved)) break;
        fit.position = solved;
    }
    for (const Vector3& p : points_) {
        float x, y;
        ndc(fit.position, p, x, y);
        fit.width = std::max(fit.width, std::fabs(x));
    }
    return fit;
}

void ArenaFraming::Frame() {
    auto* camera = GetComponent<eng::Camera>();
    const int w = eng::Screen::Width(), h = eng::Screen::Height();
    framedWidth_ = w;
    framedHeight_ = h;
    framedSafe_ = eng::Screen::SafeArea();
    if (!camera || w <= 0 || h <= 0) return;
    Gather();
    if (points_.empty()) return;

    const float px = static_cast<float>(h) / kReferenceHeight;
    auto ndcOf = [&](float y) { return std::clamp(2.0f * (y - _margin * px) / static_cast<float>(h) - 1.0f, -0.5f, 1.0f); };
    const float safeTop = framedSafe_.y + framedSafe_.height;
    float top = safeTop;
    if (eng::ui::UiRect* below = _below.Get(); below && below->Owner().ActiveInTree()) {
        eng::ui::UiSystem::RefreshLayout();
        framedBelow_ = below->ScreenRect().y;
        top = std::min(top, framedBelow_);
    }
    const float topNdc = ndcOf(top), pointsTopNdc = ndcOf(safeTop);
    const float bottomNdc = -1.0f;
    const float widthLimit = 1.0f - 2.0f * _margin * px / static_cast<float>(w);
    const float tanHalf = std::tan(eng::math::kDeg2Rad * camera->fieldOfView * 0.5f);

    // Steeper shows the arena narrower: find the pitch at which it just spans the width.
    float lo = std::min(_minPitch, _maxPitch), hi = std::max(_minPitch, _maxPitch);
    Fit fit = Solve(hi, bottomNdc, topNdc, pointsTopNdc, tanHalf);
    float pitch = hi;
    if (fit.width > widthLimit) {
        // Too wide even at the steepest: give up height at the top until it fits (the
        // kept points' top comes down with the arena's).
        auto pointsUnder = [&](float t) { return std::max(t, pointsTopNdc - (topNdc - t)); };
        float shortTop = bottomNdc, fullTop = topNdc;
        for (int i = 0; i < 24; ++i) {
            const float mid = 0.5f * (shortTop + fullTop);
            (Solve(hi, bottomNdc, mid, pointsUnder(mid), tanHalf).width > widthLimit ? fullTop : shortTop) = mid;
        }
        fit = Solve(hi, bottomNdc, shortTop, pointsUnder(shortTop), tanHalf);
    } else if (Fit flat = Solve(lo, bottomNdc, topNdc, pointsTopNdc, tanHalf); flat.width <= widthLimit) {
        fit = flat;  // narrower than the screen even at the flattest
        pitch = lo;
    } else {
        for (int i = 0; i < 24; ++i) {
            const float mid = 0.5f * (lo + hi);
            (Solve(mid, bottomNdc, topNdc, pointsTopNdc, tanHalf).width > widthLimit ? lo : hi) = mid;
        }
        pitch = hi;
        fit = Solve(pitch, bottomNdc, topNdc, pointsTopNdc, tanHalf);
    }
    pitch_ = pitch;
    GetTransform().SetPositionAndRotation(fit.position, eng::math::Euler(pitch, GetTransform().EulerAngles().y, 0));
}
