/*
 * Sets reference fields on a live component by running the component's own Fields through an
 * archive that writes chosen objects instead of loaded data. ApplyScreenBindings gathers the
 * screens under a root, picks the bindings meant for one module type and hands each to
 * SetReferenceField or SetReferenceListField. Both build a ReferenceSetter and pass it to Apply,
 * which reads the outcome from the setter's two flags, so a setter serves one field and one run.
 */
#include "framework/ui/ui_screen.h"

#include <cstring>

#include "framework/ui/ui_module.h"
#include "platform/core/log.h"

namespace HalyardNamespace {

void UIScreenBinding::Fields(eng::Archive& ar) {
    eng::Field(ar, "module", module);
    eng::Field(ar, "field", field);
    eng::Field(ar, "target", target);
    eng::Field(ar, "targets", targets);
}

void UIScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "controller", controller);
    eng::Field(ar, "uiElements", uiElements);
    eng::Field(ar, "bindings", bindings);
}

void UIScreenController::Attach(UIModule& ui) {
    // Stored before OnAttached runs, so an override can already call Ui(). The downcast in Ui()
    // holds because this is the one place that fills ui_, and it takes a UIModule.
    ui_ = eng::Ref<eng::Component>(static_cast<eng::Component*>(&ui));
    OnAttached();
}

UIModule* UIScreenController::Ui() const { return static_cast<UIModule*>(ui_.Get()); }

namespace {

// Walks a component's serialized fields and sets the one reference field (or list of
// references) named `field`, leaving every other field as it is.
class ReferenceSetter final : public eng::Archive {
public:
    ReferenceSetter(const char* field, eng::Object* value) : field_(field), value_(value) {}
    ReferenceSetter(const char* field, const std::vector<eng::Ref<eng::Object>>& values) : field_(field), values_(&values) {}

    bool found = false;  // a field of that name and shape exists
    bool fits = true;    // every target fit the field's type

    bool Reading() const override { return true; }
    void Value(const char*, bool&) override {}
    void Value(const char*, std::int32_t&) override {}
    void Value(const char*, std::int64_t&) override {}
    void Value(const char*, std::uint32_t&) override {}
    void Value(const char*, float&) override {}
    void Value(const char*, double&) override {}
    void Value(const char*, std::string&) override {}
    void Value(const char*, eng::Vector2&) override {}
    void Value(const char*, eng::Vector3&) override {}
    void Value(const char*, eng::Vector4&) override {}
    void Value(const char*, eng::Quaternion&) override {}
    void Value(const char*, eng::Color&) override {}
    void Enum(const char*, std::int32_t&, const std::vector<std::string_view>&) override {}

    // Inside the matched list the elements arrive without a name and take the targets in order.
    // Elsewhere a single value is written at depth 0 alone, so a reference of the same name inside
    // some other list is left as it is.
    void Reference(const char* name, const eng::RefBinding& ref) override {
        if (inList_) {
            if (name == nullptr && index_ < values_->size()) Set(ref, (*values_)[index_++].Get());
            return;
        }
        if (depth_ == 0 && !values_ && Is(name)) {
            found = true;
            Set(ref, value_);
        }
    }
    bool BeginStruct(const char*) override { return false; }  // nested records keep their fields
    void EndStruct() override {}
    // The size returned is the length the list is to take: a field holding five references and
    // bound to two targets answers 2, then receives targets 0 and 1 through Reference.
    std::size_t BeginList(const char* name, std::size_t currentSize) override {
        ++depth_;
        if (depth_ == 1 && values_ && Is(name)) {
            found = true;
            inList_ = true;
            index_ = 0;
            return values_->size();
        }
        return currentSize;  // a reading archive that answered 0 would empty the list
    }
    void EndList() override {
        --depth_;
        inList_ = false;
    }

private:
    bool Is(const char* name) const { return name && std::strcmp(name, field_) == 0; }
    // A null object clears the field and still counts as a fit. An object that does not resolve to
    // the field's type clears the field too, but turns fits off, so the caller gets false.
    void Set(const eng::RefBinding& ref, eng::Object* named) {
        eng::ObjectId carrier{};
        void* p = named ? ref.resolve(named, &carrier) : nullptr;
        if (named && !p) fits = false;
        *ref.id = p ? carrier : eng::ObjectId{};
        *ref.ptr = p;
    }

    const char* field_;
    eng::Object* value_ = nullptr;
    // Null means single-reference mode. The vector is borrowed from the caller and must outlive
    // the setter.
    const std::vector<eng::Ref<eng::Object>>* values_ = nullptr;
    int depth_ = 0;
    bool inList_ = false;
    std::size_t index_ = 0;
};

// A name that exists with the other shape also gives false: a single value aimed at a list field
// never sets found.
bool Apply(eng::Object& target, ReferenceSetter& setter) {
    auto* c = dynamic_cast<eng::Component*>(&target);
    if (!c) return false;
    c->Fields(setter);
    return setter.found && setter.fits;
}

}  // namespace

// Appends to `out` without clearing it, a parent ahead of its children.
void CollectScreens(const eng::SceneObject& o, std::vector<UIScreen*>& out) {
    if (auto* s = o.GetComponent<UIScreen>()) out.push_back(s);
    for (const auto& ch : o.Children()) CollectScreens(*ch, out);
}

bool SetReferenceField(eng::Object& target, const char* field, eng::Object* value) {
    ReferenceSetter s(field, value);
    return Apply(target, s);
}

bool SetReferenceListField(eng::Object& target, const char* field, const std::vector<eng::Ref<eng::Object>>& values) {
    ReferenceSetter s(field, values);
    return Apply(target, s);
}

int ApplyScreenBindings(eng::Component& module, const eng::SceneObject& screensRoot, const std::string& moduleType) {
    std::vector<UIScreen*> screens;
    CollectScreens(screensRoot, screens);
    int set = 0;
    for (UIScreen* screen : screens)
        for (const UIScreenBinding& b : screen->bindings) {
            // An exact match, so a binding with an empty module is taken only when moduleType is
            // empty as well.
            if (b.module != moduleType) continue;
            // A non-empty `targets` wins over `target`. When two screens bind the same field, the
            // later one's value stays and both are counted.
            const bool list = !b.targets.empty();
            const bool ok = list ? SetReferenceListField(module, b.field.c_str(), b.targets)
                                 : SetReferenceField(module, b.field.c_str(), b.target.Get());
            if (ok) ++set;
            else
                eng::Log::Error("UIScreen '" + screen->Owner().Name() + "': " + module.Type().name + " has no reference field '" + b.field +
                                "' that takes " + (list ? "these targets" : "this target"));
        }
    return set;
}

}  // namespace HalyardNamespace
