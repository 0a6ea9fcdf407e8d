/*
 * Turns JSON text into object trees and data assets, copies live trees, and dumps them back to
 * JSON. A file's text is parsed once and kept, then a Builder makes every object and component
 * before it reads any component's fields, so references can point forward. The same Fields()
 * methods serve every direction: the archive handed to them decides whether values come from JSON,
 * go to JSON, or pass over a tape from an original to its clone. A shared Context carries the
 * place for error messages and the tables that resolve references. Errors inside a load are
 * thrown, then caught and logged at the outer calls, which return null or false.
 */
#include "platform/core/loader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <cmath>
#include <limits>
#include <utility>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/engine.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace eng {

using nlohmann::json;

namespace {

// Carries a message that already names the file and the place in it, so handlers log it as it
// stands. JSON library exceptions are caught separately because they need the file name put in
// front.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Packs an id into one sortable number, the index in the high 32 bits and the generation in the
// low ones: index 5, generation 2 gives 21474836482. The cast must come before the shift, or a
// 32-bit index would be shifted by its full width.
std::uint64_t Key(ObjectId id) { return (std::uint64_t(id.index) << 32) | id.generation; }

// Where we are, for error messages: file, object, component, field path.
struct Context {
    std::string file;
    // The object and component names follow the one being worked on, so code that moves to another
    // object must set them again before it can fail; an empty one is left out of the message.
    std::string object;
    std::string component;
    std::unordered_map<std::string, Object*> locals;       // "#id" targets
    std::unordered_map<std::uint64_t, Object*> remap;      // clone: original id -> copy
    bool strict = true;                                    // unknown keys are errors

    // Joins the parts that are set, from the outside in, as in "a.json: object 'Lamp': component
    // 'Light': field 'color': unknown field". It leaves by exception, so callers need no return
    // after it and half-built objects are freed by their owners on the way out.
    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
        std::string msg = file;
        if (!object.empty()) msg += ": object '" + object + "'";
        if (!component.empty()) msg += ": component '" + component + "'";
        if (!field.empty()) msg += ": field '" + field + "'";
        msg += ": " + problem;
        throw LoadError(msg);
    }
};

std::string TypeText(const json& j) { return j.type_name(); }


// Reads fields from JSON into objects.
class JsonReader final : public Archive {
public:
    // The root frame has no name and Path() skips it. The reader keeps pointers into the document
    // and a reference to the context, so both must outlive it.
    JsonReader(const json& root, Context& ctx) : ctx_(ctx) { Push(&root, nullptr); }
    bool Reading() const override { return true; }

    // Checks the root's keys once all fields are read; nested objects are checked by EndStruct().
    // It is a separate call because only after the last field is it known which keys nobody asked
    // for. Clones do not call it.
    void Finish() {
        CheckUnknown(stack_.back());
    }

