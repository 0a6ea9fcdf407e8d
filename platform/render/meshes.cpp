// The built-in meshes: unit primitives, and a sphere with a blend shape.
#include "platform/render/mesh.h"

namespace eng::meshes {

std::unique_ptr<Mesh> Box() {
    MeshBuilder b;
    b.Box({0, 0, 0}, {1, 1, 1});
    auto m = b.Build("Box");
    // The box's triangles fill the six sides of its bounds, so it may hide sky on all of them. The
    // claim is stamped with the current revision, so make it after the last edit.
    m->SetCoveredBoundsFaces(MeshBuilder::kAllFaces);
    return m;
}

std::unique_ptr<Mesh> Sphere() {
    MeshBuilder b;
    b.Sphere({0, 0, 0}, 0.5f, 20, 12);
    return b.Build("Sphere");
}

std::unique_ptr<Mesh> Capsule() {
    MeshBuilder b;
    b.Capsule({0, 0, 0}, 0.5f, 2.0f, 20, 12);
    return b.Build("Capsule");
}

std::unique_ptr<Mesh> Cylinder() {
    MeshBuilder b;
    b.Cylinder({0, 0, 0}, 0.5f, 2.0f, 20);
    return b.Build("Cylinder");
}

std::unique_ptr<Mesh> Plane() {
    MeshBuilder b;
    // Facing +Y: a-b-c-d with cross(b - a, c - a) up.
    b.Quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5});
    auto m = b.Build("Plane");
    // Overwrites the corner uvs with a map by position: x = -5 gives 0 and x = 5 gives 1.
    for (std::size_t i = 0; i < m->positions.size(); ++i) m->uvs[i] = {m->positions[i].x / 10 + 0.5f, m->positions[i].z / 10 + 0.5f};
    m->SetCoveredBoundsFaces(MeshBuilder::kTop);
    return m;
}

std::unique_ptr<Mesh> Quad() {
    MeshBuilder b;
    // Facing -Z (towards a camera that looks along +Z).
    b.Quad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
    auto m = b.Build("Quad");
    for (std::size_t i = 0; i < m->positions.size(); ++i) m->uvs[i] = {m->positions[i].x + 0.5f, m->positions[i].y + 0.5f};
    // The bounds are flat, so just the side it faces, towards -Z, is claimed.
    m->SetCoveredBoundsFaces(MeshBuilder::kBack);
    return m;
}

std::unique_ptr<Mesh> SquashSphere() {
    auto m = Sphere();
    m->SetName("SquashSphere");
    BlendShape squash;
    squash.name = "Squash";
    // At weight 100 a pole at y = 0.5 moves by -0.3 to 0.2, while a point at x = 0.5 on the
    // equator moves out to 0.7.
    for (const auto& p : m->positions) squash.deltaPositions.push_back({p.x * 0.4f, -p.y * 0.6f, p.z * 0.4f});
    m->blendShapes.push_back(std::move(squash));
    return m;
}

}  // namespace eng::meshes
