#pragma once
// Dots along the arc a launcher draws. The camera stands behind the launcher, nearly in
// the plane of every throw, so the arc itself projects onto a straight stroke; dots that
// swell with their height over the landing point and shrink again as the throw comes down
// show the lob. They follow the launcher's line renderer on the same object: shown while
// it is, spaced evenly along its points.
//
//   {"type": "ArcDots", "_dotMaterial": "@Material_ArcPlayer", "_spacing": 1.1,
//    "_dotSize": 0.22, "_growth": 0.09, "_maxDots": 40}
//
// Every dot is made before the first frame; following the line allocates nothing.
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"

class ArcDots final : public eng::Component {
public:
    // Serialized.
    eng::Ref<eng::Mesh> _dotMesh;            // none: "Sphere"
    eng::Ref<eng::Material> _dotMaterial;
    float _spacing = 1.1f;       // world units between dots along the arc
    float _dotSize = 0.22f;      // at the landing point's height
    float _growth = 0.09f;       // added to the size per world unit of height over the landing point
    float _clearRadius = 0;      // no dots this near the landing point (horizontally): its marker shows there
    std::int32_t _maxDots = 40;

    int VisibleDots() const { return visible_; }
    const std::vector<eng::Ref<eng::SceneObject>>& Dots() const { return dots_; }

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
    void OnAfterUpdate() override;
    void OnDeactivated() override;
    void OnDestroyed() override;

private:
    void Show(int count);

    eng::Ref<eng::LineDrawer> line_;
    std::vector<eng::Ref<eng::SceneObject>> dots_;
    int visible_ = 0;
};