    // As in the other readers here, a missing key leaves the value alone, so whatever the object
    // was constructed with acts as the default. A key of the wrong type throws instead of being
    // converted.
    void Value(const char* name, bool& v) override {
        if (const json* j = Get(name)) {
            if (!j->is_boolean()) Bad(name, "expected a boolean, got " + TypeText(*j));
            v = j->get<bool>();
        }
    }
    void Value(const char* name, std::int32_t& v) override { Int(name, v); }
    void Value(const char* name, std::int64_t& v) override { Int(name, v); }
    void Value(const char* name, std::uint32_t& v) override { Int(name, v); }
    void Value(const char* name, float& v) override {
        if (const json* j = Get(name)) v = Float(name, Number(name, *j));
    }
    void Value(const char* name, double& v) override {
        if (const json* j = Get(name)) v = Number(name, *j);
    }
    void Value(const char* name, std::string& v) override {
        if (const json* j = Get(name)) {
            // An explicit null empties the string, unlike a missing key, which keeps the present
            // text.
            if (j->is_null()) { v.clear(); return; }
            if (!j->is_string()) Bad(name, "expected a string, got " + TypeText(*j));
            v = j->get<std::string>();
        }
    }
    // The vector readers write through the address of x, which relies on the components lying next
    // to each other in memory in the order x, y, z, w.
    void Value(const char* name, Vector2& v) override { Vec(name, &v.x, 2, 2); }
    void Value(const char* name, Vector3& v) override { Vec(name, &v.x, 3, 3); }
    void Value(const char* name, Vector4& v) override { Vec(name, &v.x, 4, 4); }
    // The number of elements picks the form: three are Euler angles, four a quaternion in the
    // order x, y, z, w.
    void Value(const char* name, Quaternion& q) override {
        const json* j = Get(name);
        if (!j) return;
        if (j->is_array() && j->size() == 3) {
            float e[3];
            for (int i = 0; i < 3; ++i) e[i] = Float(name, Number(name, (*j)[static_cast<std::size_t>(i)]));
            q = math::Euler(e[0], e[1], e[2]);
        } else if (j->is_array() && j->size() == 4) {
            // The constructor takes w first, while the file has it last, hence index 3 before 0, 1
            // and 2. Normalising lets a file give rounded or unscaled numbers: [0, 0, 0, 2]
            // becomes [0, 0, 0, 1].
            q = glm::normalize(Quaternion(Float(name, Number(name, (*j)[3])), Float(name, Number(name, (*j)[0])),
                                          Float(name, Number(name, (*j)[1])), Float(name, Number(name, (*j)[2]))));
        } else {
            Bad(name, "expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
        }
    }
    void Value(const char* name, Color& c) override {
        const json* j = Get(name);
        if (!j) return;
        if (j->is_string()) {
            std::string s = j->get<std::string>();
            // The length is settled before any digit is read, since the lambda below takes two
            // characters at a fixed offset without a check of its own.
            if (s.size() != 7 && s.size() != 9) Bad(name, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
            auto hex = [&](std::size_t at) {
                unsigned v = 0;
                // Two hex digits become 0 to 1: in "#ff8000" the pairs give 255, 128 and 0, so
                // 1.0, about 0.502 and 0.0, with alpha 1. The end pointer is compared too, because
                // a pair such as "1g" parses its first digit successfully and stops there.
                auto r = std::from_chars(s.data() + at, s.data() + at + 2, v, 16);
                if (r.ec != std::errc() || r.ptr != s.data() + at + 2) Bad(name, "bad colour text \"" + s + "\"");
                return static_cast<float>(v) / 255.0f;
            };
            if (s[0] != '#') Bad(name, "bad colour text \"" + s + "\"");
            c = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
            return;
        }
        if (!j->is_array() || (j->size() != 3 && j->size() != 4)) Bad(name, "expected a colour [r, g, b, a]");
        // Starts at ones so that a list of three numbers gets an alpha of 1.
        float f[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j->size(); ++i) f[i] = Float(name, Number(name, (*j)[i]));
        c = {f[0], f[1], f[2], f[3]};
    }
    void Enum(const char* name, std::int32_t& v, const std::vector<std::string_view>& names) override {
        const json* j = Get(name);
        if (!j) return;
        if (j->is_number_integer()) { v = j->get<std::int32_t>(); return; }
        if (j->is_string()) {
            std::string s = j->get<std::string>();
            // A name becomes its position in the list, so with names A, B, C the text "C" stores
            // 2. Reordering the list therefore changes what stored numbers mean, while files that
            // use names still load. The match is exact, case included.
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == s) { v = static_cast<std::int32_t>(i); return; }
            Bad(name, "unknown value \"" + s + "\"");
        }
        Bad(name, "expected a name or a number, got " + TypeText(*j));
    }
    // Finds the target by the form of the JSON value, then lets the field's binding check that it
    // holds the wanted type. The id and the pointer are always set together, so they cannot
    // disagree. A missing key leaves both as they were, while null clears both.
    void Reference(const char* name, const RefBinding& ref) override {
        const json* j = Get(name);
        if (!j) return;
        Object* target = nullptr;
        std::string what;
        if (j->is_null()) {
            *ref.id = {};
            *ref.ptr = nullptr;
            return;
        } else if (j->is_string()) {
            what = j->get<std::string>();
            if (what.size() > 1 && what[0] == '#') {
                // The table is filled while the structure is built, so fields may be read only
                // after every object of the document exists. An id that is not there by now is an
                // error, not something to wait for.
                auto it = ctx_.locals.find(what.substr(1));
                if (it == ctx_.locals.end()) Bad(name, "dangling reference \"" + what + "\"");
                target = it->second;
            } else if (what.size() > 1 && what[0] == '@') {
                // Assets and blueprints may share a name (a mesh and a blueprint "Crate"):
                // take whichever holds the field's type.
                std::string_view asset = std::string_view(what).substr(1);
                target = Resources::Find(asset, /*preferBlueprint*/ false);
                // A throwaway id takes the result of this trial, so the field itself is untouched
                // until the target is settled. When the asset has the wrong type and no blueprint
                // of that name loads, the target stays the asset and the check at the end reports
                // the type.
                ObjectId probe{};
                if (!target || !ref.resolve(target, &probe))
                    if (SceneObject* bp = Resources::LoadBlueprint(asset)) target = bp;
                if (!target) Bad(name, "no asset named \"" + what.substr(1) + "\"");
            } else {
                Bad(name, "a reference is \"#id\", \"@AssetName\" or null, got \"" + what + "\"");
            }
        } else if (j->is_object() && j->contains("$id")) {
            // The form JsonWriter gives references in a clone: index and generation. An object
            // inside the cloned tree is swapped for its copy; one outside is looked up live, so
            // original and copy share it. If it is gone, the reference becomes none.
            const json& a = (*j)["$id"];
            ObjectId id{a[0].get<std::uint32_t>(), a[1].get<std::uint32_t>()};
            auto it = ctx_.remap.find(Key(id));
            target = it != ctx_.remap.end() ? it->second : ObjectTable::Get(id);
            if (!target) { *ref.id = {}; *ref.ptr = nullptr; return; }
            what = "(object)";
        } else {
            Bad(name, "expected a reference, got " + TypeText(*j));
        }
        // The object that really holds the type may differ from the one named, so the id stored is
        // the one the binding reports, not the target's own.
        ObjectId carrier{};
        void* p = ref.resolve(target, &carrier);
        if (!p) Bad(name, "\"" + what + "\" does not hold the referenced type");
        *ref.id = carrier;
        *ref.ptr = p;
    }
    // Returns false for a missing key without pushing a frame, so the caller must then skip both
    // the fields and EndStruct(). A null name takes the next element of the list being read.
    bool BeginStruct(const char* name) override {
        const json* j = Get(name);
        if (!j) return false;
        if (!j->is_object()) Bad(name, "expected an object, got " + TypeText(*j));
        Push(j, name);
        return true;
    }
    void EndStruct() override {
        // Checked before the frame is popped, because the error's path is built from the frames
        // still on the stack.
        CheckUnknown(stack_.back());
        Pop();
    }
    // The field has already been stored when this runs; a refusal throws, and the whole object
    // under construction is dropped with it. Lenient contexts skip the test, so a clone can carry
    // a value that code set outside the range a file may use.
    void Range(const char* name, double value, double lo, double hi) override {
        if (!ctx_.strict || (value >= lo && value <= hi)) return;
        Bad(name, NumberText(value) + " is out of range [" + NumberText(lo) + ", " + NumberText(hi) + "]");
    }
    void Refuse(const char* name, const std::string& problem) override {
        if (ctx_.strict) Bad(name, problem);
    }
    // Pushes a frame even when the key is missing, so EndList() must follow in every case, unlike
    // BeginStruct(). The missing list answers with the current size and yields no elements, so a
    // caller that resizes to the result and reads each entry leaves the list unchanged.
    std::size_t BeginList(const char* name, std::size_t currentSize) override {
        const json* j = Get(name);
        if (!j) {
            Push(nullptr, name);  // keeps current contents
            stack_.back().keep = true;
            return currentSize;
        }
        if (!j->is_array()) Bad(name, "expected a list, got " + TypeText(*j));
        Push(j, name);
        return j->size();
    }
    void EndList() override { Pop(); }

private:
    // One open object or list. A null node stands for a list the document does not have: every
    // lookup in it finds nothing.
    struct Frame {
        const json* node;
        std::string name;
        // Index of the next element to hand out, so the element being read is one less.
        std::size_t cursor = 0;
        // Keys some field asked for. What remains in the object beyond these is reported as
        // unknown.
        std::unordered_set<std::string> used;
        bool keep = false;
    };

    void Push(const json* j, const char* name) { stack_.push_back({j, name ? name : "", 0, {}, false}); }
    void Pop() { stack_.pop_back(); }

    // Spells the way from the root to a field, for messages. While the third entry of a gradient's
    // list is read, the stack holds the gradient, the list with its cursor at 3 and a nameless
    // element, giving "gradient.colorKeys[2].time".
    std::string Path(const char* name) const {
        std::string p;
        for (std::size_t i = 1; i < stack_.size(); ++i) {
            // A list element has no name of its own: "list[2].field", not "list[2]..field".
            if (!stack_[i].name.empty()) {
                if (!p.empty()) p += ".";
                p += stack_[i].name;
            }
            if (stack_[i].node && stack_[i].node->is_array()) {
                // Appended piece by piece: g++ 12 at -O3 sees a false overlap in "[" + text.
                p += '[';
                // Before the first element is taken the cursor is 0, and subtracting 1 from an
                // unsigned zero would wrap to a huge index.
                p += std::to_string(stack_[i].cursor == 0 ? 0 : stack_[i].cursor - 1);
                p += ']';
            }
        }
        if (name) {
            if (!p.empty()) p += ".";
            p += name;
        }
        return p;
    }
    [[noreturn]] void Bad(const char* name, const std::string& problem) const { ctx_.Fail(Path(name), problem); }

    // The one place where values are looked up: by key in an object, or, with a null name, by
    // taking the next list element. Asking in the wrong way for the kind of node finds nothing.
    // The pointer stays good as long as the document is unchanged.
    const json* Get(const char* name) {
        Frame& f = stack_.back();
        if (!f.node) return nullptr;
        if (!name) {  // next list element
            if (!f.node->is_array() || f.cursor >= f.node->size()) return nullptr;
            return &(*f.node)[f.cursor++];
        }
        if (!f.node->is_object()) return nullptr;
        auto it = f.node->find(name);
        if (it == f.node->end()) return nullptr;
        // Marked as soon as it is found, whatever its type, so a known key with a bad value is
        // reported for the value and not as unknown.
        f.used.insert(name);
        return &*it;
    }

    double Number(const char* name, const json& j) const {
        if (!j.is_number()) Bad(name, "expected a number, got " + TypeText(j));
        return j.get<double>();
    }
    // A double beyond float's range would become infinity (or worse) unnoticed.
    float Float(const char* name, double d) const {
        // Tested on the double, before the cast: 1e39 is refused since the largest float is about
        // 3.4e38. Numbers too small for a float are not refused and round toward zero.
        if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            Bad(name, NumberText(d) + " does not fit a float");
        return static_cast<float>(d);
    }
    // The JSON library keeps signed and unsigned integers apart, so each is fetched in its own
    // type before the range test. Thus -1 is refused for an unsigned field, 3000000000 fits 32
    // unsigned bits but not 32 signed ones, and 2.0 is refused because it is stored as a
    // floating-point number.
    template <class I>
    void Int(const char* name, I& v) {
        const json* j = Get(name);
        if (!j) return;
        if (!j->is_number_integer()) Bad(name, "expected an integer, got " + TypeText(*j));
        // Out of the field's range the number would wrap round silently.
        const bool fits = j->is_number_unsigned() ? std::in_range<I>(j->get<std::uint64_t>()) : std::in_range<I>(j->get<std::int64_t>());
        if (!fits) Bad(name, j->dump() + " does not fit the field's integer type");
        if (j->is_number_unsigned()) v = static_cast<I>(j->get<std::uint64_t>());
        else v = static_cast<I>(j->get<std::int64_t>());
    }
    void Vec(const char* name, float* out, std::size_t lo, std::size_t hi) {
        const json* j = Get(name);
        if (!j) return;
        if (!j->is_array() || j->size() < lo || j->size() > hi) Bad(name, "expected a list of " + std::to_string(lo) + " numbers");
        for (std::size_t i = 0; i < j->size(); ++i) out[i] = Float(name, Number(name, (*j)[i]));
    }
    // The keys "type" and "id" pass at every level: the Builder reads them from a component's
    // JSON, and no Fields() asks for them here. Values without keys, and lenient contexts, are not
    // checked.
    void CheckUnknown(const Frame& f) const {
        if (!ctx_.strict || !f.node || !f.node->is_object()) return;
        for (auto it = f.node->begin(); it != f.node->end(); ++it) {
            const std::string& k = it.key();
            if (k == "type" || k == "id" || f.used.count(k)) continue;
            ctx_.Fail(Path(k.c_str()), "unknown field");
        }
    }

    Context& ctx_;
    // The innermost open object or list is at the back. Every begin that pushed must be matched by
    // its end, or later lookups go to the wrong node.
    std::vector<Frame> stack_;
};

// Writes fields into JSON (clone and dump).
class JsonWriter final : public Archive {
public:
    // The flag picks the form of enums and references: numbers and object ids for a clone, which
    // is read back in the same process, or names for a dump. The first entry of the stack is the
    // root object that the fields go into.
    explicit JsonWriter(bool forClone) : forClone_(forClone) { stack_.push_back(json::object()); }
    bool Reading() const override { return false; }
    // Moves the root out, so it is good for one call, made after every struct and list has been
    // closed.
    json Take() { return std::move(stack_.front()); }

