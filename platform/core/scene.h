#pragma once
// Scene objects, transforms and components.
//
// Lifecycle of a component, in the order the engine calls its hooks:
//   OnCreated      once, when its object is first active in the hierarchy (inside the
//                  clone, load or AddComponent call that made it so). Within one hierarchy
//                  parents run before children, components in the order they were added.
//   OnActivated    each time it becomes active and enabled (object active in hierarchy,
//                  component enabled), and when added or re-enabled while so.
//   OnStart        once, before its first OnUpdate: in the next frame's start step.
//   OnPhysicsStep  every fixed physics step (0.02 s) while active and started.
//   OnUpdate       every frame, by execution order then activation order.
//   OnAfterUpdate   every frame after all updates, routines and animation.
//   OnDeactivated  when it stops being active and enabled (and before OnDestroyed).
//   OnDestroyed    once, when the deferred destruction takes effect (only if created).
// Only types that override OnUpdate / OnAfterUpdate / OnPhysicsStep enter those lists.
// Deactivating an object ends every timed routine of its components; disabling a
// component alone does not.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/archive.h"
#include "platform/core/block_pool.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

class Engine;
class Scene;
class SceneObject;
class Transform;
struct TypeInfo;
struct Collision;
class Collider;
class Routine;
class RoutineHandle;
namespace detail { class Builder; class Cloner; }

constexpr int kIgnoreRaycastLayer = 2;
constexpr int kLayerCount = 32;

class Component;
class SceneObject;
// Children of an object, roots of a scene: their lists come from the block pool.
using ObjectList = std::vector<std::unique_ptr<SceneObject>, pool::Allocator<std::unique_ptr<SceneObject>>>;
template <class T> T* ComponentCast(Component* c);
template <class T> const T* ComponentCast(const Component* c);

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& Owner() const { return *owner_; }   // the scene object this lives on
    Transform& GetTransform() const;                 // shorthand for Owner().GetTransform()
    const std::string& Name() const;                 // the owner's name
    const TypeInfo& Type() const;                    // registered type information

    [[nodiscard]] bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    [[nodiscard]] bool IsActiveAndEnabled() const;
    bool WasCreated() const { return created_; }
    [[nodiscard]] bool IsDestroying() const { return destroying_; }

    // Lookups on the owner (results are for immediate use; store them as Ref).
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInParent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;

    // Timed routines owned by this component (see routine.h).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Hooks.
    virtual void OnCreated() {}
    virtual void OnActivated() {}
    virtual void OnStart() {}
    virtual void OnPhysicsStep() {}
    virtual void OnUpdate() {}
    virtual void OnAfterUpdate() {}
    virtual void OnDeactivated() {}
    virtual void OnDestroyed() {}
    // Physics events, delivered after each physics step to every component of the object.
    virtual void OnContactEnter(const Collision&) {}
    virtual void OnContactStay(const Collision&) {}
    virtual void OnContactExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    // Serialized fields (see archive.h).
    virtual void Fields(Archive&) {}

private:
    friend class SceneObject;
    friend class Engine;
    friend class RoutineScheduler;
    friend class HookList;
    friend class detail::Builder;
    friend class detail::Cloner;
    template <class T> friend T* ComponentCast(Component* c);
    void SetType(const TypeInfo* type) const;
    SceneObject* owner_ = nullptr;
    // Learnt on first use (Type() is const): a cache, not state.
    mutable const TypeInfo* type_ = nullptr;
    mutable std::uint32_t typeIndex_ = 0;  // type_'s index (0: not known yet)
    bool enabled_ = true;
    bool created_ = false;
    bool activated_ = false;  // OnActivated ran and OnDeactivated has not
    bool started_ = false;
    bool startQueued_ = false;
    bool destroying_ = false;
    std::int32_t hookSlot_[3] = {-1, -1, -1};  // index in the update, late and physics lists
    std::uint32_t routineHead_ = 0;             // first routine owned (0 = none)
};

