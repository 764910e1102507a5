/*
 * Drives the chat engine's group handling end to end on simulated devices: creating a group,
 * changing its members, renaming, loading and restoring it. Requests go in through ChatManager on
 * a device's main queue, draining the world lets them run to their end, and the results are then
 * compared in the server nodes, each device's held copy, its stored copy and what its subscriber
 * heard. The fixture must have a user logged in on a device before it opens that device's groups
 * store and makes its handler. Expectations read after a drain, because completions and subscriber
 * calls arrive on queues and not within the request.
 */
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatError.h"
#include "chat_engine/ChatGroupsDB.h"
#include "chat_engine/ChatGroupsHandler.h"
#include "chat_engine/ChatGroupsSubscriber.h"
#include "chat_engine/ChatMessage.h"
#include "chat_engine/ChatUtil.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/world.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

// The groups a handler told, with the queue it told them on; called on the store's queue.
struct GroupsHeard : ChatGroupsSubscriber {
    // Guards the appends below. The tests read both lists without taking it, so they may do so
    // only once a drain has let the store's queue finish.
    std::mutex mutex;
    std::vector<ChatGroup> groups;
    // Grows in step with groups, so the same index in both lists describes one call.
    std::vector<std::string> queues;
    void groupAddedOrChanged(const ChatGroup& group) override {
        std::lock_guard guard(mutex);
        groups.push_back(group);
        // Off any queue there is no current one to ask; the empty label then makes a queue
        // comparison fail instead of dereferencing null.
        queues.push_back(platform::Queue::current() ? platform::Queue::current()->label() : "");
    }
};

// Turns the member dictionary into a list of ids that can be compared with a plain vector. That
// comparison depends on order, so expected ids are written as A, B, C.
std::vector<std::string> membersOf(const ChatGroup& group) { return ChatGroup::membersDictionary2Array(group.members); }

// Adds a third device to the session fixture and gives every device a running groups handler, so a
// change made on one can be watched on the others.
class ChatGroupsTest : public ChatSessionFixture {
protected:
    platform::Device& c = world.device("C");
    // Keyed by user id. The map shares ownership of each subscriber, so it lives as long as the
    // test does.
    std::map<std::string, std::shared_ptr<GroupsHeard>> heard;

    void SetUp() override {
        ChatSessionFixture::SetUp();
        startSession(c, "C");
        // startGroups dereferences the manager's logged user, so C's session has to exist first.
        // The device name doubles as the user id.
        for (auto* device : {&a, &b, &c}) startGroups(*device, device->name());
    }

    // The session start for groups: store on the user's file, handler made, restored and connected.
    void startGroups(platform::Device& device, const std::string& userId) {
        auto subscriber = std::make_shared<GroupsHeard>();
        heard[userId] = subscriber;
        onMain(device, [&] {
            // The store must be open before the restore reads from it. A failed assertion leaves
            // only this lambda: no handler is made, but SetUp itself carries on.
            ASSERT_TRUE(ChatGroupsDB::getSharedInstance().createDBWithName(userId));
            auto manager = ChatManager::getInstance();
            auto handler = manager->createGroupsHandlerForUser(*manager->loggedUser);
            handler->restoreGroupsFromDB();
            handler->connect();
            handler->addSubscriber(subscriber);
        });
        world.drain();
    }

    // Owner and user are A whatever the member list says, so these records suit creations made on
    // A's device.
    ChatGroup teamOf(const std::string& id, const std::vector<std::string>& members) {
        ChatGroup group(id, "Team");
        group.owner = "A";
        group.user = "A";
        group.members = ChatGroup::membersArray2Dictionary(members);
        return group;
    }