    void Value(const char* name, bool& v) override { Put(name, v); }
    void Value(const char* name, std::int32_t& v) override { Put(name, v); }
    void Value(const char* name, std::int64_t& v) override { Put(name, v); }
    void Value(const char* name, std::uint32_t& v) override { Put(name, v); }
    void Value(const char* name, float& v) override { Put(name, v); }
    void Value(const char* name, double& v) override { Put(name, v); }
    void Value(const char* name, std::string& v) override { Put(name, v); }
    void Value(const char* name, Vector2& v) override { Put(name, json::array({v.x, v.y})); }
    void Value(const char* name, Vector3& v) override { Put(name, json::array({v.x, v.y, v.z})); }
    void Value(const char* name, Vector4& v) override { Put(name, json::array({v.x, v.y, v.z, v.w})); }
    void Value(const char* name, Quaternion& q) override { Put(name, json::array({q.x, q.y, q.z, q.w})); }
    void Value(const char* name, Color& c) override { Put(name, json::array({c.r, c.g, c.b, c.a})); }
    void Enum(const char* name, std::int32_t& v, const std::vector<std::string_view>& names) override {
        // A value outside the list of names has no text, so it is written as its number even in a
        // dump.
        if (!forClone_ && v >= 0 && static_cast<std::size_t>(v) < names.size()) Put(name, std::string(names[static_cast<std::size_t>(v)]));
        else Put(name, v);
    }
    void Reference(const char* name, const RefBinding& ref) override {
        // Looked up through the id and not the stored pointer, so a target that has been destroyed
        // is written as null and its memory is never touched.
        Object* o = ObjectTable::Get(*ref.id);
        if (!o) { Put(name, nullptr); return; }
        if (forClone_) Put(name, json{{"$id", json::array({ref.id->index, ref.id->generation})}});
        else Put(name, (dynamic_cast<Asset*>(o) ? "@" : "#") + o->Name());
    }
    // Always true: when writing, every struct is there to be filled. The name waits on a stack of
    // its own until Close() can put the finished value under it.
    bool BeginStruct(const char* name) override {
        names_.push_back(name ? name : "");
        stack_.push_back(json::object());
        return true;
    }
    void EndStruct() override { Close(); }
    std::size_t BeginList(const char* name, std::size_t currentSize) override {
        names_.push_back(name ? name : "");
        stack_.push_back(json::array());
        return currentSize;
    }
    void EndList() override { Close(); }

private:
    template <class V>
    void Put(const char* name, V&& v) {
        // A list takes values in order and ignores their names. In an object a nameless value goes
        // under "_", as a key is needed.
        json& top = stack_.back();
        if (top.is_array()) top.push_back(std::forward<V>(v));
        else top[name ? name : "_"] = std::forward<V>(v);
    }
    // The finished value comes off the stack first, so that Put() sees its parent on top. There is
    // one name fewer than there are values, as the root has none, and an empty name is turned back
    // into null.
    void Close() {
        json done = std::move(stack_.back());
        stack_.pop_back();
        std::string n = std::move(names_.back());
        names_.pop_back();
        Put(n.empty() ? nullptr : n.c_str(), std::move(done));
    }

    bool forClone_;
    std::vector<json> stack_;
    std::vector<std::string> names_;
};

}  // namespace
}  // namespace eng

namespace eng {
namespace detail {

// Builds objects from JSON in two passes: first every object and component (so that
// forward "#id" references resolve), then every component's fields.
class Builder {
public:
    explicit Builder(Context& ctx) : ctx_(ctx) {}

    // Objects deep, counting what blueprint instances bring: each file keeps within its
    // nesting limit, but blueprints placed in blueprints add up.
    static constexpr int kMaxObjectDepth = 256;

