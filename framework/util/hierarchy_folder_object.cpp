#include "framework/util/hierarchy_folder_object.h"

void HierarchyFolderObject::Fields(eng::Archive& ar) {
    eng::Field(ar, "ChildrenActiveState", ChildrenActiveState);
    eng::Field(ar, "GroupSize", GroupSize);
    eng::Field(ar, "ExecutionTime", ExecutionTime);
}

void HierarchyFolderObject::OnCreated() {
    if (ExecutionTime == Execution::ViaScript) return;
    Flatten();
    eng::Destroy(this);
}

void HierarchyFolderObject::Flatten() {
    eng::Transform& folder = GetTransform();
    const int count = folder.ChildCount();
    if (count == 0) return;

    // While the folder is being created its children are not yet marked active: whether
    // a child is active in the hierarchy is its own flag under an active folder.
    const bool folderActive = Owner().ActiveInTree();
    for (int i = count - 1; i >= 0; --i) {
        eng::SceneObject& child = folder.GetChild(i)->Owner();
        switch (ChildrenActiveState) {
            case ActiveState::False: child.SetActive(false); break;
            case ActiveState::True: child.SetActive(true); break;
            case ActiveState::InheritFromActiveInTree: child.SetActive(child.ActiveSelf() && folderActive); break;
            case ActiveState::DontChange: break;
        }
    }

    if (GroupSize < 2) {
        folder.DetachChildren();
        return;
    }
    // Groups go where the folder lives, also when that is the persistent scene.
    eng::Engine* engine = eng::Engine::Current();
    const bool persistent = engine && Owner().GetScene() == engine->PersistentScene();
    eng::Transform* group = nullptr;
    int inGroup = 0;
    for (int i = count - 1; i >= 0; --i) {
        if (!group || inGroup == GroupSize) {
            eng::SceneObject* o = eng::CreateObject(Owner().Name());
            if (persistent) eng::KeepAcrossLoads(o);
            group = &o->GetTransform();
            inGroup = 0;
        }
        folder.GetChild(i)->SetParent(group, /*keepWorld*/ true);
        ++inGroup;
    }
}
