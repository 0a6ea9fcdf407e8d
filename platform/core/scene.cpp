/*
 * Implements the object tree: components, the transform hierarchy, scene objects with their tag
 * lists, and the passing of active state down the tree. A parent or scene owns its objects through
 * unique_ptr lists, and reparenting moves that ownership. World matrices are computed lazily: a
 * mark flows down to children, and a later read refreshes upward through the ancestors before
 * caching. Changes to the active flag, the parent or the tree end in RecomputeActive, which runs
 * creation and activation hooks through the engine. Those hooks can change the same objects, so
 * flags are set before the calls and read again after them.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/assert.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace eng {

// ---- Component ----

Component::~Component() = default;

Transform& Component::GetTransform() const { return owner_->GetTransform(); }
const std::string& Component::Name() const { return owner_->Name(); }
// The type is looked up on first use and cached; a type the registry does not know is added then.
// typeid sees the dynamic type only once construction is complete, so a call from a base
// constructor would cache the base type.
const TypeInfo& Component::Type() const {
    if (!type_) {
        TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(*this)));
        SetType(info ? info : &TypeRegistry::Add(std::type_index(typeid(*this))));
    }
    return *type_;
}

// Const because Type() fills the cache from const code. Both fields change together, and index 0
// goes with a null type.
void Component::SetType(const TypeInfo* type) const {
    type_ = type;
    typeIndex_ = type ? type->index : 0;
}

bool Component::IsActiveAndEnabled() const { return enabled_ && owner_ && owner_->ActiveInTree(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    Engine* e = Engine::Current();
    // On an inactive or not yet created component only the flag changes. SetActiveInTree reads it
    // when the object becomes active and activates the component then.
    if (!e || !owner_ || !owner_->ActiveInTree() || !created_) return;
    if (on) e->OnComponentActivated(this);
    else e->OnComponentDeactivated(this);
}

// The routine runs up to its first wait inside this call, so it may already have ended when the
// handle comes back. Without an engine or an active owner the handle is empty and the unstarted
// coroutine is destroyed with its Routine.
RoutineHandle Component::StartRoutine(Routine routine) {
    Engine* e = Engine::Current();
    if (!e) return {};
    if (!owner_ || !owner_->ActiveInTree()) {
        Log::Warning("Routine not started: " + Name() + " is inactive");
        return {};
    }
    return e->Routines().Start(this, std::move(routine));
}
void Component::StopRoutine(const RoutineHandle& h) {
    if (Engine* e = Engine::Current()) e->Routines().Stop(h);
}
void Component::StopAllRoutines() {
    if (Engine* e = Engine::Current()) e->Routines().StopAllOf(this);
}

// ---- Transform ----

Transform* Transform::Parent() const {
    SceneObject* p = Owner().parent_;
    return p ? &p->GetTransform() : nullptr;
}

// Relies on one rule: below a dirty transform everything is dirty too. It holds because Refresh
// cleans the parent before the child, so the walk can stop at the first transform already marked.
void Transform::MarkWorldDirty() {
    if (worldDirty_) return;
    worldDirty_ = true;
    // Children nobody read since the last mark are dirty still: a soldier moved every
    // frame does not visit its guns and their parts.
    if (!childClean_) return;
    // Cleared before the walk; the next child to refresh sets it again.
    childClean_ = false;
    for (const auto& child : Owner().children_) child->GetTransform().MarkWorldDirty();
}

void Transform::Refresh() const {
    // Applied right to left: scale, then rotation, then translation. With scale 2, no rotation and
    // position 3 on x, the local point 1 lands at 5.
    const Matrix4 local = glm::translate(Matrix4(1), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Matrix4(1), localScale_);
    if (const Transform* p = Parent()) {
        const Matrix4& parentWorld = p->World();  // cleans the parent (and its ancestors) first
        // Tells the parent that a child now holds a clean cache. Without it the parent's next mark
        // would skip its children and this matrix would go stale.
        p->childClean_ = true;
        world_ = parentWorld * local;
        worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
        // Folds the ancestors' versions into one number that wraps on overflow. The factor keeps
        // levels apart: a plain sum would give 3 both for own 1 with parent 2 and for own 2 with
        // parent 1.
        ancestorVersions_ = p->ancestorVersions_ + p->version_ * 2654435761u;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        ancestorVersions_ = 0;
    }
    worldDirty_ = false;
}

const Matrix4& Transform::World() const {
    if (worldDirty_) Refresh();
    return world_;
}

// Refreshes first because an ancestor's change reaches ancestorVersions_ only there. Compare
// results for equality, not order, since the sum can wrap.
std::uint32_t Transform::Version() const {
    if (worldDirty_) Refresh();
    return version_ + ancestorVersions_;
}

Matrix4 Transform::LocalToWorld() const { return World(); }

// Needs only the parent's matrix, so this transform stays dirty and is not refreshed for a
// position read.
Vector3 Transform::Position() const {
    if (Transform* p = Parent()) return Vector3(p->World() * Vector4(localPosition_, 1.0f));
    return localPosition_;
}

void Transform::SetPosition(const Vector3& pos) {
    if (Transform* p = Parent()) SetLocalPosition(p->InverseTransformPoint(pos));
    else SetLocalPosition(pos);
}

Quaternion Transform::Rotation() const {
    if (!Owner().parent_) return localRotation_;
    if (worldDirty_) Refresh();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    // Removes the parent's rotation from the left. With the parent at 90 degrees about y and a
    // wanted 120 about y, the local rotation becomes 30.
    if (Transform* p = Parent()) SetLocalRotation(glm::inverse(p->Rotation()) * q);
    else SetLocalRotation(q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

// Multiplies local scales per axis up to the root and ignores rotation, so it is exact only where
// no rotated ancestor skews the axes. Local 2 under a parent of 3 gives 6.
Vector3 Transform::LossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = Parent(); p; p = p->Parent()) s *= p->localScale_;
    return s;
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& up) {
    Vector3 d = worldPoint - Position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (math::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(math::LookRotation(d, up));
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(World() * Vector4(p, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(glm::inverse(World()) * Vector4(p, 1.0f));
}

int Transform::ChildCount() const { return static_cast<int>(Owner().children_.size()); }

Transform* Transform::GetChild(int index) const {
    auto& ch = Owner().children_;
    if (index < 0 || index >= static_cast<int>(ch.size())) return nullptr;
    return &ch[static_cast<std::size_t>(index)]->GetTransform();
}

Transform* Transform::Find(std::string_view name) const {
    for (auto& c : Owner().children_)
        if (c->Name() == name) return &c->GetTransform();
    return nullptr;
}

Transform* Transform::Root() const {
    const Transform* t = this;
    while (Transform* p = t->Parent()) t = p;
    return const_cast<Transform*>(t);
}

// A transform counts as its own child here, which lets SetParent refuse both a cycle and parenting
// to itself with one test.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    SceneObject& self = Owner();
    if (parent == Parent()) return;
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("Cannot parent " + self.Name() + " under its own child");
        return;
    }
    // The world pose has to be read before detaching, because each of these getters walks the
    // current parent chain.
    Vector3 wp = Position();
    Quaternion wr = Rotation();
    Vector3 ws = LossyScale();
    Scene* scene = self.GetScene();
    Report();  // while still under the old parent, which loses a child

    std::unique_ptr<SceneObject> owned;
    if (SceneObject* old = self.parent_) {
        auto& ch = old->children_;
        auto it = std::find_if(ch.begin(), ch.end(), [&](auto& u) { return u.get() == &self; });
        SF_ASSERT(it != ch.end(), "an object is missing from its parent's children");
        owned = std::move(*it);
        ch.erase(it);
        self.parent_ = nullptr;
        // The cached matrix still includes the old parent, so it is marked even if the object ends
        // up as a root.
        MarkWorldDirty();
    } else if (scene) {
        auto& roots = scene->roots_;
        auto it = scene->FindRoot(&self);
        if (it == roots.end()) return;
        owned = std::move(*it);
        roots.erase(it);
    } else {
        return;  // not attached anywhere: nothing owns it yet
    }
    // Only roots carry a scene pointer; GetScene climbs to the root to find it.
    self.scene_ = nullptr;

    if (parent) {
        self.parent_ = &parent->Owner();
        MarkWorldDirty();
        parent->Owner().children_.push_back(std::move(owned));
    } else {
        // Becomes a root of the scene it was in (the active scene for new objects).
        Scene* target = scene ? scene : (Engine::Current() ? Engine::Current()->ActiveScene() : nullptr);
        self.scene_ = target;
        if (target) target->roots_.push_back(std::move(owned));
    }
    if (keepWorld) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent ? parent->LossyScale() : Vector3(1);
        // Divides out the new parent's scale: world 6 under a parent of 3 becomes local 2. On an
        // axis where the parent's scale is zero the world value is kept, which avoids a division
        // by zero.
        SetLocalScale(Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    Touch();
    // Runs last, so hooks fired by a change of active state see the object in its new place with
    // its final pose.
    self.RecomputeActive();
}

void Transform::DetachChildren() {
    while (ChildCount() > 0) GetChild(ChildCount() - 1)->SetParent(nullptr, true);
}

int Transform::GetSiblingIndex() const {
    const SceneObject& self = Owner();
    // A detached object falls back to its own child list purely to have a list to search; it is
    // never in there, so the answer is 0.
    const auto& list = self.parent_ ? self.parent_->children_ : (self.GetScene() ? self.GetScene()->roots_ : self.children_);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &self) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject& self = Owner();
    ObjectList* list = nullptr;
    if (self.parent_) list = &self.parent_->children_;
    else if (Scene* s = self.GetScene()) list = &s->roots_;
    if (!list) return;
    int cur = GetSiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (cur == index) return;
    auto owned = std::move((*list)[static_cast<std::size_t>(cur)]);
    list->erase(list->begin() + cur);
    // After the erase, index is the final position: moving A from 0 to 2 in A B C D leaves B C D,
    // then B C A D.
    list->insert(list->begin() + index, std::move(owned));
    Report();
}

// The huge index is clamped to the last position.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// ---- SceneObject ----

SceneObject::SceneObject(std::string name) : SceneObject(std::string_view(name), 1, 0) {}

// The counts only reserve capacity. The transform is wired by hand as the first component, without
// hooks; its OnCreated waits for the first activation. Being first, it is also destroyed last, as
// the destructor pops from the back.
SceneObject::SceneObject(std::string_view name, std::size_t components, std::size_t children) {
    components_.reserve(components);
    children_.reserve(children);
    SetNameText(name);
    auto t = std::unique_ptr<Transform>(new Transform());
    transform_ = t.get();
    t->owner_ = this;
    t->SetType(&EnsureType<Transform>());
    components_.push_back(std::move(t));
}

namespace {

constexpr std::string_view kUntagged = "Untagged";

// Lets the map be searched with a string_view without building a temporary string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct TagIndex {
    std::unordered_map<std::string, std::vector<SceneObject*>, TextHash, std::equal_to<>> byTag;
    std::uint64_t next = 0;
};
// Never destroyed: objects that outlive static destruction still leave it safely.
TagIndex& Tags() {
    static TagIndex* index = new TagIndex();
    return *index;
}

}  // namespace

// The list is live and changes with SetTag and destruction, so do not change tags while walking
// it. Emptied lists stay in the map, so the reference itself remains usable. Swap-removal disturbs
// the sequence; sort by tagOrder_ where order matters.
const std::vector<SceneObject*>& SceneObject::Tagged(std::string_view tag) {
    static const std::vector<SceneObject*> none;
    auto& byTag = Tags().byTag;
    auto it = byTag.find(tag);
    return it == byTag.end() ? none : it->second;
}

void SceneObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    // Must come before tag_ changes, since Unindex finds the list by the old tag.
    Unindex();
    tag_ = std::move(tag);
    ++tagVersion_;
    if (tag_ != kUntagged) {
        auto& list = Tags().byTag[tag_];
        tagSlot_ = list.size();
        tagOrder_ = ++Tags().next;
        list.push_back(this);
    }
}

void SceneObject::Unindex() {
    if (tag_ == kUntagged) return;
    // Swap-remove: the order lives in tagOrder_.
    auto& list = Tags().byTag.find(tag_)->second;
    // Removing A from A B C moves C into slot 0 and updates C's tagSlot_, leaving C B. If this
    // object is itself the last, the two assignments change nothing.
    list[tagSlot_] = list.back();
    list[tagSlot_]->tagSlot_ = tagSlot_;
    list.pop_back();
}

SceneObject::~SceneObject() {
    // Children first, then components in reverse order; hooks have already run.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
    Unindex();
}

// Searches from the back, so recently appended roots are found quickly; returns end() if the
// object is not a root here.
ObjectList::iterator Scene::FindRoot(const SceneObject* root) {
    for (auto it = roots_.end(); it != roots_.begin();) {
        --it;
        if (it->get() == root) return it;
    }
    return roots_.end();
}

Scene* SceneObject::GetScene() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->scene_;
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount) {
        Log::Error("Layer out of range on " + Name() + ": " + std::to_string(layer));
        return;
    }
    layer_ = layer;
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.createComponent) {
        Log::Error("Cannot add component of type " + type.name + " to " + Name());
        return nullptr;
    }
    // Companions go in first, so they are already attached when this component's OnCreated runs.
    AddCompanions(type);
    auto c = type.createComponent();
    Component* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
}

void SceneObject::AddCompanions(const TypeInfo& type) {
    for (TypeInfo* companion : type.companions) {
        bool has = false;
        // The match is on the exact type, so a subtype does not count, and neither does a
        // component being destroyed. Missing ones go through AddComponent, which brings in their
        // own companions too.
        for (auto& c : components_)
            if (!c->destroying_ && &c->Type() == companion) has = true;
        if (!has) AddComponent(*companion);
    }
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    c->Type();
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (activeInTree_) {
        if (!raw->created_) {
            // Set before the hook, so activation triggered from inside OnCreated does not create
            // the component a second time.
            raw->created_ = true;
            raw->OnCreated();
        }
        // Everything is tested again because OnCreated may have disabled the component, destroyed
        // it or deactivated the object.
        if (raw->enabled_ && !raw->destroying_ && activeInTree_)
            if (Engine* e = Engine::Current()) e->OnComponentActivated(raw);
    }
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RecomputeActive();
}

// A changed state is spread by SetActiveInTree. An unchanged inactive object has nothing active
// below it and stops here, while an unchanged active one still lets its children check themselves.
void SceneObject::RecomputeActive() {
    bool parentActive;
    if (parent_) parentActive = parent_->activeInTree_;
    else parentActive = scene_ && scene_->IsLive();
    bool now = activeSelf_ && parentActive;
    if (now != activeInTree_) SetActiveInTree(now);
    else if (!now) return;
    else
        for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RecomputeActive();
}

// Activation runs pre-order: this object's components in order, then its children.
void SceneObject::SetActiveInTree(bool v) {
    activeInTree_ = v;
    Engine* e = Engine::Current();
    if (v) {
        // Walks by index because a hook may add components and reallocate the vector. The loop
        // ends as soon as a hook deactivates the object.
        for (std::size_t i = 0; i < components_.size() && activeInTree_; ++i) {
            Component* c = components_[i].get();
            if (c->destroying_) continue;
            if (!c->created_) {
                c->created_ = true;
                c->OnCreated();
            }
            if (c->enabled_ && activeInTree_ && e) e->OnComponentActivated(c);
        }
    } else {
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (e) {
                // Stops routines even on disabled components, since disabling alone leaves them
                // running; the deactivation hook is only for those that were activated.
                e->Routines().StopAllOf(c);
                if (c->activated_) e->OnComponentDeactivated(c);
            }
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        SceneObject* ch = children_[i].get();
        // Reads activeInTree_ rather than v, because a hook above may have flipped it meanwhile.
        bool childNow = ch->activeSelf_ && activeInTree_;
        if (childNow != ch->activeInTree_) ch->SetActiveInTree(childNow);
    }
}

// ---- Scene ----

Scene::~Scene() = default;

}  // namespace eng