    // Makes one object with its components and, by recursion, its children, but only queues the
    // components' fields. The queue points into the JSON, so the document must stay alive and
    // unchanged until Fields() has run.
    std::unique_ptr<SceneObject> Structure(const json& j) {
        if (!j.is_object()) ctx_.Fail("", "an object must be a JSON object");
        // Counts this object for as long as the call lasts. A destructor takes it off again, which
        // covers the early return for blueprints and every exception.
        struct Level {
            int& depth;
            explicit Level(int& d) : depth(++d) {}
            ~Level() { --depth; }
        } level(depth_);
        // Branches off before the key check, because an instance allows other keys than a plain
        // object does.
        if (j.contains("blueprint")) return Instance(j);
        std::string name = j.value("name", std::string("SceneObject"));
        ctx_.object = name;
        ctx_.component.clear();
        static const std::unordered_set<std::string> known = {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!known.count(it.key())) ctx_.Fail(it.key(), "unknown field");
        auto o = std::make_unique<SceneObject>(name);
        Common(j, *o);
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) ctx_.Fail("components", "expected a list");
            for (const json& cj : *it) {
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) ctx_.Fail("components", "each component needs a \"type\"");
                std::string type = cj["type"].get<std::string>();
                ctx_.component = type;
                TypeInfo* info = TypeRegistry::Find(type);
                if (!info || !info->isComponent) ctx_.Fail("", "unknown component type");
                Component* c;
                if (type == "Transform") {
                    // Every object is born with its Transform, so a listed one names the existing
                    // component and gives it an id or fields instead of making a second.
                    c = &o->GetTransform();
                } else {
                    if (!info->createComponent) ctx_.Fail("", "component type cannot be created");
                    auto made = info->createComponent();
                    c = made.get();
                    // Owner and type are set by hand because the component is made from its type
                    // record and not through the object. The type must be there before Fields(),
                    // which asks for its name.
                    c->owner_ = o.get();
                    c->SetType(info);
                    o->components_.push_back(std::move(made));
                }
                if (auto id = cj.find("id"); id != cj.end()) AddLocal(*id, c);
                // The component's address holds even when the object's list grows, since the list
                // moves owning pointers and not the components.
                pending_.push_back({c, &cj, name});
            }
            ctx_.component.clear();
            // Done only after the whole list is read, so that a companion listed later in the file
            // is found and not added twice. Added ones are not queued and keep their defaults.
            AddMissingCompanions(*o);
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) ctx_.Fail("children", "expected a list");
            for (const json& ch : *it) {
                auto child = Structure(ch);
                // The parent is linked only now, after the child's own transform was set, so any
                // world transform worked out without the parent has to be marked stale.
                child->parent_ = o.get();
                child->GetTransform().MarkWorldDirty();
                o->children_.push_back(std::move(child));
            }
            // The children have put their own names into the context; this object's name is
            // restored after them.
            ctx_.object = name;
        }
        return o;
    }

    // The second pass, run once after the last Structure() call of the document. Entries are in
    // the order the components were met, parents before children, and each one sets its own object
    // and component name for errors.
    void Fields() {
        for (auto& p : pending_) {
            ctx_.object = p.objectName;
            ctx_.component = p.component->Type().name;
            JsonReader r(*p.data, ctx_);
            p.component->Fields(r);
            r.Finish();
        }
        ctx_.component.clear();
        pending_.clear();
    }

private:
    struct Pending {
        Component* component;
        const json* data;
        std::string objectName;
    };

    // A type's required companions come with it, as AddComponent does, unless listed.
    void AddMissingCompanions(SceneObject& o) {
        // The size is read anew on each turn, so companions appended here are visited too and
        // bring their own: if A needs B and B needs C, listing A yields all three. Types that need
        // each other still end, since a type already present is not added again.
        for (std::size_t i = 0; i < o.components_.size(); ++i) {
            const TypeInfo& t = o.components_[i]->Type();
            for (TypeInfo* companion : t.companions) {
                bool has = false;
                for (auto& c : o.components_) has |= &c->Type() == companion;
                if (has || !companion->createComponent) continue;
                auto made = companion->createComponent();
                made->owner_ = &o;
                made->SetType(companion);
                o.components_.push_back(std::move(made));
            }
        }
    }

    // Objects and components share one set of ids for the whole document, so an object and a
    // component cannot both be "door". Ids inside a blueprint belong to that blueprint's own load
    // and do not clash with these.
    void AddLocal(const json& id, Object* o) {
        if (!id.is_string()) ctx_.Fail("id", "an id must be a string");
        std::string key = id.get<std::string>();
        if (!ctx_.locals.emplace(key, o).second) ctx_.Fail("id", "duplicate id \"" + key + "\"");
    }

    // Applies the keys common to plain objects and blueprint instances. Only keys that are present
    // change anything, which is what makes them overrides on an instance, where the object arrives
    // with the blueprint's values.
    void Common(const json& j, SceneObject& o) {
        auto str = [&](const char* k, std::string def) {
            auto it = j.find(k);
            if (it == j.end()) return def;
            if (!it->is_string()) ctx_.Fail(k, "expected a string");
            return it->get<std::string>();
        };
        if (j.contains("name")) o.SetName(str("name", o.Name()));
        if (j.contains("tag")) o.SetTag(str("tag", o.Tag()));
        if (auto it = j.find("layer"); it != j.end()) {
            if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() >= kLayerCount) ctx_.Fail("layer", "expected a layer number 0..31");
            o.SetLayer(it->get<int>());
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) ctx_.Fail("active", "expected a boolean");
            o.activeSelf_ = it->get<bool>();
        }
        // The transform keys are gathered into a small object so that the ordinary reader handles
        // them, with the same forms and messages as any field. It starts from the present values:
        // an instance that gives only a position keeps the blueprint's rotation and scale.
        json t = json::object();
        for (const char* k : {"position", "rotation", "scale"})
            if (j.contains(k)) t[k] = j[k];
        if (!t.empty()) {
            Vector3 p = o.GetTransform().LocalPosition(), s = o.GetTransform().LocalScale();
            Quaternion q = o.GetTransform().LocalRotation();
            JsonReader r(t, ctx_);
            r.Value("position", p);
            r.Value("rotation", q);
            r.Value("scale", s);
            o.GetTransform().SetLocalPosition(p);
            o.GetTransform().SetLocalRotation(q);
            o.GetTransform().SetLocalScale(s);
        }
        if (auto id = j.find("id"); id != j.end()) AddLocal(*id, &o);
    }

    // Places a copy of a blueprint and applies the instance's own settings to its root. Components
    // and children cannot be given here; those keys are refused as unknown.
    std::unique_ptr<SceneObject> Instance(const json& j) {
        if (!j["blueprint"].is_string()) ctx_.Fail("blueprint", "expected a blueprint name");
        std::string bp = j["blueprint"].get<std::string>();
        ctx_.object = j.value("name", bp);
        static const std::unordered_set<std::string> known = {"blueprint", "id", "name", "tag", "layer", "active", "position", "rotation", "scale"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!known.count(it.key())) ctx_.Fail(it.key(), "unknown field of a blueprint instance");
        SceneObject* original = Resources::LoadBlueprint(bp);
        if (!original) ctx_.Fail("blueprint", "no blueprint named \"" + bp + "\"");
        // Both counts include the instance itself, hence the minus one. At depth 3 a blueprint of
        // 254 levels gives 3 - 1 + 254 = 256 and passes, while one of 255 levels is refused. The
        // test comes before the copy, which recurses once for each level.
        if (depth_ - 1 + TreeDepth(*original) > kMaxObjectDepth)
            ctx_.Fail("blueprint", "blueprint \"" + bp + "\" nests objects deeper than " + std::to_string(kMaxObjectDepth) + " here");
        auto o = Loader::CloneTree(*original);
        if (!o) ctx_.Fail("blueprint", "blueprint \"" + bp + "\" could not be copied");
        Common(j, *o);
        return o;
    }

    // Levels of objects from o down, o included; walked with a stack of its own.
    static int TreeDepth(const SceneObject& o) {
        // An object without children counts as 1.
        int deepest = 0;
        std::vector<std::pair<const SceneObject*, int>> todo{{&o, 1}};
        while (!todo.empty()) {
            auto [at, depth] = todo.back();
            todo.pop_back();
            deepest = std::max(deepest, depth);
            for (const auto& child : at->Children()) todo.push_back({child.get(), depth + 1});
        }
        return deepest;
    }

    Context& ctx_;
    std::vector<Pending> pending_;
    int depth_ = 0;  // objects above and at the one being built
};

}  // namespace detail
}  // namespace eng

