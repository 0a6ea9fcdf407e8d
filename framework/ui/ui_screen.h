#pragma once
// A screen of the framework's UI in a blueprint file of its own.
//
// The UI module's object in the "Halyard" blueprint holds every screen as a child instance,
// one line each: {"blueprint": "UI_MainMenu"}. A screen's root carries a canvas (one
// canvas per screen: it is switched off while none of its elements shows) and this
// component, which hands the module what lives in the file:
//
//   {"type": "UIScreen", "controller": "#menu",
//    "uiElements": [{"m_type": "MainMenu", "m_navigationHandler": "#menuGroup"}],
//    "bindings": [{"module": "ShopModule", "field": "closeButton", "target": "#close"}]},
//   {"type": "MainMenuScreen", "id": "menu", "startLevelButton": "#play", ...}
//
// - `uiElements` join the module's own list, screens in child order after the module's.
// - `controller` is the screen's own component (ui_screen_controller.h), which holds its
//   references and its behaviour; the UI module attaches it once the elements are grouped.
// - `bindings` fill reference fields of a module by their serialized field name, with
//   references local to the screen's file; "targets" fills a list of references. The
//   module is the UI module unless "module" names another module's type. A module takes
//   its bindings in its own when-created step (the UI module's before it groups its
//   elements), so code reads them as if the host blueprint had set them.
// - A binding whose field the module does not have, or whose target does not fit the
//   field's type, is one error line naming the screen and the field.
#include <string>
#include <vector>

#include "framework/ui/ui_element.h"
#include "framework/ui/ui_screen_controller.h"
#include "platform/core/engine.h"

namespace HalyardNamespace {

struct UIScreenBinding {
    std::string module;  // a module's type name; empty: the UI module
    std::string field;
    eng::Ref<eng::Object> target;
    std::vector<eng::Ref<eng::Object>> targets;
    void Fields(eng::Archive& ar);
};

class UIScreen : public eng::Component {
public:
    eng::Ref<UIScreenController> controller;
    std::vector<UIElement> uiElements;
    std::vector<UIScreenBinding> bindings;
    void Fields(eng::Archive& ar) override;
};

// The screens at or under `root`, in hierarchy order.
void CollectScreens(const eng::SceneObject& root, std::vector<UIScreen*>& out);

// Fills `module`'s reference fields from the bindings of every screen under `screensRoot`
// that name `moduleType` (empty: the UI module). Returns the number of fields set.
int ApplyScreenBindings(eng::Component& module, const eng::SceneObject& screensRoot, const std::string& moduleType = {});

// Sets one reference field (or list of references) of `target` by its serialized name.
// False when `target` has no such field or the object does not fit its type.
bool SetReferenceField(eng::Object& target, const char* field, eng::Object* value);
bool SetReferenceListField(eng::Object& target, const char* field, const std::vector<eng::Ref<eng::Object>>& values);

}  // namespace HalyardNamespace