    // A missing error means success only if answered is true; without that flag, a completion that
    // never ran would look the same.
    struct Created {
        bool answered = false;
        platform::OptionalError error;
        std::string queue;
    };
    Created create(platform::Device& device, const ChatGroup& group) {
        Created created;
        onMain(device, [&] {
            // The completion writes into a local by reference, so it has to run before this method
            // returns; the drain below is what gives it the chance.
            ChatManager::getInstance()->createGroup(group, [&](const ChatGroup&, const platform::OptionalError& error) {
                created.answered = true;
                created.error = error;
                created.queue = platform::Queue::current()->label();
            });
        });
        world.drain();
        return created;
    }

    // A creates "Team" with B and C; answers its id.
    std::string createTeam() {
        std::string id;
        // The id is obtained before any write, because the group record is built around it.
        onMain([&] { id = ChatManager::getInstance()->newGroupId(); });
        EXPECT_FALSE(id.empty());
        const auto created = create(a, teamOf(id, {"A", "B", "C"}));
        EXPECT_TRUE(created.answered);
        EXPECT_FALSE(created.error);
        return id;
    }

    using Change = void (ChatManager::*)(const std::string&, const ChatGroup&, ChatManager::WriteCompletion) const;
    // Runs any of the manager's owner operations that share this signature. The argument is a
    // member id for addMember and removeMember, and the new name for updateGroupName. An empty
    // result means success, so EXPECT_FALSE(change(...)) reads as "the change was accepted".
    platform::OptionalError change(platform::Device& device, Change operation, const std::string& argument, const ChatGroup& group) {
        // Two levels of optional: the outer one says whether the completion ran, the inner one
        // whether it carried an error.
        std::optional<platform::OptionalError> answered;
        onMain(device, [&] {
            (ChatManager::getInstance().get()->*operation)(argument, group,
                                                           [&](const platform::OptionalError& error) { answered = error; });
        });
        world.drain();
        EXPECT_TRUE(answered);
        // An unanswered request comes back as "no error", but the expectation above has already
        // failed the test by then.
        return answered.value_or(std::nullopt);
    }

    // Reads the group the handler keeps in memory. Comparing it with storedOn shows whether memory
    // and database agree.
    std::optional<ChatGroup> heldOn(platform::Device& device, const std::string& id) {
        std::optional<ChatGroup> held;
        onMain(device, [&] { held = ChatManager::getInstance()->groupById(id); });
        return held;
    }
    // Reads the database directly, bypassing the handler, so a change that reached memory alone
    // would be noticed.
    std::optional<ChatGroup> storedOn(platform::Device& device, const std::string& id) {
        std::optional<ChatGroup> stored;
        onMain(device, [&] { stored = ChatGroupsDB::getSharedInstance().getGroupById(id); });
        return stored;
    }
    // Reads the shared node under /apps/chat/groups, not a user's own copy. A node that isn't
    // there gives null JSON, which is how a test proves that nothing was written.
    nlohmann::json mainNode(const std::string& id) {
        auto node = readOn(a, "/apps/chat/groups/" + id);
        return node ? node->value() : nlohmann::json();
    }
};

