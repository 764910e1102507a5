/*
 * Checks how a registry of observers, keyed by event number and passing a string payload, delivers
 * notifications when observers are removed beforehand and when a callback changes the registry
 * during one. Both of those tests run a table of cases on a fresh registry each and compare which
 * callbacks ran, not their order. The last test looks at the handles alone, which must stay unique
 * even after their observers are gone.
 */
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine/ChatObserverRegistry.h"

namespace tandivo::chat::test {
namespace {

using Registry = ChatObserverRegistry<std::string>;

// Three observers of event 7 ("a", "b", "c") and one of event 9 ("other"); each records its name when called.
struct Observed {
    Registry registry;
    std::vector<std::string> calls;
    Registry::Handle a = 0, b = 0, c = 0, other = 0;

    // The callbacks keep a pointer to this object, so an Observed must stay where it was built; a
    // copy would still record into the original.
    Observed() {
        a = registry.observeEvent(7, [this](const std::string&) { calls.push_back("a"); });
        b = registry.observeEvent(7, [this](const std::string&) { calls.push_back("b"); });
        c = registry.observeEvent(7, [this](const std::string&) { calls.push_back("c"); });
        other = registry.observeEvent(9, [this](const std::string&) { calls.push_back("other"); });
    }
};

TEST(ChatObserverRegistryTest, RemovalsLeaveExactlyTheOtherCallbacks) {
    struct Case {
        const char* name;
        std::function<void(Observed&)> remove;
        // A multiset ignores the order of the calls but counts repeats, so a callback that ran
        // twice would fail the comparison.
        std::multiset<std::string> calledOn7;
        std::multiset<std::string> calledOn9;
    };
    const std::vector<Case> cases = {
        {"nothing removed", [](Observed&) {}, {"a", "b", "c"}, {"other"}},
        {"one handle", [](Observed& o) { o.registry.removeObserverWithHandle(o.b); }, {"a", "c"}, {"other"}},
        {"a handle of another event", [](Observed& o) { o.registry.removeObserverWithHandle(o.other); }, {"a", "b", "c"}, {}},
        {"a handle never given", [](Observed& o) { o.registry.removeObserverWithHandle(o.other + 100); }, {"a", "b", "c"}, {"other"}},
        {"handle 0", [](Observed& o) { o.registry.removeObserverWithHandle(0); }, {"a", "b", "c"}, {"other"}},
        {"the same handle twice",
         [](Observed& o) {
             o.registry.removeObserverWithHandle(o.a);
             o.registry.removeObserverWithHandle(o.a);
         },
         {"b", "c"}, {"other"}},
        {"all", [](Observed& o) { o.registry.removeAllObservers(); }, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Observed observed;
        c.remove(observed);
        observed.registry.notifyEvent(7, "x");
        EXPECT_EQ(std::multiset<std::string>(observed.calls.begin(), observed.calls.end()), c.calledOn7);
        observed.calls.clear();
        observed.registry.notifyEvent(9, "x");
        EXPECT_EQ(std::multiset<std::string>(observed.calls.begin(), observed.calls.end()), c.calledOn9);
        observed.calls.clear();
        observed.registry.notifyEvent(8, "x");
        EXPECT_TRUE(observed.calls.empty()) << "an event nobody observes";
    }
}

TEST(ChatObserverRegistryTest, ChangesDuringANotificationTakeEffectAtOnceForRemovalsAndNextTimeForAdditions) {
    struct Case {
        const char* name;
        bool removeOthers;  // the first callback called removes every other handle
        bool removeItself;
        bool addOne;
    };
    const std::vector<Case> cases = {
        {"removes the others", true, false, false},
        {"removes itself", false, true, false},
        {"adds one", false, false, true},
        {"removes everything, itself included, and adds one", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Registry registry;
        std::vector<Registry::Handle> handles;
        std::vector<Registry::Handle> called;
        // Only the first callback to run makes the changes, whichever of the three that is.
        bool acted = false;
        for (int i = 0; i < 3; ++i) {
            // Each callback looks up its handle in the captured vector when it is called, because
            // observeEvent has not yet returned the handle while the callback is being built.
            handles.push_back(registry.observeEvent(1, [&, i](const std::string& payload) {
                called.push_back(handles[i]);
                EXPECT_EQ(payload, "p");
                if (acted) return;
                acted = true;
                for (auto handle : handles) {
                    const bool self = handle == handles[i];
                    // A callback that has removed itself still reads its captures afterwards, so
                    // the registry has to keep the running function alive until it returns.
                    if ((self && c.removeItself) || (!self && c.removeOthers)) registry.removeObserverWithHandle(handle);
                }
                // Adding waits until the loop over handles has ended, since push_back may
                // invalidate its iterators. The new handle lands at index 3, behind the three from
                // the setup.
                if (c.addOne) {
                    handles.push_back(registry.observeEvent(1, [&](const std::string&) { called.push_back(handles[3]); }));
                }
            }));
        }
        registry.notifyEvent(1, "p");
        ASSERT_FALSE(called.empty());
        const size_t expected = c.removeOthers ? 1 : 3;
        EXPECT_EQ(called.size(), expected) << "removed callbacks are not called; the added one waits";

        called.clear();
        registry.notifyEvent(1, "p");
        // Counts who is left: two others, the one that acted, and the added one. For example,
        // "adds one" gives 2 + 1 + 1 = 4, and removing everything while adding one gives 0 + 0 + 1
        // = 1.
        const size_t next = (c.removeOthers ? 0 : 2) + (c.removeItself ? 0 : 1) + (c.addOne ? 1 : 0);
        EXPECT_EQ(called.size(), next);
    }
}

TEST(ChatObserverRegistryTest, HandlesAreNeverZeroAndNeverGivenTwice) {
    for (int64_t start : {0, 1}) {
        Registry registry(start);
        std::set<Registry::Handle> given;
        for (int i = 0; i < 50; ++i) {
            // Three events take turns, so a handle must be unique in the whole registry and not
            // just within its event.
            const auto handle = registry.observeEvent(i % 3, [](const std::string&) {});
            EXPECT_NE(handle, 0u);
            EXPECT_TRUE(given.insert(handle).second) << handle;
            if (i % 2 == 0) registry.removeObserverWithHandle(handle);
            if (i % 10 == 0) registry.removeAllObservers();
        }
        // The set is ordered, so its first element is the lowest handle: 1 for a start of 0 and 2
        // for a start of 1.
        EXPECT_EQ(*given.begin(), static_cast<Registry::Handle>(start + 1));
    }
}

}  // namespace
}  // namespace tandivo::chat::test
