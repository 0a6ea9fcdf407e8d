/*
 * Keeps the process-wide lists of active mesh drawers, line drawers and lights, and holds the data
 * a frame is drawn from. Activation puts a component into its list, and deactivation or
 * destruction takes it out, so the lists hold raw pointers without owning them. Mesh drawers also
 * make private material copies on demand and blend shapes on the CPU when the mesh to draw is
 * asked for. Each Fields method serves both reading and writing, with extra steps after a read to
 * bring derived state back in line.
 */
#include "platform/render/renderers.h"

#include <algorithm>

#include "platform/core/resources.h"

namespace eng {

namespace {
// Active-and-enabled lists with O(1) removal: each item remembers its slot.
template <class T>
void ListAdd(std::vector<T*>& list, T* item, std::int32_t& slot) {
    // A slot of -1 means "not listed", so a second activation adds nothing.
    if (slot >= 0) return;
    slot = static_cast<std::int32_t>(list.size());
    list.push_back(item);
}
// Fills the gap with the last item, so list order is not kept. Removing A from [A, B, C] gives [C,
// B], and C's slot becomes 0.
template <class T, class SlotOf>
void ListRemove(std::vector<T*>& list, std::int32_t& slot, SlotOf slotOf) {
    if (slot < 0) return;
    auto i = static_cast<std::size_t>(slot);
    T* last = list.back();
    list[i] = last;
    slotOf(last) = slot;
    list.pop_back();
    // Must come last: when the item is itself the last one, slotOf(last) is this same variable and
    // has just been written.
    slot = -1;
}
std::vector<MeshDrawer*>& MeshList() {
    static std::vector<MeshDrawer*> l;
    return l;
}
std::vector<LineDrawer*>& LineList() {
    static std::vector<LineDrawer*> l;
    return l;
}
std::vector<Light*>& LightList() {
    static std::vector<Light*> l;
    return l;
}
}  // namespace

// ---- MeshDrawer ----

MeshDrawer::MeshDrawer() = default;
// Covers destruction while still active; after an ordinary deactivation the slot is -1 and this
// does nothing.
MeshDrawer::~MeshDrawer() { OnDeactivated(); }

void MeshDrawer::OnActivated() { ListAdd(MeshList(), this, listSlot_); }
void MeshDrawer::OnDeactivated() { ListRemove(MeshList(), listSlot_, [](MeshDrawer* r) -> std::int32_t& { return r->listSlot_; }); }
// This is the live list, so activating or deactivating a drawer while looping over it changes what
// is being looped over.
const std::vector<MeshDrawer*>& MeshDrawer::All() { return MeshList(); }

void MeshDrawer::SetSharedMaterial(const Ref<Material>& m) {
    if (materials_.empty()) materials_.push_back(m);
    else materials_[0] = m;
}

void MeshDrawer::SetSharedMaterials(MaterialList m) { materials_ = std::move(m); }

// Returns the slot's material if this drawer already owns it, otherwise puts a copy in the slot.
// Copies stay in instances_ until the drawer is destroyed, so a returned pointer outlives a later
// change of the slot's material.
Material* MeshDrawer::OwnInstance(std::size_t slot) {
    if (materials_.size() <= slot) materials_.resize(slot + 1);
    Material* current = materials_[slot].Get();
    for (const auto& own : instances_)
        if (own.get() == current) return current;
    Ref<Material> fallback = Resources::Load<Material>("Default-Material");
    const Material* source = current ? current : fallback.Get();
    std::unique_ptr<Material> copy = source ? Material::Instantiate(*source) : std::make_unique<Material>();
    Material* raw = copy.get();
    instances_.push_back(std::move(copy));
    materials_[slot] = Ref<Material>(raw);
    return raw;
}

Material* MeshDrawer::GetMaterial() { return OwnInstance(0); }

std::vector<Material*> MeshDrawer::GetMaterials() {
    std::vector<Material*> out;
    // At least one slot is visited, so a drawer without materials still yields one instance.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, materials_.size()); ++i) out.push_back(OwnInstance(i));
    return out;
}

Bounds MeshDrawer::WorldBounds() const {
    const Transform& t = GetTransform();
    Mesh* m = mesh.Get();
    if (!m) return Bounds{t.Position(), Vector3(0)};
    const Bounds& b = m->GetBounds();
    Matrix4 xf = t.LocalToWorld();
    // Extents of a transformed box: |M| applied to the local extents.
    Vector3 c(xf * Vector4(b.center, 1));
    glm::mat3 a(xf);
    // glm matrices are indexed column first, so a[j][i] is row i, column j. Absolute values stop
    // rotated axes from cancelling: extents (1, 2, 3) turned 90 degrees about z give (2, 1, 3).
    Vector3 e(0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e[i] += std::abs(a[j][i]) * b.extents[j];
    return Bounds{c, e};
}

void MeshDrawer::Fields(Archive& ar) {
    Field(ar, "mesh", mesh);
    Field(ar, "shadowRadius", shadowRadius);
    Ref<Material> single = sharedMaterial();
    Ref<Material> before = single;
    Field(ar, "material", single);
    Field(ar, "materials", materials_);
    // "material" is shorthand for slot 0. It overrides the list just read only if it differs from
    // the value before reading; otherwise "materials" stands.
    if (ar.Reading() && !(single == before)) SetSharedMaterial(single);
}

// ---- SkinnedMeshDrawer ----

float SkinnedMeshDrawer::GetBlendShapeWeight(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < weights_.size() ? weights_[static_cast<std::size_t>(index)] : 0.0f;
}

void SkinnedMeshDrawer::SetBlendShapeWeight(int index, float weight) {
    Mesh* m = mesh.Get();
    if (!m || index < 0 || index >= m->BlendShapeCount()) return;
    // Weights are stored only once one is set, so the array can be shorter than the shape list;
    // missing entries count as 0.
    if (weights_.size() < m->blendShapes.size()) weights_.resize(m->blendShapes.size(), 0.0f);
    if (weights_[static_cast<std::size_t>(index)] == weight) return;
    weights_[static_cast<std::size_t>(index)] = weight;
    dirty_ = true;
}

const Mesh* SkinnedMeshDrawer::DeformedMesh() {
    Mesh* m = mesh.Get();
    if (!m) return nullptr;
    bool any = false;
    for (float w : weights_) any = any || w != 0.0f;
    if (!any) return m;
    if (!deformed_) deformed_ = std::make_unique<Mesh>();
    // The cached result is reused until a weight changes or the vertex counts differ.
    if (!dirty_ && deformed_->positions.size() == m->positions.size()) return deformed_.get();
    Mesh& d = *deformed_;
    // Each rebuild starts from the undeformed mesh, so offsets never pile up from one blend to the
    // next.
    d.positions = m->positions;
    d.normals = m->normals;
    d.uvs = m->uvs;
    d.colors = m->colors;
    d.indices = m->indices;
    for (std::size_t s = 0; s < m->blendShapes.size() && s < weights_.size(); ++s) {
        // Weight 50 gives 0.5, so a delta of (0, 2, 0) moves the vertex up by 1.
        const float w = weights_[s] / 100.0f;
        if (w == 0.0f) continue;
        const BlendShape& shape = m->blendShapes[s];
        for (std::size_t i = 0; i < d.positions.size() && i < shape.deltaPositions.size(); ++i) d.positions[i] += shape.deltaPositions[i] * w;
        for (std::size_t i = 0; i < d.normals.size() && i < shape.deltaNormals.size(); ++i) d.normals[i] += shape.deltaNormals[i] * w;
    }
    d.MarkChanged();
    dirty_ = false;
    return deformed_.get();
}

void SkinnedMeshDrawer::Fields(Archive& ar) {
    MeshDrawer::Fields(ar);
    Field(ar, "blendShapeWeights", weights_);
    // Reading fills weights_ without going through SetBlendShapeWeight, so the rebuild has to be
    // requested here.
    if (ar.Reading()) dirty_ = true;
}

// ---- LineDrawer ----

LineDrawer::LineDrawer() = default;
LineDrawer::~LineDrawer() { OnDeactivated(); }
void LineDrawer::OnActivated() { ListAdd(LineList(), this, listSlot_); }
void LineDrawer::OnDeactivated() { ListRemove(LineList(), listSlot_, [](LineDrawer* r) -> std::int32_t& { return r->listSlot_; }); }
const std::vector<LineDrawer*>& LineDrawer::All() { return LineList(); }

void LineDrawer::SetPositionCount(int n) {
    count_ = std::max(0, n);
    // Keeps points_ at least count_ long, which the other methods index by. Shrinking leaves the
    // old points in place: going from 5 to 2 and back to 5 brings them back.
    if (points_.size() < static_cast<std::size_t>(count_)) points_.resize(static_cast<std::size_t>(count_), Vector3(0));
}

void LineDrawer::SetPositions(std::span<const Vector3> points) {
    std::size_t n = std::min(points.size(), static_cast<std::size_t>(count_));
    std::copy_n(points.begin(), n, points_.begin());
}

void LineDrawer::SetPosition(int index, const Vector3& p) {
    if (index >= 0 && index < count_) points_[static_cast<std::size_t>(index)] = p;
}

Vector3 LineDrawer::GetPosition(int index) const {
    return index >= 0 && index < count_ ? points_[static_cast<std::size_t>(index)] : Vector3(0);
}

void LineDrawer::Fields(Archive& ar) {
    Field(ar, "startWidth", startWidth);
    Field(ar, "endWidth", endWidth);
    Field(ar, "colorGradient", colorGradient);
    Field(ar, "material", material);
    Field(ar, "useWorldSpace", useWorldSpace);
    std::vector<Vector3> pts(points_.begin(), points_.begin() + count_);
    int count = count_;
    Field(ar, "positions", pts);
    Field(ar, "positionCount", count);
    if (ar.Reading()) {
        // Three positions with a count of 2 give 3, so no listed point is dropped; with a count of
        // 5, the last two keep their stored values.
        if (static_cast<std::size_t>(count) < pts.size()) count = static_cast<int>(pts.size());
        // The count goes first because SetPositions copies no more than count_ points.
        SetPositionCount(count);
        SetPositions(pts);
    }
}

// ---- Light ----

void Light::OnActivated() {
    auto& l = LightList();
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}
void Light::OnDeactivated() {
    auto& l = LightList();
    // Erasing keeps the order, unlike the swap used for drawers, because Main takes the front: the
    // light that has been active longest.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}
Light::~Light() { OnDeactivated(); }
Light* Light::Main() { return LightList().empty() ? nullptr : LightList().front(); }

void Light::Fields(Archive& ar) {
    Field(ar, "color", color);
    Field(ar, "intensity", intensity);
    Field(ar, "ambientSky", ambientSky);
    Field(ar, "ambientGround", ambientGround);
}

}  // namespace eng