namespace eng {
namespace detail {

// One component's serialized fields in the order its Fields() visits them: recorded from
// the original, played back into its copy. A clone goes field by field through this, with
// no text or JSON between; the tape keeps its capacity from one clone to the next.
class FieldTape {
public:
    // Tells which member of an item's union is in use. The end markers are recorded too, so a
    // reader that leaves a struct or list too early or too late is noticed.
    enum class Kind : std::uint8_t { Bool, I32, I64, U32, F32, F64, Str, V2, V3, V4, Quat, Col, Enum, Ref, Struct, EndStruct, List, EndList };
    struct Item {
        Kind kind;
        // Kept as a bare pointer, not a copy, so the name must live as long as the recording is in
        // use, as a string literal does.
        const char* name;
        union {
            bool b;
            std::int32_t i32;
            std::int64_t i64;
            std::uint32_t u32;
            float f;
            double d;
            float v[4];
            ObjectId id;
            // Has two uses: the slot in `text` for a string, the number of elements for a list.
            std::size_t n;
        };
    };
    // Resets only the count of strings in use. The strings themselves stay, so the next recording
    // can write into memory they already own.
    void Clear() { items.clear(), strings = 0; }
    // The reference is good only until the next call, which may move the items; fill it in at
    // once.
    Item& Add(Kind kind, const char* name) { return items.emplace_back(Item{kind, name, {}}); }
    void AddString(const char* name, const std::string& v) {
        // The item stores the slot's number and not a pointer, because adding a slot can move all
        // the strings. With two strings recorded, the third gets n = 2 and goes to text[2].
        Add(Kind::Str, name).n = strings;
        if (strings == text.size()) text.emplace_back();
        text[strings++] = v;  // keeps the slot's capacity
    }

    std::vector<Item> items;
    std::vector<std::string> text;
    std::size_t strings = 0;
};

// Records each visited field as one item. It only reads the values, though the shared archive
// interface passes them by non-const reference.
class TapeWriter final : public Archive {
public:
    explicit TapeWriter(FieldTape& tape) : t_(tape) {}
    bool Reading() const override { return false; }
    void Value(const char* name, bool& v) override { t_.Add(K::Bool, name).b = v; }
    void Value(const char* name, std::int32_t& v) override { t_.Add(K::I32, name).i32 = v; }
    void Value(const char* name, std::int64_t& v) override { t_.Add(K::I64, name).i64 = v; }
    void Value(const char* name, std::uint32_t& v) override { t_.Add(K::U32, name).u32 = v; }
    void Value(const char* name, float& v) override { t_.Add(K::F32, name).f = v; }
    void Value(const char* name, double& v) override { t_.Add(K::F64, name).d = v; }
    void Value(const char* name, std::string& v) override { t_.AddString(name, v); }
    void Value(const char* name, Vector2& v) override { Floats(K::V2, name, &v.x, 2); }
    void Value(const char* name, Vector3& v) override { Floats(K::V3, name, &v.x, 3); }
    void Value(const char* name, Vector4& v) override { Floats(K::V4, name, &v.x, 4); }
    void Value(const char* name, Quaternion& q) override {
        // Copied out by name to fix the order on the tape as x, y, z, w, whatever order the
        // quaternion type keeps in memory.
        const float f[4] = {q.x, q.y, q.z, q.w};
        Floats(K::Quat, name, f, 4);
    }
    void Value(const char* name, Color& c) override {
        const float f[4] = {c.r, c.g, c.b, c.a};
        Floats(K::Col, name, f, 4);
    }
    void Enum(const char* name, std::int32_t& v, const std::vector<std::string_view>&) override { t_.Add(K::Enum, name).i32 = v; }
    void Reference(const char* name, const RefBinding& ref) override {
        // What is gone by now copies as none.
        t_.Add(K::Ref, name).id = ObjectTable::Get(*ref.id) ? *ref.id : ObjectId{};
    }
    bool BeginStruct(const char* name) override {
        t_.Add(K::Struct, name);
        return true;
    }
    void EndStruct() override { t_.Add(K::EndStruct, nullptr); }
    std::size_t BeginList(const char* name, std::size_t currentSize) override {
        t_.Add(K::List, name).n = currentSize;
        return currentSize;
    }
    void EndList() override { t_.Add(K::EndList, nullptr); }

private:
    using K = FieldTape::Kind;
    void Floats(K kind, const char* name, const float* f, int n) {
        FieldTape::Item& item = t_.Add(kind, name);
        for (int i = 0; i < n; ++i) item.v[i] = f[i];
    }
    FieldTape& t_;
};

// Plays a tape back into the copy. References to objects of the cloned hierarchy go to
// their copies (`remap`, sorted by original id). A copy whose Fields() asks for other
// fields than the original's gave stops taking values (Matched() says so).
class TapeReader final : public Archive {
public:
    using Remap = std::vector<std::pair<std::uint64_t, Object*>>;
    // Holds references only, so tape, table and context must outlive the reader. The table must
    // already be sorted, because Reference() searches it by halves.
    TapeReader(const FieldTape& tape, const Remap& remap, Context& ctx) : t_(tape), remap_(remap), ctx_(ctx) {}
    bool Reading() const override { return true; }
    // Both parts are needed: a copy that asked for a different field clears the flag, while one
    // that merely asked for fewer leaves items unread at the end.
    [[nodiscard]] bool Matched() const { return ok_ && at_ == t_.items.size(); }

