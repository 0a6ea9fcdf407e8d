/*
 * Checks single callbacks and the ordered lists made of them. Listeners write to a shared log, so
 * its contents show who was called and in what order. Two callbacks match when both the object and
 * the method are the same, which lets a listener take itself off a list with a newly bound one.
 * The last test binds to a component and calls after the engine has destroyed it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/callback.h"
#include "platform/core/engine.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    // When set, the listener leaves this list after its first call; null means it stays.
    MulticastDelegate<void(int)>* list = nullptr;
    void Hear(int v) {
        log->push_back(name + std::to_string(v));
        if (list) list->Remove(Callback<void(int)>::Bind<&Listener::Hear>(this));  // removes itself
    }
    // Gives a callback that differs from Hear on the same object by its method alone.
    void Other(int) {}
};
}  // namespace

TEST(MulticastDelegate, AddAppendsDuplicatesAndRemoveTakesTheLastMatch) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    MulticastDelegate<void(int)> d;
    auto ca = Callback<void(int)>::Bind<&Listener::Hear>(&a);
    auto cb = Callback<void(int)>::Bind<&Listener::Hear>(&b);
    d += ca;
    d += cb;
    d += ca;
    // The list a, b, a becomes a, b. Taking the first match instead would leave b, a and log b1
    // before a1.
    d -= ca;  // the last a goes
    d.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1"}));
    d -= Callback<void(int)>::Bind<&Listener::Other>(&a);  // absent: nothing changes
    EXPECT_EQ(d.Count(), 2u);
}

TEST(MulticastDelegate, ARunUsesTheListAsItStoodWhenItBegan) {
    std::vector<std::string> log;
    MulticastDelegate<void(int)> d;
    Listener a{&log, "a", &d}, b{&log, "b", &d};
    d += Callback<void(int)>::Bind<&Listener::Hear>(&a);
    d += Callback<void(int)>::Bind<&Listener::Hear>(&b);
    d.Invoke(1);  // both remove themselves while it runs; both still hear this run
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_TRUE(d.Empty());
    d.Invoke(2);
    EXPECT_EQ(log.size(), 2u);
}

TEST(MulticastDelegate, BoolListsAnswerWithTheLastResult) {
    MulticastDelegate<bool()> d;
    // An empty bool list answers false.
    EXPECT_FALSE(d.Invoke());
    d += Callback<bool()>::From(+[] { return true; });
    d += Callback<bool()>::From(+[] { return false; });
    // The results are true, then false. The last one counts, so a rule of "true if one says so"
    // would fail here.
    EXPECT_FALSE(d.Invoke());
}

namespace {
struct Target : Component {
    int hits = 0;
    void Hit() { ++hits; }
};
}  // namespace

TEST(Callback, ToADestroyedComponentDoesNothing) {
    sftest::TestEngine e;
    SceneObject* o = e->CreateObject("T");
    auto* t = o->AddComponent<Target>();
    auto cb = Callback<void()>::Bind<&Target::Hit>(t);
    cb();
    EXPECT_EQ(t->hits, 1);
    e->Destroy(o);
    e.Frames(1);
    // The callback itself knows that its target is gone; t is a dangling pointer by now and is not
    // used again.
    EXPECT_FALSE(cb.Alive());
    cb();  // must not touch freed memory
}