// Position, rotation and scale, relative to the parent. Always the first component.
class Transform final : public Component {
public:
    // Local placement.
    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; Touch(); }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = glm::normalize(q); Touch(); }
    Vector3 LocalEulerAngles() const { return math::EulerAngles(localRotation_); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(math::Euler(e)); }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; Touch(); }

    // World placement.
    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const { return math::EulerAngles(Rotation()); }
    void SetEulerAngles(const Vector3& e) { SetRotation(math::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 LossyScale() const;
    Vector3 Forward() const { return Rotation() * Vector3(0, 0, 1); }
    Vector3 Right() const { return Rotation() * Vector3(1, 0, 0); }
    Vector3 Up() const { return Rotation() * Vector3(0, 1, 0); }
    void LookAt(const Vector3& worldPoint, const Vector3& up = Vector3(0, 1, 0));
    Matrix4 LocalToWorld() const;
    Matrix4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(Rotation()) * d; }

    // Hierarchy.
    Transform* Parent() const;
    // Re-parents; keepWorld keeps the world placement, otherwise the local values stay.
    void SetParent(Transform* parent, bool keepWorld = true);
    int ChildCount() const;
    Transform* GetChild(int index) const;
    Transform* Find(std::string_view name) const;  // a direct child by name
    Transform* Root() const;
    [[nodiscard]] bool IsChildOf(const Transform& other) const;   // other is this or an ancestor
    void DetachChildren();                          // children become scene roots
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Bumped on every change of this transform or any ancestor's; cheap change test.
    std::uint32_t Version() const;

    // A watched transform reports each change of its placement, its parent or its place
    // among its siblings to the one listener (set once by whoever follows them; none: off).
    using ChangeListener = void (*)(Transform& changed);
    static void SetChangeListener(ChangeListener listener) { changeListener_ = listener; }
    void SetWatched(bool on) { watched_ = on; }
    [[nodiscard]] bool Watched() const { return watched_; }

private:
    friend class Engine;  // also: a clone attached under a parent reports it
    friend class detail::Builder;
    friend class detail::Cloner;
    void Touch() {
        ++version_;
        MarkWorldDirty();
        Report();
    }
    void Report() {
        if (watched_ && changeListener_) changeListener_(*this);
    }
    static inline ChangeListener changeListener_ = nullptr;
    // Drops the world placement kept by this transform and its subtree: after a change of
    // its own values or of the object it hangs under.
    void MarkWorldDirty();
    // The world placement, worked out again first when something above changed.
    const Matrix4& World() const;
    void Refresh() const;
    Vector3 localPosition_{0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
    std::uint32_t version_ = 0;
    // Computed exactly as walking up the parents would, kept until this transform or an
    // ancestor changes. A clean transform has clean ancestors, so a dirty mark stops at
    // the first transform already dirty.
    mutable bool worldDirty_ = true;
    mutable bool childClean_ = false;  // a child worked its placement out since this was last marked
    mutable std::uint32_t ancestorVersions_ = 0;  // every ancestor's version_, folded as Version() folds them
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable Matrix4 world_{1};
    bool watched_ = false;
};

class SceneObject final : public Object {
public:
    explicit SceneObject(std::string name = "SceneObject");
    // With room for `components` components (the Transform counted) and `children` children.
    SceneObject(std::string_view name, std::size_t components, std::size_t children);
    ~SceneObject() override;

    Transform& GetTransform() const { return *transform_; }
    Scene* GetScene() const;

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);
    // Bumped whenever any object's tag changes: caches keyed by tag test it.
    static std::uint64_t TagVersion() { return tagVersion_; }
    // Every live object that carries `tag`, in the order they took it: a tag search visits
    // only these, never the whole scene. "Untagged" is not indexed (answers none).
    static const std::vector<SceneObject*>& Tagged(std::string_view tag);
    std::uint64_t TagOrder() const { return tagOrder_; }
    [[nodiscard]] bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer);

    [[nodiscard]] bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInTree() const { return activeInTree_; }
    void SetActive(bool active);
    [[nodiscard]] bool IsDestroying() const { return destroying_; }

    // Adds a component; its OnCreated / OnActivated run at once when the object is active.
    template <class T> T* AddComponent();
    Component* AddComponent(const TypeInfo& type);
    template <class T> T* GetComponent() const;
    template <class T> void GetComponents(std::vector<T*>& out) const;
    template <class T> T* GetComponentInParent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    std::size_t ComponentCount() const { return components_.size(); }
    Component* ComponentAt(std::size_t i) const { return components_[i].get(); }

    SceneObject* Parent() const { return parent_; }
    const ObjectList& Children() const { return children_; }