    void Value(const char* name, bool& v) override {
        if (const auto* i = Next(K::Bool, name)) v = i->b;
    }
    void Value(const char* name, std::int32_t& v) override {
        if (const auto* i = Next(K::I32, name)) v = i->i32;
    }
    void Value(const char* name, std::int64_t& v) override {
        if (const auto* i = Next(K::I64, name)) v = i->i64;
    }
    void Value(const char* name, std::uint32_t& v) override {
        if (const auto* i = Next(K::U32, name)) v = i->u32;
    }
    void Value(const char* name, float& v) override {
        if (const auto* i = Next(K::F32, name)) v = i->f;
    }
    void Value(const char* name, double& v) override {
        if (const auto* i = Next(K::F64, name)) v = i->d;
    }
    void Value(const char* name, std::string& v) override {
        if (const auto* i = Next(K::Str, name)) v = t_.text[i->n];
    }
    void Value(const char* name, Vector2& v) override {
        if (const auto* i = Next(K::V2, name)) v = {i->v[0], i->v[1]};
    }
    void Value(const char* name, Vector3& v) override {
        if (const auto* i = Next(K::V3, name)) v = {i->v[0], i->v[1], i->v[2]};
    }
    void Value(const char* name, Vector4& v) override {
        if (const auto* i = Next(K::V4, name)) v = {i->v[0], i->v[1], i->v[2], i->v[3]};
    }
    void Value(const char* name, Quaternion& q) override {
        // Normalised as a file's quaternion is.
        if (const auto* i = Next(K::Quat, name)) q = glm::normalize(Quaternion(i->v[3], i->v[0], i->v[1], i->v[2]));
    }
    void Value(const char* name, Color& c) override {
        if (const auto* i = Next(K::Col, name)) c = {i->v[0], i->v[1], i->v[2], i->v[3]};
    }
    void Enum(const char* name, std::int32_t& v, const std::vector<std::string_view>&) override {
        if (const auto* i = Next(K::Enum, name)) v = i->i32;
    }
    void Reference(const char* name, const RefBinding& ref) override {
        const auto* i = Next(K::Ref, name);
        if (!i) return;
        const std::uint64_t key = Key(i->id);
        auto it = std::lower_bound(remap_.begin(), remap_.end(), key, [](const auto& e, std::uint64_t k) { return e.first < k; });
        // A target inside the cloned tree is replaced by its copy; one outside keeps pointing at
        // the same live object. So a door's reference to its own hinge goes to the new hinge, but
        // one to a shared material stays with that material.
        Object* target = it != remap_.end() && it->first == key ? it->second : ObjectTable::Get(i->id);
        ObjectId carrier{};
        void* p = target ? ref.resolve(target, &carrier) : nullptr;
        if (target && !p) ctx_.Fail(name ? name : "", "\"(object)\" does not hold the referenced type");
        *ref.id = p ? carrier : ObjectId{};
        *ref.ptr = p;
    }
    bool BeginStruct(const char* name) override { return Next(K::Struct, name) != nullptr; }
    void EndStruct() override { Next(K::EndStruct, nullptr); }
    std::size_t BeginList(const char* name, std::size_t currentSize) override {
        const auto* i = Next(K::List, name);
        // After a mismatch the copy's own size is returned, so a caller that resizes to the answer
        // changes nothing.
        return i ? i->n : currentSize;
    }
    void EndList() override { Next(K::EndList, nullptr); }

private:
    using K = FieldTape::Kind;
    // Hands out the next item only if both kind and name agree. It never searches ahead: one
    // mismatch stops the reader for good, since what follows could no longer be matched to the
    // right fields.
    const FieldTape::Item* Next(K kind, const char* name) {
        if (!ok_) return nullptr;
        if (at_ < t_.items.size()) {
            const FieldTape::Item& i = t_.items[at_];
            // Equal pointers settle the common case cheaply. The text is compared as well, because
            // equal literals need not share an address, and null matches only null.
            if (i.kind == kind && (i.name == name || (i.name && name && std::strcmp(i.name, name) == 0))) {
                ++at_;
                return &i;
            }
        }
        ok_ = false;
        return nullptr;
    }
    const FieldTape& t_;
    const Remap& remap_;
    Context& ctx_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Copies a tree in two passes, as loading does: first all objects and components, then fields, so
// that a reference to something later in the tree already has a copy to go to.
class Cloner {
public:
    std::unique_ptr<SceneObject> Copy(const SceneObject& src) {
        auto root = Structure(src, nullptr);
        // Structure() adds entries in tree order, while the tape reader's binary search needs them
        // by key. It must happen after the last entry is added and before the first field is read.
        std::sort(remap_.begin(), remap_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [from, to] : pairs_) {
            tape_.Clear();
            TapeWriter w(tape_);
            from->Fields(w);
            TapeReader r(tape_, remap_, ctx_);
            to->Fields(r);
            // The tape may have filled some fields before it stopped; the copy by name then goes
            // over the whole component again.
            if (!r.Matched()) CopyThroughJson(*from, *to);
        }
        return root;
    }
    // A cloner keeps its lists' capacity for the next clone.
    void Reset() {
        // Needed after every copy, failed ones too: the lists hold bare pointers into both trees,
        // which mean nothing once the copy is finished.
        remap_.clear();
        pairs_.clear();
        ctx_.remap.clear();
    }

private:
    // A type whose Fields() visits other fields when reading than when writing (or in
    // another order) is copied by name instead.
    void CopyThroughJson(Component& from, Component& to) {
        // The table by hash is filled only when a component first needs this route, and once for
        // each clone. Emptiness is the sign that it is not filled yet, so Reset() must clear it or
        // the next clone would be led to the previous one's objects.
        if (ctx_.remap.empty())
            for (const auto& [key, object] : remap_) ctx_.remap[key] = object;
        JsonWriter w(/*forClone*/ true);
        from.Fields(w);
        json data = w.Take();
        JsonReader r(data, ctx_);
        to.Fields(r);
    }

private:
    // Builds the bare copy and notes each original beside its copy. Transform, tag, layer and
    // active state are copied straight across; other components are only created here and get
    // their fields later.
    std::unique_ptr<SceneObject> Structure(const SceneObject& src, SceneObject* parent) {
        auto o = std::make_unique<SceneObject>(src.Name(), src.components_.size(), src.children_.size());
        o->SetTag(src.tag_);
        o->layer_ = src.layer_;
        o->activeSelf_ = src.activeSelf_;
        o->parent_ = parent;
        Transform& t = o->GetTransform();
        t.SetLocalPosition(src.GetTransform().LocalPosition());
        t.SetLocalRotation(src.GetTransform().LocalRotation());
        t.SetLocalScale(src.GetTransform().LocalScale());
        // The object and its Transform are separate targets with ids of their own, so both need an
        // entry for references to either one to reach the copy.
        remap_.push_back({Key(src.Id()), o.get()});
        remap_.push_back({Key(src.GetTransform().Id()), &t});
        // Starts at 1 because the first component is the Transform, which the new object already
        // has and which was copied above.
        for (std::size_t i = 1; i < src.components_.size(); ++i) {
            Component* from = src.components_[i].get();
            // What is already being destroyed is left out of the copy, here and among the children
            // below.
            if (from->destroying_) continue;
            const TypeInfo& info = from->Type();
            // A type with no way to create it costs the copy this one component, with an error in
            // the log; the rest of the tree is still copied.
            if (!info.createComponent) {
                Log::Error("Cannot clone component " + info.name + " on " + src.Name());
                continue;
            }
            auto made = info.createComponent();
            made->owner_ = o.get();
            made->SetType(&info);
            made->enabled_ = from->enabled_;
            remap_.push_back({Key(from->Id()), made.get()});
            pairs_.push_back({from, made.get()});
            o->components_.push_back(std::move(made));
        }
        for (auto& ch : src.children_) {
            if (ch->destroying_) continue;
            o->children_.push_back(Structure(*ch, o.get()));
        }
        return o;
    }