TEST_F(ChatGroupsTest, CreationWritesTheWholeNodeAndReachesEveryMembersStoreAndSubscribers) {
    const int64_t before = world.world().nowMs();
    std::string id;
    onMain([&] { id = ChatManager::getInstance()->newGroupId(); });
    const auto created = create(a, teamOf(id, {"A", "B", "C"}));
    ASSERT_TRUE(created.answered);
    EXPECT_FALSE(created.error);
    // A successful creation answers on the store's queue, not on the main one, so a caller
    // touching the interface has to switch queues itself. The label is matched letter for letter.
    EXPECT_EQ(created.queue, "db.groups.sqllite");

    const auto node = mainNode(id);
    EXPECT_EQ(node["owner"], "A");
    EXPECT_EQ(node["name"], "Team");
    EXPECT_EQ(node["members"], (nlohmann::json{{"A", 1}, {"B", 1}, {"C", 1}}));
    ASSERT_TRUE(node["createdOn"].is_number_integer());
    // The exact server time can't be predicted, so it is bracketed by the simulated clock read
    // before the creation and after the drain.
    EXPECT_GE(node["createdOn"].get<int64_t>(), before);
    EXPECT_LE(node["createdOn"].get<int64_t>(), world.world().nowMs());

    for (auto* device : {&a, &b, &c}) {
        const std::string user = device->name();
        // The file is named from the string given to createDBWithName: user B gets B_groups.db.
        EXPECT_TRUE(std::filesystem::exists(device->documentsFolder() / (user + "_groups.db"))) << user;
        const auto stored = storedOn(*device, id);
        ASSERT_TRUE(stored) << user;
        // The user field names whose copy this is and so differs on each device, while the owner
        // stays A on all of them.
        EXPECT_EQ(stored->user, user);
        EXPECT_EQ(stored->name, "Team");
        EXPECT_EQ(membersOf(*stored), (std::vector<std::string>{"A", "B", "C"}));
        // The creator keeps the time it gave; the members get the server's.
        if (user != "A") {
            EXPECT_EQ(stored->createdOn, node["createdOn"].get<int64_t>()) << user;
        }
        ASSERT_TRUE(heldOn(*device, id)) << user;
        EXPECT_EQ(heldOn(*device, id)->owner, "A");
        ASSERT_FALSE(heard[user]->groups.empty()) << user;
        // Only the last call is checked, so a subscriber may have been told about the group more
        // than once.
        EXPECT_EQ(heard[user]->groups.back().groupId, id);
        EXPECT_EQ(heard[user]->queues.back(), "db.groups.sqllite");
    }
}

TEST_F(ChatGroupsTest, OnlyTheOwnerChangesMembersAndTheEngineAsksFirst) {
    const std::string id = createTeam();
    const auto groupOnB = *heldOn(b, id);

    // B is no owner: refused here, nothing sent; the rules refuse the same raw write.
    const auto refused = change(b, &ChatManager::addMember, "D", groupOnB);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->domain, kChatErrorDomain);
    EXPECT_EQ(refused->code, static_cast<int>(ChatErrorCode::PermissionDenied));
    EXPECT_TRUE(change(b, &ChatManager::removeMember, "C", groupOnB));
    platform::OptionalError raw;
    // Success would also leave raw empty, so this flag proves the server answered before raw is
    // judged.
    bool rawDone = false;
    onMain(b, [&] {
        platform::cloud::Database::of(b).reference("/apps/chat/groups/" + id + "/members/D").setValue(
            1, [&](const platform::OptionalError& error, const platform::cloud::DatabaseReference&) {
                raw = error;
                rawDone = true;
            });
    });
    world.drain();
    ASSERT_TRUE(rawDone);
    EXPECT_TRUE(raw) << "the rules let a member change the members";
    // One comparison covers all three attempts: D was not added and C was not removed.
    EXPECT_EQ(mainNode(id)["members"], (nlohmann::json{{"A", 1}, {"B", 1}, {"C", 1}}));

    // A forged record naming B the owner changes nothing: the held copy decides.
    auto forged = groupOnB;
    forged.owner = "B";
    EXPECT_TRUE(change(b, &ChatManager::addMember, "D", forged));

    EXPECT_FALSE(change(a, &ChatManager::addMember, "D", *heldOn(a, id)));
    EXPECT_EQ(mainNode(id)["members"]["D"], 1);

    // The held copy is read again here, so it reflects the arrival of D.
    EXPECT_FALSE(change(a, &ChatManager::removeMember, "C", *heldOn(a, id)));
    EXPECT_FALSE(mainNode(id)["members"].contains("C"));
    // Being taken out does not delete the group from C's device. Both its held and stored copies
    // stay, with C missing from the members, so membership has to be asked with isMember and not
    // inferred from the group being there.
    const auto onC = heldOn(c, id);
    ASSERT_TRUE(onC);
    EXPECT_FALSE(onC->isMember("C"));
    EXPECT_TRUE(onC->isMember("B"));
    EXPECT_FALSE(storedOn(c, id)->isMember("C"));
}

