/*
 * These tests check the registry that records database listeners by location and event type, so
 * that they can be found and detached later. Listeners that count what they hear are attached to a
 * reference or query and then recorded through the core or a manager. Changes made on the server
 * afterwards show which of them are still attached. First data must be drained and the counts
 * reset before such a change, or it would be mistaken for a reaction to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conversations/MyTD_Conversations_NetworkManager.h"
#include "conversations/MyTD_Invitations_NetworkManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "core/MyTD_CloudManager_Base.h"
#include "core/MyTD_Constants_NetworkManager.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts/MyTD_Sections_NetworkManager.h"
#include "tests/core/cloud_core_fixture.h"
#include "users/MyTD_Login_NetworkManager.h"
#include "users/MyTD_Users_NetworkManager.h"

namespace tandivo::test {
namespace {

using platform::cloud::DatabaseEventType;
using platform::cloud::DatabaseQuery;
using platform::cloud::DatabaseReference;
using platform::cloud::ObserverHandle;

// A listener that counts what it receives.
struct Listener {
    ObserverHandle handle = 0;
    // The count is shared with the observer's callback, so copies of a Listener, such as those put
    // in a vector, all read the same number.
    std::shared_ptr<int> heard = std::make_shared<int>(0);
};

class MyTD_NetworkData_RegistryTest : public CloudCoreTest {
protected:
    MyTD_NetworkData_HandlerList list;

    Listener listen(const DatabaseQuery& query, DatabaseEventType type) {
        Listener listener;
        // The callback holds its own share of the count, so it can still be called after the
        // Listener it belongs to is gone.
        listener.handle = query.observe(type, [heard = listener.heard](const auto&, const auto&) { ++*heard; });
        return listener;
    }
    // Lets every listener receive its first data, then forgets what they heard.
    void settle(std::initializer_list<const Listener*> listeners) {
        // A new listener is first sent the data already there. Draining before the reset lets that
        // arrive, so later counts hold only real changes.
        world.drain();
        for (const Listener* listener : listeners) *listener->heard = 0;
    }
    // Changes each location on the server and answers after every listener had its chance.
    void touch(std::initializer_list<std::string> paths, int value) {
        // The value also forms the key: touching "test_marsek/rooms/r1" with 1 writes 1 to its
        // child "k1". A new child is heard by both Value and ChildAdded listeners, so one write
        // reaches both types.
        for (const auto& path : paths) ASSERT_FALSE(server().setValue(path + "/k" + std::to_string(value), value));
        world.drain();
    }
};

TEST_F(MyTD_NetworkData_RegistryTest, ASecondRecordOfALocationAndTypeKeepsOneEntryAndOneLiveListener) {
    const DatabaseReference room = at("test_marsek/rooms/r1");
    const Listener first = listen(room, DatabaseEventType::Value);
    const Listener second = listen(room, DatabaseEventType::Value);
    const Listener added = listen(room, DatabaseEventType::ChildAdded);
    settle({&first, &second, &added});

    // The call returns the entry that is in the list afterwards. Comparing its handle shows
    // whether the new listener was recorded or an earlier one was kept.
    EXPECT_EQ(core().addHandlerToList(list, first.handle, room, MyTD_HANDLER_TYPE_UPDATE).handler, first.handle);
    EXPECT_EQ(core().addHandlerToList(list, second.handle, room, MyTD_HANDLER_TYPE_UPDATE).handler, first.handle)
        << "the first record stays";
    // This must not be treated like the second listener above and detached, as the count of 1
    // after the write confirms.
    EXPECT_EQ(core().addHandlerToList(list, first.handle, room, MyTD_HANDLER_TYPE_UPDATE).handler, first.handle)
        << "recording the same handle again changes nothing";
    EXPECT_EQ(core().addHandlerToList(list, added.handle, room, MyTD_HANDLER_TYPE_ADDED).handler, added.handle)
        << "another type of the same location is its own entry";
    // Four calls leave two entries, one for updates and one for added children.
    EXPECT_EQ(list.size(), 2u);

    touch({"test_marsek/rooms/r1"}, 1);
    EXPECT_EQ(*first.heard, 1);
    EXPECT_EQ(*second.heard, 0) << "the unrecorded second listener was detached at once";
    EXPECT_EQ(*added.heard, 1);

    const auto found = core().getHandlerFromList(list, room.url(), MyTD_HANDLER_TYPE_UPDATE);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->absolutePath, room.url());
    EXPECT_EQ(found->refPath.url(), room.url());
    EXPECT_EQ(core().getHandlerFromList(list, room.url(), MyTD_HANDLER_TYPE_REMOVE), std::nullopt);
    // The lookup compares the text of the address, so a trailing slash is enough to miss the
    // entry.
    EXPECT_EQ(core().getHandlerFromList(list, room.url() + "/", MyTD_HANDLER_TYPE_UPDATE), std::nullopt)
        << "addresses compare exactly";
}

TEST_F(MyTD_NetworkData_RegistryTest, RemovalByLocationDetachesEveryTypeOfThatLocationOnly) {
    const DatabaseReference one = at("test_marsek/rooms/r1");
    const DatabaseReference two = at("test_marsek/rooms/r2");
    // A listener attached through a query is recorded, and detached, through the location's plain reference.
    const Listener oneAdded = listen(one.orderByChild("k").startAt(0), DatabaseEventType::ChildAdded);
    const Listener oneValue = listen(one, DatabaseEventType::Value);
    const Listener twoValue = listen(two, DatabaseEventType::Value);
    settle({&oneAdded, &oneValue, &twoValue});
    core().addHandlerToList(list, oneAdded.handle, one, MyTD_HANDLER_TYPE_ADDED);
    core().addHandlerToList(list, oneValue.handle, one, MyTD_HANDLER_TYPE_UPDATE);
    core().addHandlerToList(list, twoValue.handle, two, MyTD_HANDLER_TYPE_UPDATE);

    // Neither call matches an entry: the first names a location that was never recorded, the
    // second a recorded location with a type it does not have.
    core().removeHandlerFromList(list, at("test_marsek/rooms/r3").url());
    core().removeHandlerFromList(list, two.url(), MyTD_HANDLER_TYPE_ADDED);
    EXPECT_EQ(list.size(), 3u) << "nothing recorded there, nothing removed";

    // Without a type, the removal takes out both entries of this location, the added and the
    // update one, and detaches their listeners.
    core().removeHandlerFromList(list, one.url());
    const auto left = list.entries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().absolutePath, two.url());

    // Both locations are written, so the silence at the first is a real detachment and the count
    // at the second shows that its listener was left alone.
    touch({"test_marsek/rooms/r1", "test_marsek/rooms/r2"}, 1);
    EXPECT_EQ(*oneAdded.heard, 0);
    EXPECT_EQ(*oneValue.heard, 0);
    EXPECT_EQ(*twoValue.heard, 1);
}

TEST_F(MyTD_NetworkData_RegistryTest, TheLogOutSweepEmptiesEveryListAndLeavesTheTwoWatches) {
    // Initialising the core also starts its own watches, whose first events are cleared further
    // down.
    core().initialize();
    world.drain();
    ASSERT_TRUE(core().loginNetworkManager());
    // These six are handled through their base class and keep one list each. The messages manager
    // is left out because its calls take a flag that chooses between two lists.
    MyTD_CloudManager_Base* const managers[] = {
        core().postsNetworkManager().get(),       core().conversationsNetworkManager().get(),
        core().usersNetworkManager().get(),       core().invitationsNetworkManager().get(),
        core().constantsNetworkManager().get(),   core().sectionsNetworkManager().get(),
    };
    std::vector<Listener> listeners;
    std::vector<std::string> paths;
    for (size_t i = 0; i < std::size(managers); ++i) {
        // Each manager gets a location of its own, "test_marsek/node0" to "test_marsek/node5", so
        // a listener that survives the sweep can be traced to its manager.
        paths.push_back("test_marsek/node" + std::to_string(i));
        const DatabaseReference ref = at(paths.back());
        listeners.push_back(listen(ref, DatabaseEventType::Value));
        managers[i]->addHandler(listeners.back().handle, ref, MyTD_HANDLER_TYPE_UPDATE);
        EXPECT_TRUE(managers[i]->getHandlerForPath(ref.url(), MyTD_HANDLER_TYPE_UPDATE)) << i;
    }
    auto messages = core().messagesNetworkManager();
    // True records in the list for the recipients location, false in the one for the messages
    // location. The lookup with the opposite flag must find nothing.
    for (const bool onMessages : {true, false}) {
        paths.push_back(onMessages ? "test_marsek/recipients" : "test_marsek/messages");
        const DatabaseReference ref = at(paths.back());
        listeners.push_back(listen(ref, DatabaseEventType::ChildAdded));
        messages->addHandler(listeners.back().handle, ref, MyTD_HANDLER_TYPE_ADDED, onMessages);
        EXPECT_TRUE(messages->getHandlerForPath(ref.url(), MyTD_HANDLER_TYPE_ADDED, onMessages));
        EXPECT_FALSE(messages->getHandlerForPath(ref.url(), MyTD_HANDLER_TYPE_ADDED, !onMessages))
            << "each flag has its own list";
    }
    world.drain();
    for (auto& listener : listeners) *listener.heard = 0;
    // The events of the start are dropped here, so the list compared at the end holds only what
    // came after the sweep.
    events.clear();

    core().removeAllHandlers();
    for (MyTD_CloudManager_Base* manager : managers) EXPECT_TRUE(manager->handlers().empty());
    EXPECT_TRUE(messages->handlers(true).empty());
    EXPECT_TRUE(messages->handlers(false).empty());
    // Empty lists alone would not prove that the listeners are detached, so every location is
    // written once and no listener may hear it.
    for (const auto& path : paths) ASSERT_FALSE(server().setValue(path + "/k", 1));
    world.drain();
    for (const auto& listener : listeners) EXPECT_EQ(*listener.heard, 0);

    // The two watches that must survive are shown by their events: one follows the connection, the
    // other the public version value. The drain between going offline and coming back lets the
    // loss be noticed before it ends.
    world.world().setReachable(phone, false);
    world.drain();
    world.world().setReachable(phone, true);
    ASSERT_FALSE(server().setValue("test_marsek/public/APP_MIN_VERSION_ALLOWED", 110));
    world.drain();
    const std::vector<std::string> expected{MyTD_EVENT_DISCONNECTED, MyTD_EVENT_CONNECTED,
                                            MyTD_EVENT_PUBLIC_VERSION_UPDATED};
    // The names are compared in order, so an extra, missing or misplaced event also fails.
    EXPECT_EQ(takeEventNames(), expected);
}

}  // namespace
}  // namespace tandivo::test
