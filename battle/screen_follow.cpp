/*
 * Projects the target's world point through the main camera, converts that screen point into the
 * parent rect's local space and writes it as this element's anchor offset. When any link is
 * missing, the offset keeps its last value.
 */
#include "battle/screen_follow.h"

#include "platform/render/camera.h"

void ScreenFollow::Fields(eng::Archive& ar) {
    eng::Field(ar, "_target", _target);
    eng::Field(ar, "_worldOffset", _worldOffset);
}

bool ScreenFollow::Follow() {
    eng::SceneObject* target = _target.Get();
    eng::Camera* cam = eng::Camera::Main();
    auto* rt = GetComponent<eng::ui::UiRect>();
    eng::Transform* parentTransform = GetTransform().Parent();
    auto* parent = parentTransform ? parentTransform->Owner().GetComponent<eng::ui::UiRect>() : nullptr;
    if (!target || !cam || !rt || !parent) return false;
    const eng::Vector3 s = cam->WorldToScreenPoint(target->GetTransform().Position() + _worldOffset);
    if (s.z <= 0) return false;  // behind the camera
    eng::Vector2 local;
    if (!parent->ScreenPointToLocalPoint(eng::Vector2(s.x, s.y), local)) return false;
    // Local to the parent's pivot; the anchored position counts from the anchor point.
    const eng::Rect r = parent->GetRect();
    // With a parent rect starting at x -540, width 1080 and anchor 0.5, the anchor lies at 0; a
    // local x of 40 gives offset 40.
    const eng::Vector2 anchor(r.x + rt->AnchorMin().x * r.width, r.y + rt->AnchorMin().y * r.height);
    rt->SetAnchorOffset(local - anchor);
    return true;
}