TEST_F(ChatGroupsTest, MemberAndGroupIdsMustEachBeOneKey) {
    const std::string id = createTeam();
    // An id becomes one path step below members. With "D/x" the path would be members/D/x, a child
    // x under D and not a member at all; an empty id would add no step.
    for (const std::string member : {"", "D/x", "a.b", "$x"}) {
        const auto refused = change(a, &ChatManager::addMember, member, *heldOn(a, id));
        EXPECT_TRUE(refused) << member;
    }
    EXPECT_EQ(mainNode(id)["members"].size(), 3u);

    // One bad id refuses the whole creation: A is a valid member, yet no node appears for g2.
    const auto created = create(a, teamOf("g2", {"A", "B/x"}));
    EXPECT_TRUE(created.error);
    EXPECT_TRUE(mainNode("g2").is_null());
}

TEST_F(ChatGroupsTest, TheRenameWritesOnlyTheUsersCopyAndOnlyTheOwnersSpreads) {
    const std::string id = createTeam();
    EXPECT_TRUE(change(b, &ChatManager::updateGroupName, "Mine", *heldOn(b, id)));

    // B's raw rename of B's own copy stays there.
    onMain(b, [&] { heldOn(b, id)->reference().updateChildValues({{"name", "B's"}}); });
    world.drain();
    EXPECT_EQ(mainNode(id)["name"], "Team");
    EXPECT_EQ(heldOn(b, id)->name, "B's");
    EXPECT_EQ(heldOn(c, id)->name, "Team");

    // Through the owner the same field spreads: the shared node changes first to "Squad" here,
    // then C's held and stored copies are checked for it.
    EXPECT_FALSE(change(a, &ChatManager::updateGroupName, "Squad", *heldOn(a, id)));
    EXPECT_EQ(mainNode(id)["name"], "Squad");
    EXPECT_EQ(heldOn(c, id)->name, "Squad");
    EXPECT_EQ(storedOn(c, id)->name, "Squad");
}

TEST_F(ChatGroupsTest, ARefusedCreationLeavesOneFailedConversationRow) {
    // The id already belongs to B's group, in which A is no member, so A's creation under it is
    // bound to be refused.
    place("/apps/chat/groups/taken", {{"owner", "B"}, {"name", "Other"}, {"members", {{"B", 1}}}});
    std::shared_ptr<ChatConversationsHandler> list;
    onMain([&] { list = ChatManager::getInstance()->getAndStartConversationsHandler(); });
    world.drain();

    int64_t firstDate = 0;
    // The second pass stands for a retry with the same id. It must renew the failed row, not add
    // another.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int64_t before = world.world().nowMs();
        const auto created = create(a, teamOf("taken", {"A", "B"}));
        ASSERT_TRUE(created.answered);
        EXPECT_TRUE(created.error);
        // Unlike a success, a refusal answers on the main queue or on an unlabelled one, not on
        // the store's queue.
        EXPECT_TRUE(created.queue == "" || created.queue == a.mainQueue().label());
        const auto row = storedConversation(a, "taken");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status, 0);
        // Matched character for character, with the group name in quotes, so a change to the
        // engine's wording has to be made here too.
        EXPECT_EQ(row->last_message_text, "Errore nella crazione del gruppo \"Team\". Tocca per riprovare.");
        EXPECT_EQ(row->channel_type, "group");
        EXPECT_EQ(row->recipientFullname, "Team");
        EXPECT_GE(row->date, before);
        // With firstDate at 0 the first pass accepts any positive date; the second demands one
        // later than the first row's.
        EXPECT_GT(row->date, firstDate);
        firstDate = row->date;
        // The stored row was checked above; this counts the entries in the list held in memory,
        // where a duplicate would show up as 2.
        const auto& shown = list->conversations();
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const auto& held) { return held.conversationId == "taken"; }), 1);
        // Moves the simulated clock on by a second, so the retry's date can be strictly greater
        // than the first.
        world.advance(1000);
    }
    EXPECT_EQ(readOn(b, "/apps/chat/groups/taken")->value()["owner"], "B");
    EXPECT_FALSE(heldOn(a, "taken"));
}

