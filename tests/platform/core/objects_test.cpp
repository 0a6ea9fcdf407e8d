/*
 * Exercises the scene side of the engine: handles to objects and components, deferred destruction,
 * component lookup, transforms, tag search, random streams and enum names. Tests that need a scene
 * build their own TestEngine, edit it through the arrow operator and call Frames to let a frame
 * end, which is when destroyed objects really go. The random sources are static and outlive a
 * test, so those tests seed them before drawing. The small component types declared between the
 * tests exist to give lookups a known inheritance shape.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/core/engine.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {
struct Marker : Component {
    int value = 0;
};
// A plain interface, not a Component. A lookup by Armed therefore has to find it beside the
// Component base of an object's concrete type.
struct Armed {
    virtual ~Armed() = default;
    virtual int Rounds() const = 0;
};
struct Base : Component {};
struct Derived : Base {};
// Reports 7 rounds where Sniper reports 1, so a test can tell from the number which implementation
// a lookup reached.
struct Gunner : Component, Armed {
    int Rounds() const override { return 7; }
};
// Matches a search for Base, Derived and Armed at once, the first of them through two levels of
// inheritance.
struct Sniper : Derived, Armed {
    int Rounds() const override { return 1; }
};
}  // namespace

TEST(Ref, IsNoneWhenNeverSet) {
    Ref<SceneObject> r;
    EXPECT_TRUE(r == nullptr);
    EXPECT_FALSE(r);
}

TEST(Ref, StaysAliveUntilTheEndOfTheFrameThenComparesEqualToNone) {
    sftest::TestEngine e;
    SceneObject* o = e->CreateObject("Soldier");
    Ref<SceneObject> r(o);
    Ref<Marker> m(o->AddComponent<Marker>());
    // Destroy leaves the object in place until the frame ends, so both handles still compare as
    // set right after it. The component's handle empties together with its owner's, though only
    // the object was passed.
    e->Destroy(o);
    EXPECT_TRUE(r != nullptr) << "destruction is deferred";
    EXPECT_TRUE(m != nullptr);
    e.Frames(1);
    EXPECT_TRUE(r == nullptr);
    EXPECT_TRUE(m == nullptr);
}

TEST(Ref, DoesNotAliasANewObjectInTheSameSlot) {
    sftest::TestEngine e;
    SceneObject* a = e->CreateObject("A");
    Ref<SceneObject> old(a);
    // The object must be gone before B is created, or its slot could not be free for reuse.
    e->Destroy(a);
    e.Frames(1);
    SceneObject* b = e->CreateObject("B");
    EXPECT_TRUE(old == nullptr);
    // Ids differ even if B took over A's storage, which is what keeps an old handle from coming
    // back to life pointing at a stranger.
    EXPECT_NE(old.Id(), Ref<SceneObject>(b).Id());
}

TEST(Destroy, OfAComponentRemovesOnlyThatComponent) {
    sftest::TestEngine e;
    SceneObject* o = e->CreateObject("Host");
    auto* m = o->AddComponent<Marker>();
    Ref<Marker> rm(m);
    e->Destroy(m);
    e.Frames(1);
    EXPECT_TRUE(rm == nullptr);
    EXPECT_EQ(o->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(o->ComponentCount(), 1u);  // the transform stays
}

TEST(Components, LookupsFindTheFirstComponentOfATypeItsSubtypesOrAnInterfaceTheSameEveryTime) {
    sftest::TestEngine e;
    SceneObject* a = e->CreateObject("A");
    auto* gunner = a->AddComponent<Gunner>();
    auto* derived = a->AddComponent<Derived>();
    SceneObject* b = e->CreateObject("B");
    auto* base = b->AddComponent<Base>();
    // Base is added before Sniper, so a search for Base stops at the plain one while a search for
    // Derived has to pass over it and reach the Sniper.
    auto* sniper = b->AddComponent<Sniper>();
    // Twice over: the second round answers from what the first learnt about each type.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(a->GetComponent<Base>(), derived);
        EXPECT_EQ(a->GetComponent<Derived>(), derived);
        // Gunner was added first and is the sole Armed on this object. The cast names the Armed
        // part of it, whose address may differ from that of the whole component.
        EXPECT_EQ(a->GetComponent<Armed>(), static_cast<Armed*>(gunner));
        EXPECT_EQ(a->GetComponent<Sniper>(), nullptr);
        EXPECT_EQ(b->GetComponent<Base>(), base);
        EXPECT_EQ(b->GetComponent<Derived>(), static_cast<Derived*>(sniper)) << "a Base is not a Derived";
        // Asserted rather than expected, since the next check calls through the pointer.
        ASSERT_NE(b->GetComponent<Armed>(), nullptr);
        EXPECT_EQ(b->GetComponent<Armed>()->Rounds(), 1);
        EXPECT_EQ(b->GetComponent<Gunner>(), nullptr);
        std::vector<Base*> bases;
        b->GetComponents(bases);
        // The list keeps the order of adding and includes subtypes: the plain Base first, then the
        // Sniper.
        EXPECT_EQ(bases, (std::vector<Base*>{base, sniper}));
    }
}

TEST(Destroy, OfAnObjectTakesItsChildren) {
    sftest::TestEngine e;
    SceneObject* p = e->CreateObject("Parent");
    SceneObject* c = e->CreateObject("Child");
    c->GetTransform().SetParent(&p->GetTransform());
    Ref<SceneObject> rc(c);
    // Only the parent is destroyed here; the child's handle empties because children go with it.
    e->Destroy(p);
    e.Frames(1);
    EXPECT_TRUE(rc == nullptr);
}

TEST(Transform, ReparentingKeepsOrDropsTheWorldPlacement) {
    sftest::TestEngine e;
    SceneObject* p = e->CreateObject("Parent");
    p->GetTransform().SetPosition({10, 0, 0});
    SceneObject* a = e->CreateObject("Kept");
    a->GetTransform().SetPosition({1, 2, 3});
    // With true the world place is kept and the local one is worked out anew: 1 - 10 gives -9 on
    // x, while y and z stay as they were under a parent at zero.
    a->GetTransform().SetParent(&p->GetTransform(), true);
    EXPECT_TRUE(math::Equal(a->GetTransform().Position(), {1, 2, 3}));
    EXPECT_TRUE(math::Equal(a->GetTransform().LocalPosition(), {-9, 2, 3}));

    SceneObject* b = e->CreateObject("Local");
    b->GetTransform().SetPosition({1, 2, 3});
    // With false the local values stay and the world place shifts: 10 + 1 gives 11 on x.
    b->GetTransform().SetParent(&p->GetTransform(), false);
    EXPECT_TRUE(math::Equal(b->GetTransform().Position(), {11, 2, 3}));

    // Detaching with false also keeps the local values, so (1, 2, 3) becomes the world position
    // again.
    b->GetTransform().SetParent(nullptr, false);
    EXPECT_EQ(b->GetTransform().Parent(), nullptr);
    EXPECT_TRUE(math::Equal(b->GetTransform().Position(), {1, 2, 3}));
}

namespace {
// The world placement worked out by walking up the parents on every read: the kept
// placement must match it bit for bit, whatever changed since the last read.
Matrix4 WalkedWorld(const Transform& t) {
    // Scale applies first, then rotation, then translation, and the parent's matrix goes on the
    // left. The grouping matters as well as the order, because float products grouped differently
    // can round differently and the comparison is exact.
    const Matrix4 local = glm::translate(Matrix4(1), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) * glm::scale(Matrix4(1), t.LocalScale());
    return t.Parent() ? WalkedWorld(*t.Parent()) * local : local;
}
// Each child's product is normalized on the way down, while a root's rotation is returned
// untouched. A kept rotation must be normalized at the same points to match to the last bit.
Quaternion WalkedRotation(const Transform& t) {
    return t.Parent() ? glm::normalize(WalkedRotation(*t.Parent()) * t.LocalRotation()) : t.LocalRotation();
}
// Compares the kept matrix, rotation and position with freshly walked ones by their bytes, so even
// a rounding difference or a zero of the other sign fails. The step and the object's name go into
// the message because one call site covers many objects.
void ExpectWalked(const Transform& t, const char* step) {
    const Matrix4 m = WalkedWorld(t);
    const Matrix4 kept = t.LocalToWorld();
    EXPECT_EQ(0, std::memcmp(&m, &kept, sizeof m)) << step << ": " << t.Owner().Name();
    const Quaternion q = WalkedRotation(t), r = t.Rotation();
    EXPECT_EQ(0, std::memcmp(&q, &r, sizeof q)) << step << ": " << t.Owner().Name();
    // The position is taken through the parent's matrix rather than read from the last column of
    // the object's own, so it is checked as a separate result.
    const Vector3 p = t.Parent() ? Vector3(WalkedWorld(*t.Parent()) * Vector4(t.LocalPosition(), 1.0f)) : t.LocalPosition();
    const Vector3 pos = t.Position();
    EXPECT_EQ(0, std::memcmp(&p, &pos, sizeof p)) << step << ": " << t.Owner().Name();
}
}  // namespace

TEST(Transform, WorldPlacementFollowsEveryChangeAboveItExactly) {
    sftest::TestEngine e;
    std::vector<SceneObject*> chain;
    for (const char* n : {"hips", "spine", "arm", "hand", "gun"}) {
        chain.push_back(e->CreateObject(n));
        Transform& t = chain.back()->GetTransform();
        // The new object is already in the list, so its parent sits at size - 2. The first one,
        // hips, stays a root.
        if (chain.size() > 1) t.SetParent(&chain[chain.size() - 2]->GetTransform(), false);
        // Offsets and angles grow with depth, 0.1 then 0.2 on x and 11 then 22 degrees, so that no
        // two links are alike and a mixed-up parent would show.
        t.SetLocalPosition({0.1f * static_cast<float>(chain.size()), 0.7f, -0.3f});
        t.SetLocalRotation(math::Euler({11.0f * static_cast<float>(chain.size()), 23.0f, -7.0f}));
        t.SetLocalScale({1.0f, 1.1f, 0.9f});
    }
    SceneObject* other = e->CreateObject("cart");
    other->GetTransform().SetPositionAndRotation({5, 0, 2}, math::Euler({0, 90, 0}));
    Transform& gun = chain.back()->GetTransform();
    Transform& arm = chain[2]->GetTransform();
    // The steps build on one another: each edit starts from the hierarchy the previous one left,
    // so their order is part of the test. For example, the cart can turn the arm only after the
    // arm was hung under it.
    const struct {
        const char* step;
        std::function<void()> edit;
    } steps[] = {
        {"first read", [] {}},
        {"the root moves", [&] { chain[0]->GetTransform().SetPosition({3, 0, -4}); }},
        {"a middle joint turns", [&] { arm.SetLocalRotation(math::Euler({0, 45, 30})); }},
        {"the leaf's world rotation is set", [&] { gun.SetRotation(math::Euler({10, 20, 30})); }},
        {"a middle joint scales", [&] { chain[1]->GetTransform().SetLocalScale({2, 2, 2}); }},
        {"the arm moves to another parent", [&] { arm.SetParent(&other->GetTransform(), false); }},
        {"the new parent turns", [&] { other->GetTransform().SetRotation(math::Euler({0, -30, 0})); }},
        {"the arm is back, keeping its world place", [&] { arm.SetParent(&chain[1]->GetTransform(), true); }},
        {"the arm becomes a root", [&] { arm.SetParent(nullptr, true); }},
    };
    // Reading the whole chain after each edit also makes sure that a placement has been read
    // before the next edit, so a kept value that was not renewed would be caught in the following
    // round.
    for (const auto& s : steps) {
        s.edit();
        for (SceneObject* o : chain) ExpectWalked(o->GetTransform(), s.step);
        ExpectWalked(other->GetTransform(), s.step);
    }
    // A clone hung under a parent reads its new place, though its original was read first.
    ExpectWalked(chain[3]->GetTransform(), "before the clone");
    // Clones the hand, whose child is the gun, under the cart. With false the copy keeps its local
    // values and so ends up at another world place than the hand it came from.
    SceneObject* copy = e->Clone(*chain[3], &other->GetTransform(), false);
    ExpectWalked(copy->GetTransform(), "a clone under a parent");
    ExpectWalked(copy->GetTransform().GetChild(0)->Owner().GetTransform(), "a clone's child");
}

TEST(Transform, VersionMovesWithEveryAncestorAndOnlyThen) {
    sftest::TestEngine e;
    SceneObject* root = e->CreateObject("root");
    SceneObject* mid = e->CreateObject("mid");
    SceneObject* leaf = e->CreateObject("leaf");
    mid->GetTransform().SetParent(&root->GetTransform());
    leaf->GetTransform().SetParent(&mid->GetTransform());
    const Transform& t = leaf->GetTransform();
    // The version is a number to compare for change. The test relies on it being different after a
    // move, not on how far it goes up.
    std::uint32_t v = t.Version();
    EXPECT_EQ(v, t.Version()) << "reading changes nothing";
    // The root comes twice, so a second move of the same ancestor must count as well, after moves
    // further down the chain.
    for (SceneObject* o : {root, mid, leaf, root}) {
        o->GetTransform().SetLocalPosition(o->GetTransform().LocalPosition() + Vector3(1, 0, 0));
        EXPECT_NE(v, t.Version()) << o->Name() << " moved";
        // Read again so that the next round measures its own move alone.
        v = t.Version();
    }
    // A sibling's change is not the leaf's.
    SceneObject* sibling = e->CreateObject("sibling");
    sibling->GetTransform().SetParent(&mid->GetTransform());
    // Taken after the sibling was created and hung under mid, so that just the sibling's own move
    // lies between the two readings.
    v = t.Version();
    sibling->GetTransform().SetLocalPosition({0, 5, 0});
    EXPECT_EQ(v, t.Version());
}

TEST(Transform, SiblingOrderCanBeSetAndRead) {
    sftest::TestEngine e;
    SceneObject* p = e->CreateObject("P");
    std::vector<SceneObject*> kids;
    for (const char* n : {"a", "b", "c"}) {
        kids.push_back(e->CreateObject(n));
        kids.back()->GetTransform().SetParent(&p->GetTransform());
    }
    // The order turns from a, b, c into c, a, b, which puts a at index 1.
    kids[2]->GetTransform().SetAsFirstSibling();
    EXPECT_EQ(p->GetTransform().GetChild(0)->Owner().Name(), "c");
    EXPECT_EQ(kids[0]->GetTransform().GetSiblingIndex(), 1);
    // Moving c to the end restores a, b, c, so it is found at index 2.
    kids[2]->GetTransform().SetAsLastSibling();
    EXPECT_EQ(p->GetTransform().GetChild(2)->Owner().Name(), "c");
    EXPECT_EQ(p->GetTransform().Find("b"), &kids[1]->GetTransform());
}

TEST(Activation, ActiveInTreeFollowsEveryAncestor) {
    sftest::TestEngine e;
    SceneObject* p = e->CreateObject("P");
    SceneObject* c = e->CreateObject("C");
    c->GetTransform().SetParent(&p->GetTransform());
    p->SetActive(false);
    // ActiveSelf is the object's own flag and is not touched by the parent; ActiveInTree also
    // takes the ancestors into account.
    EXPECT_TRUE(c->ActiveSelf());
    EXPECT_FALSE(c->ActiveInTree());
    p->SetActive(true);
    EXPECT_TRUE(c->ActiveInTree());
}

TEST(Find, SkipsInactiveObjects) {
    sftest::TestEngine e;
    SceneObject* a = e->CreateObject("Ground");
    a->SetTag("Weapon");
    SceneObject* b = e->CreateObject("Other");
    b->SetTag("Weapon");
    // Both objects carry the tag, so the inactive flag is the one thing that can keep this one out
    // of the results.
    b->SetActive(false);
    std::vector<SceneObject*> found;
    e->FindWithTag("Weapon", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(e->FindByName("Ground"), a);
    EXPECT_EQ(e->FindByName("Other"), nullptr);
}

TEST(Find, ATagSearchFollowsRetaggingDestructionClonesAndChildrenInTheOrderTagsWereTaken) {
    sftest::TestEngine e;
    for (int i = 0; i < 1000; ++i) e->CreateObject("Empty");  // never visited by a tag search
    SceneObject* a = e->CreateObject("A");
    SceneObject* b = e->CreateObject("B");
    SceneObject* child = e->CreateObject("Child");
    child->GetTransform().SetParent(&b->GetTransform());
    // The child is tagged before A although A was created first. The expected order below
    // therefore tells tagging order from creation order.
    child->SetTag("Weapon");
    a->SetTag("Weapon");
    b->SetTag("Enemy");
    // Starts the list with a null entry and removes the first element afterwards. A search that
    // cleared the list instead of appending would lose a real hit here, and the comparisons would
    // fail.
    auto find = [&](const char* tag) {
        std::vector<SceneObject*> found{nullptr};  // results are appended
        e->FindWithTag(tag, found);
        found.erase(found.begin());
        return found;
    };
    EXPECT_EQ(find("Weapon"), (std::vector<SceneObject*>{child, a}));
    // Cloning B copies its Enemy tag and its tagged child, and both copies line up behind the
    // objects that already had those tags.
    SceneObject* copy = e->Clone(*b);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetTransform().ChildCount(), 1);
    SceneObject* copiedChild = &copy->GetTransform().GetChild(0)->Owner();
    EXPECT_EQ(find("Weapon"), (std::vector<SceneObject*>{child, a, copiedChild}));
    EXPECT_EQ(find("Enemy"), (std::vector<SceneObject*>{b, copy}));
    child->SetTag("Untagged");
    // Taking a new tag puts A at the end of the Enemy list, behind the clone, though A is the
    // older object.
    a->SetTag("Enemy");
    EXPECT_EQ(find("Weapon"), (std::vector<SceneObject*>{copiedChild}));
    EXPECT_EQ(find("Enemy"), (std::vector<SceneObject*>{b, copy, a}));
    // Destroying the clone also takes its child, which was the last object tagged Weapon, so that
    // search comes back empty.
    e->Destroy(copy);
    e.Frames(1);
    EXPECT_EQ(find("Weapon"), std::vector<SceneObject*>{});
    EXPECT_EQ(find("Enemy"), (std::vector<SceneObject*>{b, a}));
    // The 1000 empty objects plus the child that was set back to Untagged make 1001.
    EXPECT_EQ(find("Untagged").size(), 1001u) << "untagged objects are still found by a walk";
}

TEST(Random, IsReproducibleForASeedAndKeepsItsRanges) {
    Random::Seed(42);
    std::vector<std::uint32_t> first;
    for (int i = 0; i < 8; ++i) first.push_back(Random::NextU32());
    Random::Seed(42);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Random::NextU32(), first[static_cast<std::size_t>(i)]);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        // The integer range leaves out its upper bound, so 2, 3 and 4 can come up. With 20000
        // draws, both ends are practically certain to be seen.
        int n = Random::Range(2, 5);
        ASSERT_GE(n, 2);
        ASSERT_LT(n, 5);
        sawLow |= n == 2;
        sawHigh |= n == 4;
        // The float range may return its upper bound, hence the less-or-equal check where the
        // integer one is strict.
        float f = Random::Range(-1.5f, 1.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 1.5f);
        float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        ASSERT_LE(glm::length(Random::InsideUnitCircle()), 1.0f);
        // A rotation is a quaternion, which must have length 1; the tolerance allows for rounding.
        ASSERT_NEAR(glm::length(Random::Rotation()), 1.0f, 1e-4f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // Equal bounds leave the integer range empty, and the bound itself is returned.
    EXPECT_EQ(Random::Range(3, 3), 3);
}

TEST(Random, CosmeticDrawsComeFromTheirOwnStreamSeededWithTheSharedOne) {
    Random::Seed(7);
    // A digest stands for the state of a stream, so equal digests before and after show that
    // nothing was drawn from it.
    const std::uint64_t shared = Random::StateDigest(), cosmetic = CosmeticRandom::StateDigest();
    EXPECT_NE(shared, cosmetic) << "the two streams start apart";
    std::vector<float> first;
    for (int i = 0; i < 50; ++i) {
        first.push_back(CosmeticRandom::Range(0.0f, 1.0f));
        ASSERT_LE(glm::length(CosmeticRandom::InsideUnitCircle()), 1.0f);
        const int n = CosmeticRandom::Range(0, 3);
        ASSERT_TRUE(n >= 0 && n < 3);
        const float f = CosmeticRandom::Range(-15.0f, 15.0f);
        ASSERT_TRUE(f >= -15.0f && f <= 15.0f);
    }
    EXPECT_EQ(Random::StateDigest(), shared) << "cosmetic draws leave the shared stream where it was";
    EXPECT_NE(CosmeticRandom::StateDigest(), cosmetic);
    // Moves the shared stream on, so that the seeding below has both streams to bring back.
    Random::Value();
    Random::Seed(7);
    EXPECT_EQ(CosmeticRandom::StateDigest(), cosmetic) << "seeding the shared source restarts the cosmetic one";
    // The digest alone could match by chance of how it is made; the same first draw shows that the
    // sequence really starts over.
    EXPECT_EQ(CosmeticRandom::Range(0.0f, 1.0f), first[0]);
}

namespace {
struct Line : Component {};
struct Thrower : Component {};
}  // namespace

TEST(Components, ARequiredCompanionIsAddedWithItsDependentOnce) {
    sftest::TestEngine e;
    // The dependent comes first and its companion second. The call names types and no engine, and
    // has to come before the dependent is added.
    RequireComponent<Thrower, Line>();
    SceneObject* o = e->CreateObject("Launcher");
    o->AddComponent<Thrower>();
    ASSERT_NE(o->GetComponent<Line>(), nullptr);
    SceneObject* p = e->CreateObject("HasOne");
    // The companion is already there when its dependent arrives, so none is added and the count
    // stays at one.
    p->AddComponent<Line>();
    p->AddComponent<Thrower>();
    std::vector<Line*> lines;
    p->GetComponents(lines);
    EXPECT_EQ(lines.size(), 1u);
}

namespace {
enum class Kind { Gun, Spear };
}
// Supplies the names by position: Gun is value 0 and Spear value 1. Reordering the enum without
// reordering this list would give wrong names.
template <>
struct eng::EnumNames<Kind> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"Gun", "Spear"};
        return n;
    }
};

TEST(Enums, ReadAsTheirNameOrTheirNumberOutsideTheNames) {
    EXPECT_EQ(EnumToString(Kind::Spear), "Spear");
    // The list has two names, so 7 has no entry and is written as its digits.
    EXPECT_EQ(EnumToString(static_cast<Kind>(7)), "7");
}