    // Lenient, because these values come from live objects: range checks on the copy are skipped.
    // The text in place of a file name marks clone errors in the log.
    Context ctx_{"(clone)", "", "", {}, {}, /*strict*/ false};
    TapeReader::Remap remap_;
    // Original and copy for each component whose fields are still to be carried over. The copies
    // are owned by the new tree, not by this list.
    std::vector<std::pair<Component*, Component*>> pairs_;
    FieldTape tape_;
};

}  // namespace detail

namespace {

// Every failure of a file is said here, naming that file: a file loaded on the way (an
// asset it refers to) has already said its own and never reaches its referrer's handler.
template <class F>
auto Guarded(const std::string& file, F&& f) -> decltype(f()) {
    // Failure gives an empty result, a null pointer or false according to what the callable
    // returns. Whatever it had built is freed by its owners as the exception passes. Exceptions of
    // other kinds go on to the caller.
    try {
        return f();
    } catch (const LoadError& e) {
        Log::Error(e.what());
    } catch (const json::exception& e) {
        Log::Error(file + ": " + e.what());
    } catch (const std::bad_alloc&) {
        Log::Error(file + ": out of memory");
    }
    return {};
}

// Deeper than this is no file of ours (the deepest shipped one nests 20 levels, an object
// and its children list being two); everything that walks a tree recurses, so a deeper
// file is refused before anything is built from it.
constexpr int kMaxNesting = 128;

// The object whose value passes kMaxNesting ("" at the top), or none when the document
// stays within it. Walked with a stack of its own: the document may be far deeper.
std::optional<std::string> PassesNestingLimit(const json& root) {
    struct Step {
        const json* value;
        int depth;
        // Points at a name inside the document, or at the static empty string below, so nothing is
        // copied while walking.
        const std::string* object;
    };
    static const std::string kTop;
    std::vector<Step> todo{{&root, 1, &kTop}};
    if (!root.is_structured()) return std::nullopt;
    while (!todo.empty()) {
        const Step step = todo.back();
        todo.pop_back();
        const std::string* object = step.object;
        if (step.value->is_object()) {
            // The nearest enclosing object with a name is the one reported. The name is preferred
            // and the blueprint used in its place; a value with neither inherits what its parent
            // had.
            for (const char* key : {"name", "blueprint"})
                if (auto it = step.value->find(key); it != step.value->end() && it->is_string()) {
                    object = it->get_ptr<const std::string*>();
                    break;
                }
        }
        // The root is level 1 and each object or list adds one. In a blueprint file the root
        // object is at 1, its children list at 2 and a child at 3, so the 64th object down sits at
        // 127 and its own lists at 128, the last level allowed.
        if (step.depth > kMaxNesting) return *object;
        for (const json& child : *step.value)
            if (child.is_structured()) todo.push_back({&child, step.depth + 1, object});
    }
    return std::nullopt;
}

std::optional<json> Parse(const std::string& text, const std::string& file) {
    try {
        json j = json::parse(text);
        if (auto object = PassesNestingLimit(j)) {
            Log::Error(file + (object->empty() ? std::string() : ": object '" + *object + "'") + ": nested deeper than " +
                       std::to_string(kMaxNesting) + " levels");
            return std::nullopt;
        }
        return j;
    } catch (const json::exception& e) {  // a syntax error, or a number that overflows (1e999)
        Log::Error(file + ": not valid JSON: " + e.what());
        return std::nullopt;
    }
}

// A scene or blueprint document's "format" (taken off it), or none after one error line
// when the file is of a newer format or names none a build could read.
std::optional<int> TakeFormat(json& j, const std::string& file) {
    // A document without a format counts as format 1. One that is not an object passes here as
    // well, and is refused with a clearer message when it is built.
    if (!j.is_object()) return 1;
    auto it = j.find("format");
    if (it == j.end()) return 1;
    if (!it->is_number_integer() || it->get<std::int64_t>() < 1) {
        Log::Error(file + ": \"format\" must be a whole number from 1");
        return std::nullopt;
    }
    const std::int64_t format = it->get<std::int64_t>();
    if (format > Loader::kFormat) {
        Log::Error(file + ": format " + std::to_string(format) + " is newer than this build reads (" + std::to_string(Loader::kFormat) + ")");
        return std::nullopt;
    }
    // Taken off because the code that reads the document refuses keys it does not know, and
    // "format" is not among those it lists.
    j.erase(it);
    return static_cast<int>(format);
}

// Documents parsed once per process: an engine after the first reads a file's text again
// but, the text unchanged, takes the document parsed before (read-only, shared). Keyed by
// the file and whether its "format" is taken off; a failed parse is not kept, so it says
// its error every time.
std::shared_ptr<const json> ParseKept(const std::string& text, const std::string& file, bool formatted) {
    struct Kept {
        std::string text;
        std::shared_ptr<const json> doc;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Kept> kept;
    // The prefix keeps the two treatments of one file apart: with "format" taken off, or left in
    // as a data asset is read.
    const std::string key = (formatted ? "f:" : "a:") + file;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The whole text is compared, so a file changed since the last load is parsed again even
        // though its name is the same.
        if (auto it = kept.find(key); it != kept.end() && it->second.text == text) return it->second.doc;
    }
    // Parsed without holding the lock, so a large file does not hold up other threads. Two threads
    // may then parse the same text; the later one replaces the kept entry, and each still owns the
    // document it was given.
    auto j = Parse(text, file);
    if (!j || (formatted && !TakeFormat(*j, file))) return nullptr;
    auto doc = std::make_shared<const json>(std::move(*j));
    std::lock_guard<std::mutex> lock(mutex);
    kept[key] = Kept{text, doc};
    return doc;
}

// Logs the reason itself and returns none, so the loaders that call it need only pass the failure
// on. Its limit of 16 MiB is tighter than the default for whole-file reads.
std::optional<std::string> Read(const std::filesystem::path& file) {
    // The largest shipped data file is under 64 KiB.
    constexpr std::uintmax_t kMaxDataFileBytes = 16u << 20;
    std::string why;
    auto text = fs::ReadText(file, &why, kMaxDataFileBytes);
    if (!text) Log::Error(file.string() + ": cannot read the file: " + why);
    return text;
}

}  // namespace

std::unique_ptr<SceneObject> Loader::ObjectFromJson(const std::string& text, const std::string& file) {
    const auto j = ParseKept(text, file, /*formatted*/ true);
    if (!j) return nullptr;
    // The document is held by the shared pointer outside, so the field queue's pointers into it
    // stay good through both passes, even if another thread replaces the kept entry meanwhile.
    return Guarded(file, [&]() -> std::unique_ptr<SceneObject> {
        Context ctx{file};
        detail::Builder b(ctx);
        auto o = b.Structure(*j);
        b.Fields();
        return o;
    });
}

// The caller's roots and settings are changed only on success; after a failure they are as they
// were, and what was built is freed.
bool Loader::SceneFromJson(const std::string& text, const std::string& file, std::vector<std::unique_ptr<SceneObject>>& roots, std::string& settings) {
    const auto j = ParseKept(text, file, /*formatted*/ true);
    if (!j) return false;
    std::vector<std::unique_ptr<SceneObject>> built;
    bool ok = Guarded(file, [&]() -> bool {
        Context ctx{file};
        if (!j->is_object()) ctx.Fail("", "a scene file is a JSON object");
        for (auto it = j->begin(); it != j->end(); ++it)
            if (it.key() != "settings" && it.key() != "objects") ctx.Fail(it.key(), "unknown field");
        detail::Builder b(ctx);
        if (auto it = j->find("objects"); it != j->end()) {
            if (!it->is_array()) ctx.Fail("objects", "expected a list");
            // One builder serves all roots, so ids are unique across the scene and an object under
            // one root can refer to something under another. Fields are therefore read only after
            // the last root is built.
            for (const json& o : *it) built.push_back(b.Structure(o));
        }
        ctx.object.clear();
        b.Fields();
        return true;
    });
    if (!ok) return false;
    roots = std::move(built);
    // Settings are passed on as JSON text and not looked into here; a scene without them gives an
    // empty object.
    settings = j->contains("settings") ? (*j)["settings"].dump() : "{}";
    return true;
}

// An asset is a single object, so it needs no builder and has no ids: its fields can name other
// assets with "@", but a "#id" finds nothing and fails. A "format" key is refused here as unknown.
std::unique_ptr<Asset> Loader::AssetFromJson(const std::string& text, const std::string& file) {
    const auto j = ParseKept(text, file, /*formatted*/ false);
    if (!j) return nullptr;
    return Guarded(file, [&]() -> std::unique_ptr<Asset> {
        Context ctx{file};
        if (!j->is_object() || !j->contains("type") || !(*j)["type"].is_string()) ctx.Fail("type", "a data asset needs a \"type\"");
        for (auto it = j->begin(); it != j->end(); ++it)
            if (it.key() != "type" && it.key() != "fields" && it.key() != "name") ctx.Fail(it.key(), "unknown field");
        std::string type = (*j)["type"].get<std::string>();
        TypeInfo* info = TypeRegistry::Find(type);
        if (!info || !info->createAsset) ctx.Fail("type", "unknown asset type \"" + type + "\"");
        auto asset = info->createAsset();
        // Without a "name" the asset is called after its file, so "data/stone.json" gives "stone".
        ctx.object = std::filesystem::path(file).stem().string();
        asset->SetName(j->value("name", ctx.object));
        // A local copy that outlives the reader pointing into it. An asset without "fields" gets
        // an empty object and keeps all its defaults.
        json fields = j->value("fields", json::object());
        JsonReader r(fields, ctx);
        asset->Fields(r);
        r.Finish();
        return asset;
    });
}

std::unique_ptr<SceneObject> Loader::LoadBlueprint(const std::filesystem::path& file) {
    auto text = Read(file);
    return text ? ObjectFromJson(*text, file.string()) : nullptr;
}

std::unique_ptr<Asset> Loader::LoadDataAsset(const std::filesystem::path& file) {
    auto text = Read(file);
    return text ? AssetFromJson(*text, file.string()) : nullptr;
}

bool Loader::LoadScene(const std::filesystem::path& file, std::vector<std::unique_ptr<SceneObject>>& roots, std::string& settings) {
    auto text = Read(file);
    return text && SceneFromJson(*text, file.string(), roots, settings);
}

std::unique_ptr<SceneObject> Loader::CloneTree(const SceneObject& original) {
    // One cloner kept warm for the process's clones (a clone within a clone gets its own).
    thread_local detail::Cloner warm;
    // Kept for each thread, like the cloner itself, so threads never share one. A nested clone
    // must not use the outer one's lists, which are still being walked.
    thread_local bool busy = false;
    std::optional<detail::Cloner> own;
    detail::Cloner& cloner = busy ? own.emplace() : warm;
    const bool outer = !busy;
    busy = true;
    std::unique_ptr<SceneObject> copy;
    try {
        copy = cloner.Copy(original);
    } catch (const LoadError& e) {
        // The partly built tree has already been freed, so the caller gets null, with the reason
        // in the log.
        Log::Error(e.what());
    }
    cloner.Reset();
    // Only the call that claimed the shared cloner releases it; a nested call ending first must
    // leave it marked as in use.
    if (outer) busy = false;
    return copy;
}

// Something that is neither a component nor an asset gives an empty object.
json Loader::DumpFields(Object& o) {
    JsonWriter w(/*forClone*/ false);
    if (auto* c = dynamic_cast<Component*>(&o)) c->Fields(w);
    else if (auto* a = dynamic_cast<Asset*>(&o)) a->Fields(w);
    return w.Take();
}

json Loader::Dump(const SceneObject& o) {
    json j;
    j["name"] = o.Name();
    j["tag"] = o.Tag();
    j["layer"] = o.Layer();
    j["active"] = o.ActiveSelf();
    // Rotation is written as three Euler angles, a form the loader also accepts; the number of
    // elements tells it which form it has.
    Vector3 p = o.GetTransform().LocalPosition(), e = o.GetTransform().LocalEulerAngles(), s = o.GetTransform().LocalScale();
    j["position"] = {p.x, p.y, p.z};
    j["rotation"] = {e.x, e.y, e.z};
    j["scale"] = {s.x, s.y, s.z};
    json comps = json::array();
    // Skips the Transform at index 0, whose values are already written as position, rotation and
    // scale.
    for (std::size_t i = 1; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        json cj = DumpFields(*c);
        // Added after the fields, so it would win over a field of the same name.
        cj["type"] = c->Type().name;
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    json ch = json::array();
    for (auto& c : o.Children()) ch.push_back(Dump(*c));
    j["children"] = std::move(ch);
    return j;
}

// ---- field helpers of archive.h ----

void Field(Archive& ar, const char* name, Keyframe& k) {
    if (ar.BeginStruct(name)) {
        ar.Value("time", k.time);
        ar.Value("value", k.value);
        ar.Value("inTangent", k.inTangent);
        ar.Value("outTangent", k.outTangent);
        ar.EndStruct();
    }
}

void Field(Archive& ar, const char* name, Vector3& v, float lo, float hi) {
    Field(ar, name, v);
    // Checked only when reading, after the value is stored. Each component is tested by itself,
    // but the message names the whole field: [1, 9, 2] with a range of 0 to 5 is refused for the
    // 9.
    if (ar.Reading())
        for (int i = 0; i < 3; ++i) ar.Range(name, v[i], lo, hi);
}

void Field(Archive& ar, const char* name, std::vector<Vector3>& list, float lo, float hi) {
    Field(ar, name, list);
    // Runs after the list has been closed, so a refusal names the list and not the entry at fault.
    if (ar.Reading())
        for (const Vector3& v : list)
            for (int i = 0; i < 3; ++i) ar.Range(name, v[i], lo, hi);
}

void Field(Archive& ar, const char* name, Gradient& g) {
    if (!ar.BeginStruct(name)) return;
    std::size_t n = ar.BeginList("colorKeys", g.colorKeys.size());
    // When reading, the list takes the document's length before its entries are filled, so new
    // ones start from their defaults and surplus ones go. When writing, the count is already the
    // list's own size and nothing may change.
    if (ar.Reading()) g.colorKeys.resize(n);
    for (std::size_t i = 0; i < n && i < g.colorKeys.size(); ++i) {
        if (ar.BeginStruct(nullptr)) {
            ar.Value("color", g.colorKeys[i].color);
            ar.Value("time", g.colorKeys[i].time);
            ar.EndStruct();
        }
    }
    // Called whether or not the list was present, since opening it always has to be undone; the
    // next list would otherwise be looked up inside this one.
    ar.EndList();
    n = ar.BeginList("alphaKeys", g.alphaKeys.size());
    if (ar.Reading()) g.alphaKeys.resize(n);
    for (std::size_t i = 0; i < n && i < g.alphaKeys.size(); ++i) {
        if (ar.BeginStruct(nullptr)) {
            ar.Value("alpha", g.alphaKeys[i].alpha);
            ar.Value("time", g.alphaKeys[i].time);
            ar.EndStruct();
        }
    }
    ar.EndList();
    ar.EndStruct();
}

void Field(Archive& ar, const char* name, AnimationCurve& c) {
    // The keys sit one level down, in a struct holding a "keys" list. A curve missing from the
    // document keeps the keys it has.
    if (!ar.BeginStruct(name)) return;
    Field(ar, "keys", c.keys);
    ar.EndStruct();
}

}  // namespace eng