TEST_F(ChatGroupsTest, HandlerHoldsStoresAndTellsOncePerArrival) {
    std::shared_ptr<ChatGroupsHandler> onA;
    onMain([&] { onA = ChatManager::getInstance()->groupsHandler; });
    place("/apps/chat/users/A/groups/g1", {{"owner", "B"}, {"name", "One"}, {"members", nlohmann::json::object()}, {"createdOn", 1500}});
    world.drain();
    // Same id, new name: this is a second arrival for the subscriber but an update in the store.
    // The test therefore expects two calls, "One" then "Uno", and a single row.
    place("/apps/chat/users/A/groups/g1", {{"owner", "B"}, {"name", "Uno"}, {"members", nlohmann::json::object()}, {"createdOn", 1500}});
    // A value that is no group record must be dropped without a call; otherwise the count below
    // would be 3.
    place("/apps/chat/users/A/groups/text", "not a group");
    world.drain();
    ASSERT_EQ(heard["A"]->groups.size(), 2u);
    EXPECT_EQ(heard["A"]->groups[0].name, "One");
    EXPECT_EQ(heard["A"]->groups[1].name, "Uno");
    std::vector<ChatGroup> all;
    onMain([&] { all = ChatGroupsDB::getSharedInstance().getAllGroupsForUser("A"); });
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "Uno");
    EXPECT_TRUE(all[0].members.empty());
    EXPECT_EQ(all[0].createdOn, 1500);

    // A group without an id is refused whole.
    onMain([&] { onA->insertOrUpdateGroup(ChatGroup(), nullptr); });
    world.drain();
    // The refusal has to show in all three places: still two calls heard, one stored row and one
    // held group.
    EXPECT_EQ(heard["A"]->groups.size(), 2u);
    onMain([&] { EXPECT_EQ(ChatGroupsDB::getSharedInstance().getAllGroupsForUser("A").size(), 1u); });
    EXPECT_EQ(onA->groups().size(), 1u);

    // A later start restores the stored groups before listening.
    onMain([&] {
        onA->dispose();
        auto manager = ChatManager::getInstance();
        auto fresh = manager->createGroupsHandlerForUser(*manager->loggedUser);
        fresh->restoreGroupsFromDB();
        // The fresh handler has not been connected, so g1 can only have come from the store.
        ASSERT_TRUE(fresh->groupById("g1"));
        EXPECT_EQ(fresh->groupById("g1")->name, "Uno");
    });
}

TEST_F(ChatGroupsTest, NoHandlerNoGroups) {
    onMain([&] {
        auto manager = ChatManager::getInstance();
        manager->groupsHandler.reset();
        // Without a handler the answer is a null pointer, not an empty collection, so callers must
        // test it before use.
        EXPECT_EQ(manager->allGroups(), nullptr);
        EXPECT_FALSE(manager->groupById("g1"));
    });
}

TEST_F(ChatGroupsTest, MemberRecordsComeFromTheContactsStoreOnTheMainQueue) {
    const std::string id = createTeam();
    onMain([&] {
        // Contacts live in a store of their own, which the fixture's groups start does not open.
        ASSERT_TRUE(ChatContactsDB::getSharedInstance().createDBWithName("A"));
        ChatUser owner;
        owner.userId = "A";
        owner.firstname = "Ada";
        owner.lastname = "Ash";
        ASSERT_TRUE(ChatContactsDB::getSharedInstance().insertContact(owner));
    });
    const auto group = *heldOn(a, id);
    // Before the member records are filled in, the full name falls back to the owner's id.
    EXPECT_EQ(group.ownerFullname(), "A");
    std::optional<ChatGroup> completed;
    bool onMainQueue = false;
    onMain([&] {
        group.completeGroupMembersMetadataWithCompletionBlock([&](const ChatGroup& filled) {
            // Sampled inside the completion, the only moment when the current queue tells where it
            // was called.
            onMainQueue = a.isMainQueueCurrent();
            completed = filled;
        });
    });
    world.drain();
    ASSERT_TRUE(completed);
    EXPECT_TRUE(onMainQueue);
    ASSERT_TRUE(completed->membersFull);
    // The team has three members but only A was put into the contacts store. Members without a
    // record are left out, so the count is 1 and callers can't expect an entry for each id.
    EXPECT_EQ(completed->membersFull->size(), 1u);
    EXPECT_EQ(completed->ownerFullname(), "Ada Ash");
}