private:
    friend class Transform;
    friend class Engine;
    friend class Scene;
    friend class Loader;
    friend class Component;
    friend class detail::Builder;
    friend class detail::Cloner;
    void AttachComponent(std::unique_ptr<Component> c);
    void AddCompanions(const TypeInfo& type);  // required companions that are missing
    void SetActiveInTree(bool v);
    void RecomputeActive();
    void Unindex();  // leaves the index of its tag

    std::vector<std::unique_ptr<Component>, pool::Allocator<std::unique_ptr<Component>>> components_;  // [0] is the Transform
    Transform* transform_ = nullptr;
    SceneObject* parent_ = nullptr;
    ObjectList children_;
    Scene* scene_ = nullptr;  // set on roots; children ask their root
    std::string tag_ = "Untagged";
    static inline std::uint64_t tagVersion_ = 0;
    std::size_t tagSlot_ = 0;     // place in Tagged(tag_)
    std::uint64_t tagOrder_ = 0;  // when it took its tag
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInTree_ = false;
    bool destroying_ = false;
};

// A scene: an ordered list of root objects, the settings read from its file.
class Scene {
public:
    enum class Kind { Regular, Persistent, Assets };
    Scene(std::string name, int buildIndex, Kind kind) : name_(std::move(name)), buildIndex_(buildIndex), kind_(kind) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    Kind GetKind() const { return kind_; }
    [[nodiscard]] bool IsLive() const { return kind_ != Kind::Assets; }  // objects of the asset scene never run
    const ObjectList& Roots() const { return roots_; }
    const std::string& SettingsJson() const { return settings_; }  // the file's "settings" object
    void SetSettingsJson(std::string s) { settings_ = std::move(s); }
    // The file it was loaded from (empty for a scene made in code): errors in its settings name it.
    const std::string& File() const { return file_; }
    void SetFile(std::string file) { file_ = std::move(file); }

private:
    friend class Engine;
    friend class Transform;
    friend class SceneObject;
    std::string name_;
    int buildIndex_;
    Kind kind_;
    // Searched from the end, where objects made while the scene runs sit: finding and
    // removing a root costs the roots made after it, not every object of the scene.
    ObjectList::iterator FindRoot(const SceneObject* root);
    ObjectList roots_;
    std::string settings_;
    std::string file_;
};

// ---- templates ----

namespace detail {
// For one type T: whether each component type (by its index) is a T; 0 not known yet,
// 1 yes, -1 no. A failing dynamic_cast walks the class graph comparing type names, and a
// lookup over an object's components fails on most of them: each type pays it once.
template <class T> inline std::vector<std::int8_t> g_isA;
}  // namespace detail

// dynamic_cast<T*>(c), answered from a table after the first cast of c's type.
template <class T>
T* ComponentCast(Component* c) {
    if (!c) return nullptr;
    const std::uint32_t i = c->typeIndex_;
    std::vector<std::int8_t>& known = detail::g_isA<T>;
    if (i < known.size() && known[i] != 0) {
        if (known[i] < 0) return nullptr;
        if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
        else return dynamic_cast<T*>(c);
    }
    T* t = dynamic_cast<T*>(c);
    if (i) {
        if (i >= known.size()) known.resize(i + 1, 0);
        known[i] = t ? 1 : -1;
    }
    return t;
}
template <class T>
const T* ComponentCast(const Component* c) {
    return ComponentCast<T>(const_cast<Component*>(c));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->IsDestroying()) continue;
        if (auto* t = ComponentCast<T>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (includeInactive || activeInTree_) {
        if (T* t = GetComponent<T>()) return t;
    }
    for (const auto& ch : children_)
        if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

// How a reference named in data (an object, or a component) becomes a field of type T:
// the object itself, a component of T on it (or on the component's object), or none.
template <class T>
void* ResolveRef(Object* named, ObjectId* carrier) {
    if (!named) return nullptr;
    if (T* t = dynamic_cast<T*>(named)) {
        *carrier = named->Id();
        return t;
    }
    SceneObject* so = dynamic_cast<SceneObject*>(named);
    if (!so) {
        if (auto* c = dynamic_cast<Component*>(named)) so = &c->Owner();
    }
    if (!so) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
        *carrier = so->Id();
        return so;
    } else {
        for (std::size_t i = 0; i < so->ComponentCount(); ++i) {
            Component* c = so->ComponentAt(i);
            if (T* t = ComponentCast<T>(c)) {
                *carrier = c->Id();
                return t;
            }
        }
        return nullptr;
    }
}

template <class T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return owner_->GetComponentInChildren<T>(inc); }

}  // namespace eng
