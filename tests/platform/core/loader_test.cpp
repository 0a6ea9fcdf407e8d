/*
 * Loads objects, scenes and assets from JSON text and checks the resulting components, or the
 * error lines when the text is bad. Small components declare their data through Fields, the one
 * description that loading, cloning and dumping work from. References are written as "#id" within
 * a file and "@name" for other files, and are resolved to live objects. Failure tests capture the
 * log and expect a null or false result with a fixed number of lines, so changing an error's
 * wording means changing these tables as well.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {
enum class Side { Alliance, Enemy };
}  // namespace
// Gives the enum its text form in files. The names stand in the order of the enumerators, so
// "Enemy" at index 1 matches Side::Enemy; a new enumerator needs its name at the same place. The
// specialization has to sit outside the unnamed namespace and before the first Fields that uses
// Side.
template <>
struct eng::EnumNames<Side> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"Alliance", "Enemy"};
        return n;
    }
};

namespace {
struct Gun : Component {
    float damage = 1;
    void Fields(Archive& ar) override { Field(ar, "damage", damage); }
};

// Holds one reference that points into its own hierarchy and one that points out of it, since
// cloning treats them differently. A member left out of Fields is neither loaded nor copied.
struct Trooper : Component {
    float health = 10;
    Side team = Side::Alliance;
    std::vector<int> slots;
    Ref<Gun> gun;             // inside the hierarchy: remapped on clone
    Ref<SceneObject> area;    // outside: kept
    int runtimeOnly = 0;      // not serialized: reset on clone
    void Fields(Archive& ar) override {
        Field(ar, "health", health);
        Field(ar, "team", team);
        Field(ar, "slots", slots);
        Field(ar, "gun", gun);
        Field(ar, "area", area);
    }
};

// Every kind of field a clone copies.
struct Kit : Component {
    // A plain struct used as a list element: its Fields is not virtual and it needs no
    // registration, as it is only reached through the component's own Fields.
    struct Slot {
        std::string label;
        Vector2 at{0};
        void Fields(Archive& ar) {
            Field(ar, "label", label);
            Field(ar, "at", at);
        }
    };
    std::string note;
    // The elements of a vector<bool> are proxies, not bools that a reference can bind to, so this
    // list cannot be handled like the other vectors.
    std::vector<bool> flags;
    std::vector<Slot> slots;
    Quaternion turn{1, 0, 0, 0};
    Color tint;
    Vector4 box{0};
    double weight = 0;
    std::int64_t serial = 0;
    std::uint32_t mask = 0;
    Side side = Side::Alliance;
    void Fields(Archive& ar) override {
        Field(ar, "note", note);
        Field(ar, "flags", flags);
        Field(ar, "slots", slots);
        Field(ar, "turn", turn);
        Field(ar, "tint", tint);
        Field(ar, "box", box);
        Field(ar, "weight", weight);
        Field(ar, "serial", serial);
        Field(ar, "mask", mask);
        Field(ar, "side", side);
    }
};

// Reads a field only when another says so, and writes both: its fields go by name.
struct Moody : Component {
    bool armed = false;
    float charge = 0;
    void Fields(Archive& ar) override {
        // The two branches visit the fields in opposite order. A copy that matched values by
        // position would hand the armed flag to charge and the charge to armed; matching by name
        // gets both right.
        if (ar.Reading()) {
            Field(ar, "charge", charge);
            Field(ar, "armed", armed);
        } else {
            Field(ar, "armed", armed);
            Field(ar, "charge", charge);
        }
    }
};

class LoaderTest : public ::testing::Test {
protected:
    // The engine member is built before SetUp runs, so these types are registered with an engine
    // already alive. The tests further down that build their own engine register first; both
    // orders have to work.
    void SetUp() override {
        RegisterComponent<Gun>("Gun");
        RegisterComponent<Trooper>("Trooper");
        RegisterComponent<Kit>("Kit");
        RegisterComponent<Moody>("Moody");
    }
    sftest::TestEngine e;
};

// The trooper names "#gun" before the object with that id has been read, and that object sits two
// levels below it. The id belongs to the object while the field wants a Gun, so the loader must
// find the component on it.
const char* kTrooper = R"({
  "id": "root", "name": "Trooper", "tag": "Player", "layer": 8, "position": [1, 2, 3],
  "components": [{"type": "Trooper", "health": 55, "team": "Enemy", "slots": [1, 2], "gun": "#gun"}],
  "children": [{"name": "Hand", "children": [{"id": "gun", "name": "Gun", "components": [{"type": "Gun", "damage": 4}]}]}]
})";
}  // namespace

TEST_F(LoaderTest, LoadsObjectsFieldsAndForwardReferences) {
    auto o = Loader::ObjectFromJson(kTrooper, "trooper.json");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Tag(), "Player");
    EXPECT_EQ(o->Layer(), 8);
    EXPECT_TRUE(math::Equal(o->GetTransform().LocalPosition(), {1, 2, 3}));
    auto* t = o->GetComponent<Trooper>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->health, 55);
    EXPECT_EQ(t->team, Side::Enemy);
    EXPECT_EQ(t->slots, (std::vector<int>{1, 2}));
    // Checked before use: the reference can only be filled in once the whole tree has been read.
    ASSERT_TRUE(t->gun != nullptr);
    EXPECT_EQ(t->gun->damage, 4);
    EXPECT_EQ(t->gun->Owner().Name(), "Gun");
}

TEST_F(LoaderTest, CloneCopiesFieldsRemapsInnerReferencesAndKeepsOuterOnes) {
    auto bp = Loader::ObjectFromJson(kTrooper, "trooper.json");
    ASSERT_TRUE(bp);
    SceneObject* outside = e->CreateObject("Area");
    auto* t = bp->GetComponent<Trooper>();
    // These values are changed after loading, so the clone can only get them from the live object
    // and not from the file's text.
    t->area = Ref<SceneObject>(outside);
    t->runtimeOnly = 99;
    t->health = 77;
    SceneObject* copy = e->Clone(*bp);
    ASSERT_NE(copy, nullptr);
    auto* ct = copy->GetComponent<Trooper>();
    EXPECT_EQ(ct->health, 77);
    // The source holds 99, but the member is not in Fields, so the copy keeps the value its
    // constructor gave it.
    EXPECT_EQ(ct->runtimeOnly, 0);
    EXPECT_TRUE(ct->area == outside);
    ASSERT_TRUE(ct->gun != nullptr);
    // A reference to the original's gun would still show damage 4, so the pointer itself must
    // differ and lead into the copy's own tree.
    EXPECT_NE(ct->gun.Get(), t->gun.Get());
    // The gun hangs under the hand, so this has to accept a deeper descendant and not just a
    // direct child.
    EXPECT_TRUE(ct->gun->GetTransform().IsChildOf(copy->GetTransform()));
    EXPECT_EQ(ct->gun->damage, 4);
}

TEST_F(LoaderTest, CloneCopiesEveryKindOfFieldAndTypesThatReadOtherwiseByName) {
    // Long strings live on the heap and short ones often inside the string object; the name, the
    // note and the slot labels cover both kinds.
    SceneObject* o = e->CreateObject("AnObjectWithANameLongerThanAString'sOwnRoom");
    Kit* k = o->AddComponent<Kit>();
    k->note = "a note long enough to live outside the string's own buffer";
    k->flags = {true, false, true};
    k->slots = {{"left hand slot, long label", {1, 2}}, {"r", {3, 4}}};
    k->turn = math::Euler(10, 20, 30);
    k->tint = {0.1f, 0.2f, 0.3f, 0.4f};
    k->box = {1, 2, 3, 4};
    // One third has no exact binary form, so a detour through float would change it and fail the
    // exact comparison below.
    k->weight = 1.0 / 3.0;
    // Minus 2 to the 40th does not fit in 32 bits, so narrowing on the way would show.
    k->serial = -(std::int64_t(1) << 40);
    k->mask = 0xF00Du;
    k->side = Side::Enemy;
    Moody* m = o->AddComponent<Moody>();
    m->armed = true;
    m->charge = 0.75f;

    SceneObject* copy = e->Clone(*o);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), o->Name());
    const Kit* c = copy->GetComponent<Kit>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->note, k->note);
    EXPECT_EQ(c->flags, k->flags);
    ASSERT_EQ(c->slots.size(), 2u);
    EXPECT_EQ(c->slots[0].label, k->slots[0].label);
    EXPECT_EQ(c->slots[1].at, Vector2(3, 4));
    // The dot product of two unit quaternions is 1 when they are equal. A small tolerance is
    // allowed here, whereas the plain numbers are compared exactly.
    EXPECT_NEAR(glm::dot(c->turn, k->turn), 1.0f, 1e-6f);
    EXPECT_EQ(c->tint.a, 0.4f);
    EXPECT_EQ(c->box.w, 4);
    EXPECT_EQ(c->weight, k->weight);
    EXPECT_EQ(c->serial, k->serial);
    EXPECT_EQ(c->mask, k->mask);
    EXPECT_EQ(c->side, Side::Enemy);
    const Moody* cm = copy->GetComponent<Moody>();
    ASSERT_NE(cm, nullptr);
    // True and 0.75 are told apart from the defaults false and 0, so a field skipped by the copy
    // would be noticed.
    EXPECT_TRUE(cm->armed);
    EXPECT_EQ(cm->charge, 0.75f);
}

TEST_F(LoaderTest, AFileReadAgainIsTheTextItHoldsNowAndABrokenOneSaysSoEveryTime) {
    // All the texts in this test go by the same file name. The second repeats the first word for
    // word, and the third changes only the damage, so a result remembered by name alone would give
    // 2 where 5 is due.
    auto first = Loader::ObjectFromJson(R"({"name": "G", "components": [{"type": "Gun", "damage": 2}]})", "kept.json");
    auto again = Loader::ObjectFromJson(R"({"name": "G", "components": [{"type": "Gun", "damage": 2}]})", "kept.json");
    auto changed = Loader::ObjectFromJson(R"({"name": "G", "components": [{"type": "Gun", "damage": 5}]})", "kept.json");
    ASSERT_TRUE(first && again && changed);
    // Equal text still yields separate objects: two loads never share a component.
    EXPECT_NE(first->GetComponent<Gun>(), again->GetComponent<Gun>());
    EXPECT_EQ(again->GetComponent<Gun>()->damage, 2);
    EXPECT_EQ(changed->GetComponent<Gun>()->damage, 5);
    LogCapture log;
    // The text stops after the colon. Both tries must fail and log, hence two errors: a failure
    // may not be remembered silently.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Loader::ObjectFromJson(R"({"name": )", "kept.json"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(LoaderTest, BadDataFailsWithOneErrorNamingFileObjectAndField) {
    // Expected lines run from the outside in: file, object, component, field, then the problem. A
    // duplicate id is blamed on the object that repeats it, 'B', not on the one that had it first.
    struct Case {
        const char* what;
        std::string json;
        std::string expect;
    } cases[] = {
        {"unknown component", R"({"name": "A", "components": [{"type": "Nope"}]})", "bad.json: object 'A': component 'Nope': unknown component type"},
        {"unknown field", R"({"name": "A", "components": [{"type": "Gun", "dmg": 1}]})", "bad.json: object 'A': component 'Gun': field 'dmg': unknown field"},
        {"wrong type", R"({"name": "A", "components": [{"type": "Gun", "damage": "high"}]})", "bad.json: object 'A': component 'Gun': field 'damage': expected a number, got string"},
        {"dangling reference", R"({"name": "A", "components": [{"type": "Trooper", "gun": "#nothing"}]})", "bad.json: object 'A': component 'Trooper': field 'gun': dangling reference \"#nothing\""},
        {"duplicate id", R"({"id": "x", "name": "A", "children": [{"id": "x", "name": "B"}]})", "bad.json: object 'B': field 'id': duplicate id \"x\""},
        {"bad enum", R"({"name": "A", "components": [{"type": "Trooper", "team": "Blue"}]})", "bad.json: object 'A': component 'Trooper': field 'team': unknown value \"Blue\""},
        {"reference of the wrong type", R"({"id": "a", "name": "A", "components": [{"type": "Trooper", "gun": "#a"}]})", "bad.json: object 'A': component 'Trooper': field 'gun': \"#a\" does not hold the referenced type"},
    };
    for (auto& c : cases) {
        LogCapture log;
        // Taken anew for each case, so objects left over from one failure could not hide in the
        // next case's count.
        std::size_t before = ObjectTable::LiveCount();
        auto o = Loader::ObjectFromJson(c.json, "bad.json");
        EXPECT_EQ(o, nullptr) << c.what;
        // Exactly one line: a first problem must not set off follow-up errors.
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.what;
        EXPECT_TRUE(log.Contains(c.expect)) << c.what << ": got " << (log.Lines().empty() ? "" : log.Lines()[0].text);
        EXPECT_EQ(ObjectTable::LiveCount(), before) << c.what << ": nothing partial stays";
    }
}

// An object named L0 holding L1 ... down to L<depth - 1>.
std::string NestedObjects(int depth) {
    // Built with loops, so the helper itself does not recurse at great depths. A depth of 2 gives
    // L0 with L1 in its children list, and L1 with an empty list.
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
}

// A scene or blueprint text that loads, or fails with exactly one error line.
struct LoadCase {
    const char* what;
    std::string text;
    bool scene;
    std::string expect;  // empty: loads
};
// Runs one case through the scene or the object loader. An empty expectation demands success and a
// log without errors; otherwise the load must fail with a single error. Loaded objects are
// released on return, so cases do not build on each other.
void ExpectLoadCase(const LoadCase& c, const std::string& file) {
    LogCapture log;
    std::vector<std::unique_ptr<SceneObject>> roots;
    std::string settings;
    const bool loaded = c.scene ? Loader::SceneFromJson(c.text, file, roots, settings) : Loader::ObjectFromJson(c.text, file) != nullptr;
    EXPECT_EQ(loaded, c.expect.empty()) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Error), c.expect.empty() ? 0 : 1) << c.what;
    if (!c.expect.empty()) {
        EXPECT_TRUE(log.Contains(c.expect)) << c.what << ": got " << (log.Lines().empty() ? "" : log.Lines()[0].text);
    }
}

TEST_F(LoaderTest, FilesNestedPastTheLimitAreRefusedWithOneLineNamingFileAndObject) {
    // An object and its children list are two levels: a blueprint holds 64 objects deep,
    // a scene (its objects list adds two) 63.
    const std::string deepList = std::string(20000, '[') + std::string(20000, ']');
    // Each object costs two levels. In a blueprint, 64 x 2 = 128 just fits, and the 65th object,
    // L64, opens level 129 and is named. In a scene, 2 + 63 x 2 = 128 fits and L63 is the first
    // refused. The 20000-deep texts must stop at the same object as those one past the limit.
    // Settings belong to no object, so their line names the file alone.
    const LoadCase cases[] = {
        {"a blueprint 64 objects deep", NestedObjects(64), false, ""},
        {"a blueprint 65 objects deep", NestedObjects(65), false, "deep.json: object 'L64': nested deeper than 128 levels"},
        {"a blueprint 20000 objects deep", NestedObjects(20000), false, "deep.json: object 'L64': nested deeper than 128 levels"},
        {"a scene 63 objects deep", R"({"objects": [)" + NestedObjects(63) + "]}", true, ""},
        {"a scene 20000 objects deep", R"({"objects": [)" + NestedObjects(20000) + "]}", true,
         "deep.json: object 'L63': nested deeper than 128 levels"},
        {"deep settings", R"({"settings": {"physics": )" + deepList + "}}", true, "deep.json: nested deeper than 128 levels"},
        {"a deep field", R"({"name": "A", "components": [{"type": "Trooper", "slots": )" + deepList + "}]}", false,
         "deep.json: object 'A': nested deeper than 128 levels"},
    };
    for (const LoadCase& c : cases) ExpectLoadCase(c, "deep.json");
    // And through the asset folder, as a data asset.
    LogCapture log;
    // Assets go through another entry point, which has to apply the same limit. There is no object
    // to name here either.
    EXPECT_FALSE(Loader::AssetFromJson(R"({"type": "X", "fields": {"a": )" + deepList + "}}", "deep.json"));
    EXPECT_TRUE(log.Contains("deep.json: nested deeper than 128 levels"));
}

TEST_F(LoaderTest, ScenesAndBlueprintsOfANewerFormatAreRefusedWithOneLine) {
    // One above what the loader knows, whatever that is. The cases below still spell out 1 as the
    // current format and in the messages, so they need updating when kFormat goes up.
    const std::string newer = std::to_string(Loader::kFormat + 1);
    // Leaving the format out is accepted, while text or zero is refused. The key counts only at
    // the top of a file: inside a child it is an unknown field like any other.
    const LoadCase cases[] = {
        {"a blueprint without a format", R"({"name": "A"})", false, ""},
        {"a blueprint of this format", R"({"format": 1, "name": "A"})", false, ""},
        {"a blueprint of a newer format", R"({"format": )" + newer + R"(, "name": "A"})", false,
         "v.json: format " + newer + " is newer than this build reads (1)"},
        {"a scene of this format", R"({"format": 1, "objects": [{"name": "A"}]})", true, ""},
        {"a scene of a newer format", R"({"format": )" + newer + R"(, "objects": [{"name": "A"}]})", true,
         "v.json: format " + newer + " is newer than this build reads (1)"},
        {"a format that is no number", R"({"format": "2", "objects": []})", true, "v.json: \"format\" must be a whole number from 1"},
        {"format 0", R"({"format": 0, "name": "A"})", false, "v.json: \"format\" must be a whole number from 1"},
        {"a format inside an object", R"({"name": "A", "children": [{"format": 1, "name": "B"}]})", false,
         "v.json: object 'B': field 'format': unknown field"},
    };
    for (const LoadCase& c : cases) ExpectLoadCase(c, "v.json");
}

// Chain<k>: 59 objects, the deepest holding an instance of Chain<k - 1> (Chain0 an end).
TEST_F(LoaderTest, BlueprintsPlacedInBlueprintsMayNotNestObjectsPastTheLimitTogether) {
    // Blueprints refer to each other by name, so they have to exist as files in the engine's
    // blueprint folder and cannot be passed as text.
    const auto folder = Application::AssetsPath() / "blueprints";
    std::filesystem::create_directories(folder);
    // Each file nests 59 x 2 + 1 = 119 levels, below the limit of 128 for one text, so only the
    // combined depth can fail. Chain0 is 59 + 1 = 60 objects deep and each further link adds 59:
    // Chain3 reaches 60 + 3 x 59 = 237, within 256, and Chain4 reaches 296, beyond it.
    for (int k = 0; k < 6; ++k) {
        std::string text;
        for (int i = 0; i < 59; ++i) text += R"({"name": "C)" + std::to_string(k) + "_" + std::to_string(i) + R"(", "children": [)";
        // The innermost object holds a plain end in Chain0 and an instance of the chain before it
        // in the others.
        text += k == 0 ? R"({"name": "End"})" : R"({"blueprint": "Chain)" + std::to_string(k - 1) + R"("})";
        for (int i = 0; i < 59; ++i) text += "]}";
        std::ofstream(folder / ("Chain" + std::to_string(k) + ".json")) << text;
    }
    LogCapture log;
    EXPECT_NE(Resources::LoadBlueprint("Chain3"), nullptr) << "237 objects deep";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // Chain3 has just loaded without error, so the failure must come from where it is placed and
    // not from the file itself.
    EXPECT_EQ(Resources::LoadBlueprint("Chain4"), nullptr) << "296 objects deep";
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    // The blame falls on Chain4's file, at the object that places Chain3, because there the sum
    // goes past the limit.
    EXPECT_EQ(log.Lines()[0].text, (folder / "Chain4.json").string() +
                                       ": object 'Chain3': field 'blueprint': blueprint \"Chain3\" nests objects deeper than 256 here");
}

TEST_F(LoaderTest, AMissingSceneFileKeepsTheCurrentScene) {
    LogCapture log;
    SceneObject* o = e->CreateObject("Still");
    // Tells whether the object survived: had the failed load torn down the current scene first,
    // this would be null.
    Ref<SceneObject> r(o);
    EXPECT_FALSE(e->LoadSceneNow("NoSuchScene"));
    EXPECT_TRUE(r != nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("NoSuchScene.json: cannot read the file"));
}

TEST_F(LoaderTest, ScenesResolveReferencesAcrossRootsAndKeepTheirSettings) {
    // The loader fills both: the caller owns the root objects, and the settings come back as text
    // for it to read.
    std::vector<std::unique_ptr<SceneObject>> roots;
    std::string settings;
    // The trooper refers forward to two later roots, so resolving has to wait until all roots are
    // read. One id is set on an object and the other directly on a Gun component; both forms must
    // work.
    ASSERT_TRUE(Loader::SceneFromJson(R"({"settings": {"gravity": [0, -9.81, 0]},
      "objects": [{"name": "T", "components": [{"type": "Trooper", "area": "#area", "gun": "#g"}]},
                  {"id": "area", "name": "Area"}, {"name": "G", "components": [{"type": "Gun", "id": "g"}]}]})",
                                      "s.json", roots, settings));
    // Roots keep the order of the file, which the indexes below rely on.
    ASSERT_EQ(roots.size(), 3u);
    auto* t = roots[0]->GetComponent<Trooper>();
    EXPECT_TRUE(t->area == roots[1].get());
    EXPECT_TRUE(t->gun == roots[2]->GetComponent<Gun>());
    EXPECT_NE(settings.find("gravity"), std::string::npos);
}

TEST_F(LoaderTest, DumpWritesFieldsByName) {
    auto o = Loader::ObjectFromJson(kTrooper, "trooper.json");
    auto j = Loader::Dump(*o);
    EXPECT_EQ(j["components"][0]["type"], "Trooper");
    // The enum is written as its name and not as a number, the same form that loading accepts.
    EXPECT_EQ(j["components"][0]["team"], "Enemy");
    EXPECT_EQ(j["children"][0]["name"], "Hand");
}

// Uses no fixture, because the engine has to be started on an asset folder prepared beforehand.
TEST(LoaderNames, AnAssetAndABlueprintMayShareANameAndTheFieldTypePicks) {
    RegisterComponent<Gun>("Gun");
    RegisterComponent<Trooper>("Trooper");
    auto assets = sftest::TempDir("twin");
    std::filesystem::create_directories(assets / "blueprints");
    { std::ofstream(assets / "blueprints" / "Twin.json") << R"({"name": "Twin", "components": [{"type": "Gun", "damage": 9}]})"; }
    sftest::TestEngine e(1, {}, assets);
    // Now "Twin" names both a registered asset and a blueprint file.
    Resources::Add("Twin", std::make_unique<Asset>());
    auto o = Loader::ObjectFromJson(R"({"name": "T", "components": [{"type": "Trooper", "gun": "@Twin"}]})", "t.json");
    ASSERT_TRUE(o);
    // The field wants a Gun, a component, which only an object can carry. So "@Twin" must lead to
    // the blueprint, and the damage of 9 shows that its file was read.
    ASSERT_TRUE(o->GetComponent<Trooper>()->gun != nullptr);
    EXPECT_EQ(o->GetComponent<Trooper>()->gun->damage, 9);
}

namespace {
// A data asset that refers to another, as a capsule's settings name a soldier type.
struct SoldierKind : Asset {
    float health = 1;
    void Fields(Archive& ar) override { Field(ar, "health", health); }
};
struct CapsuleKind : Asset {
    Ref<SoldierKind> soldier;
    void Fields(Archive& ar) override { Field(ar, "soldier", soldier); }
};
struct Carrier : Component {
    Ref<CapsuleKind> kind;
    void Fields(Archive& ar) override { Field(ar, "kind", kind); }
};
}  // namespace

TEST(LoaderErrors, AFileThatFailsInsideAnotherIsBlamedOnceAndItsLoadingMarkIsCleared) {
    RegisterAsset<SoldierKind>("SoldierKind");
    RegisterAsset<CapsuleKind>("CapsuleKind");
    RegisterComponent<Carrier>("Carrier");
    // The faults strike at different stages: reading a number, parsing the text, and filling in a
    // field. Each has to unwind cleanly through the capsule that was being loaded at the time.
    struct Case {
        const char* what;
        const char* soldierFile;
        const char* problem;  // part of the soldier file's one error line
    } cases[] = {
        {"a number that overflows", R"({"type": "SoldierKind", "fields": {"health": 1e999}})", "number overflow"},
        {"a syntax error", R"({"type": "SoldierKind", "fields": {"health": }})", "not valid JSON"},
        {"a value of the wrong type", R"({"type": "SoldierKind", "fields": {"health": "lots"}})", "field 'health': expected a number"},
    };
    for (const Case& c : cases) {
        auto assets = sftest::TempDir("nested");
        std::filesystem::create_directories(assets / "data");
        { std::ofstream(assets / "data" / "Soldier.json") << c.soldierFile; }
        { std::ofstream(assets / "data" / "Capsule.json") << R"({"type": "CapsuleKind", "fields": {"soldier": "@Soldier"}})"; }
        // A new engine for each case, started on the folder written just above, so the soldier
        // file of this case is the one in use.
        sftest::TestEngine e(1, {}, assets);
        LogCapture log;
        // Two objects refer to the capsule settings, which refer to the broken soldier.
        for (const char* name : {"A", "B"}) {
            // The second object asks for the same capsule after the first has failed. It must fail
            // as well, although the soldier's error has already been logged.
            auto o = Loader::ObjectFromJson(std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Carrier", "kind": "@Capsule"}]})",
                                            std::string(name) + ".json");
            EXPECT_EQ(o, nullptr) << c.what;
        }
        const std::string soldier = (assets / "data" / "Soldier.json").string();
        int soldierLines = 0;
        for (const LogLine& l : log.Lines()) {
            // The line is the soldier file's own if it starts with that file's path; position 0
            // keeps rfind from matching further in.
            const bool own = l.text.rfind(soldier, 0) == 0;
            soldierLines += own;
            // Holds in both directions: the soldier's line must contain the problem, and no other
            // line may repeat it.
            EXPECT_EQ(l.text.find(c.problem) != std::string::npos, own) << c.what << ": blamed on its own file only: " << l.text;
            // A file still marked as loading from the first failure would look like a circular
            // reference when the second object asks for it.
            EXPECT_EQ(l.text.find("refers to itself"), std::string::npos) << c.what << ": " << l.text;
        }
        // Two objects were loaded, yet the broken file is reported once.
        EXPECT_EQ(soldierLines, 1) << c.what << ": once per file";
        // The capsule file must also appear, so a reader of the log can follow the failure from
        // the object down to its cause.
        EXPECT_TRUE(log.ContainsSubstring((assets / "data" / "Capsule.json").string())) << c.what;
    }
}

namespace {
struct Ribbon : Component {};
struct Launcher : Component {};
}  // namespace

TEST_F(LoaderTest, RequiredCompanionsAreAddedWhenAFileDoesNotListThem) {
    RegisterComponent<Ribbon>("Ribbon");
    RegisterComponent<Launcher>("Launcher");
    // The type in need comes first and its companion second: a Launcher brings a Ribbon along.
    RequireComponent<Launcher, Ribbon>();
    auto o = Loader::ObjectFromJson(R"({"name": "L", "components": [{"type": "Launcher"}]})", "l.json");
    ASSERT_TRUE(o);
    // The text lists only the Launcher, so the Ribbon can only have come from the requirement.
    EXPECT_NE(o->GetComponent<Ribbon>(), nullptr);
}
