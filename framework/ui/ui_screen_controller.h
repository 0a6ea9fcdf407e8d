#pragma once
// The behaviour of one UI screen: a component on the screen's root, beside its `UIScreen`,
// that holds the screen's references (set in the screen's own file), wires its buttons
// and runs the steps its elements take when they show or hide. The UI module attaches
// every screen's controller in its when-created step, after it has grouped the elements,
// and stays the one door others use: its Show / Hide and its screen operations reach the
// controllers. A screen's canvas is switched off while nothing on it shows, so a
// controller runs its timed routines on the module, which is always on.
#include "framework/ui/ui_element.h"
#include "platform/core/engine.h"

namespace HalyardNamespace {

class UIModule;

class UIScreenController : public eng::Component {
public:
    // Wires the screen to `ui` (once, in the module's when-created step).
    void Attach(UIModule& ui);
    // An element of the module was shown or hidden (every element: a controller picks its own).
    virtual void OnElementShown(UIElementType) {}
    virtual void OnElementHidden(UIElementType) {}

protected:
    virtual void OnAttached() {}
    // The module this screen belongs to; null before Attach or once the module is gone.
    UIModule* Ui() const;

private:
    eng::Ref<eng::Component> ui_;
};

}  // namespace HalyardNamespace