TEST_F(ChatGroupsTest, LoadGroupReadsTheUsersCopyOnce) {
    const std::string id = createTeam();
    std::optional<ChatGroup> loaded;
    // Unset until the completion runs, so comparing it with false fails if no answer came.
    std::optional<bool> failed;
    onMain(b, [&] {
        ChatManager::getInstance()->loadGroup(id, [&](const std::optional<ChatGroup>& group, bool error) {
            loaded = group;
            failed = error;
        });
    });
    world.drain();
    ASSERT_EQ(failed, false);
    EXPECT_EQ(loaded->name, "Team");
    onMain(b, [&] {
        ChatManager::getInstance()->loadGroup("missing", [&](const std::optional<ChatGroup>& group, bool error) {
            loaded = group;
            failed = error;
        });
    });
    world.drain();
    // Both variables still hold the first load's result, false and "Team". Finding true and no
    // group proves that the second completion ran and passed an empty group.
    EXPECT_EQ(failed, true);
    EXPECT_FALSE(loaded);
}

// The ticks of A's group message on A's phone follow the members: B read it, C never received it, and
// once A takes C out every member left has read it.
TEST_F(ChatGroupsTest, TheLastMemberWhoHadNotReadTakenOutTurnsTheSendersMessageSeen) {
    const std::string id = createTeam();
    std::shared_ptr<ChatConversationHandler> onA;
    std::shared_ptr<ChatConversationHandler> onB;
    for (auto [device, handler] : {std::pair{&a, &onA}, std::pair{&b, &onB}}) {
        // Each device builds its handler from its own held copy of the group, so both sides work
        // on the same conversation id.
        onMain(*device, [&] { *handler = ChatManager::getInstance()->getConversationHandlerForGroup(*heldOn(*device, id)); });
        connect(*device, *handler);
    }
    std::string messageId;
    onMain([&] {
        onA->sendTextMessage("riunione alle 10", {});
        // Taken in the same block as the send, while the new message is the last in the list.
        messageId = *onA->messages().back().messageId;
    });
    world.drain();
    // B's phone received it; B reads the conversation.
    onMain(b, [&] {
        ChatManager::getInstance()->updateConversationIsNew(ChatUtil::conversationRefForUser("B", id), false);
    });
    world.drain();
    const auto statusOnA = [&] {
        int32_t held = 0;
        onMain([&] { held = onA->findMessageInMemoryById(messageId)->status; });
        return held;
    };
    // Of the two recipients B has read and C has not, so the message may not count as seen yet.
    // This is the state the removal has to change.
    ASSERT_EQ(statusOnA(), ChatMessage::kStatusSent);

    // No message or read mark is sent after this point. The change of members alone leaves B as
    // the only recipient, and B has read it.
    EXPECT_FALSE(change(a, &ChatManager::removeMember, "C", *heldOn(a, id)));

    // The new status must agree in three places: A's copy on the server, the handler's memory and
    // A's message store.
    EXPECT_EQ(serverValue("apps/chat/users/A/messages/" + id + "/" + messageId + "/status"), ChatMessage::kStatusSeen);
    EXPECT_EQ(statusOnA(), ChatMessage::kStatusSeen);
    EXPECT_EQ(storedMessage(a, messageId)->status, ChatMessage::kStatusSeen);
}

}  // namespace
}  // namespace tandivo::chat::test
