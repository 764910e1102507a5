// The unread counters: the rebuild from the member's rows, the recount of one conversation on each
// triggering event, reading, the badges' total, and the counters following the member across a log-out.
#include <optional>

#include <gtest/gtest.h>

#include "conversations/MyTD_Invitations_DBManager.h"
#include "conversations/MyTD_Invitations_Manager.h"
#include "core/DB_Posts.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts/MyTD_Section.h"
#include "posts/MyTD_Sections_DBManager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "tests/conversations/messages_cloud_fixture.h"
#include "tests/support/json.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_Users_NetworkManager.h"
#include "users/MyTD_Users_Private_DBManager.h"

namespace tandivo {
namespace {

constexpr const char* kPeer = "peer-uid";

class MyTD_UnreadCountersTest : public test::MessagesCloudTest {
protected:
    void SetUp() override { ana_ = startPhone("A", "ana@example.com"); }

public:  // the arrangements of the trigger table use these
    // A message stored on the current phone with that local status.
    void storeMessage(const std::string& conversationId, const std::string& messageId, const std::string& senderId,
                      const std::string& status, const std::string& messageType = "TEXT", int64_t created = 1000) {
        MyTD_Message message;
        message.details.messageId = messageId;
        message.details.conversationId = conversationId;
        message.details.conversation_type =
            conversationTable().getConversationById(conversationId)
                .value_or(MyTD_Conversation{})
                .details.conversation_type;
        message.details.message_type = messageType;
        message.details.senderId = senderId;
        message.details.timestamp_creation = created;
        messageTable().insertUpdateMessage(messageId, message.getDictionary(DATA_FOR_DATABASE));
        messageTable().insertUpdateMessageWithNewStatus(messageId, status);
    }

    // The member's row of the conversation with that status (the conversation stays as stored).
    void setRow(const std::string& conversationId, const std::string& type, const std::string& status) {
        MyTD_User_Private_Conversation row;
        row.conversationId = conversationId;
        row.conversation_type = type;
        row.status = status;
        logged().saveUserPrivateConversation(row);
    }

protected:
    // c1: followed, 3 unread from the peer, besides an own message and a system line; c2: left, 2 unread.
    void arrangeAndStart() {
        storeConversation("c1", "PRIVATE_GROUP");
        for (const char* id : {"m1", "m2", "m3"}) storeMessage("c1", id, kPeer, "RECEIVED", "TEXT", 1000 + id[1]);
        storeMessage("c1", "own", ana_, "SENT");
        storeMessage("c1", "sys", kPeer, "RECEIVED", "SYSTEM");
        storeConversation("c2", "PRIVATE_GROUP");
        setRow("c2", "PRIVATE_GROUP", "LEFT");
        for (const char* id : {"l1", "l2"}) storeMessage("c2", id, kPeer, "RECEIVED");
        unread().initialize();
        world_.drain();
        events_.clear();
    }

    std::optional<int64_t> counted(const std::string& conversationId) {
        const auto counter = unread().getCounterByConversation(conversationId);
        return counter ? std::optional(counter->unreadMessages) : std::nullopt;
    }

    std::string ana_;
};

TEST_F(MyTD_UnreadCountersTest, TheRebuildCountsOnlyTheOpenRowsAndNeverOwnOrSystemMessages) {
    arrangeAndStart();
    EXPECT_EQ(counted("c1"), 3);
    EXPECT_EQ(counted("c2"), std::nullopt);
    EXPECT_EQ(unread().getUnreadMessages_Conversation("c2"), 0);
    EXPECT_EQ(unread().getUnreadMessages_PrivateConversations(), 3);
    EXPECT_EQ(unread().getUnreadMessages_PublicConversations(), 0);
    EXPECT_EQ(unread().getPrivateConversations_WithUnreadMessages(), 1);
    EXPECT_EQ(unread().getPublicConversations_WithUnreadMessages(), 0);
    EXPECT_EQ(conversationTable().getConversationById("c1")->getUnreadMessagesNum(), 3);
}

// One triggering event on the started counters of arrangeAndStart.
struct TriggerCase {
    const char* name;
    std::function<void(MyTD_UnreadCountersTest&)> arrange;
    const char* event;
    nlohmann::json userInfo;
    std::map<std::string, std::optional<int64_t>> expected;  // conversation -> count, none: no counter
};

class MyTD_UnreadCountersTriggerTest : public MyTD_UnreadCountersTest,
                                       public ::testing::WithParamInterface<TriggerCase> {};

const nlohmann::json kNewMessage = {{MyTD_EVENT_USERINFO_CONVERSATION_ID, "c1"},
                                   {MyTD_EVENT_USERINFO_MESSAGE_ID, "m4"}};
nlohmann::json rowChange(const char* conversationId) {
    return {{MyTD_EVENT_USERINFO_CONVERSATION_ID, conversationId}, {MyTD_EVENT_USERINFO_USER_ID, "ana"}};
}

TEST_P(MyTD_UnreadCountersTriggerTest, RecountsOneConversationAndPassesTheUserInformationOn) {
    const TriggerCase& row = GetParam();
    arrangeAndStart();
    if (row.arrange) row.arrange(*this);

    platform::NotificationCenter::current().post(row.event, row.userInfo);

    const auto updated = takeEvents(MyTD_EVENT_UNREAD_MESSAGE_UPDATED);
    ASSERT_EQ(updated.size(), 1u) << "posted once, also when nothing changed";
    EXPECT_EQ(updated[0].userInfo, row.userInfo);
    for (const auto& [conversationId, count] : row.expected) {
        EXPECT_EQ(counted(conversationId), count) << conversationId;
        EXPECT_EQ(unread().getUnreadMessages_Conversation(conversationId), count.value_or(0)) << conversationId;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, MyTD_UnreadCountersTriggerTest,
    ::testing::Values(
        TriggerCase{"NewMessageFromAnotherMember", [](auto& phones) { phones.storeMessage("c1", "m4", kPeer, "RECEIVED"); },
                    MyTD_EVENT_MESSAGE_ADDED, kNewMessage, {{"c1", 4}}},
        TriggerCase{"OwnMessage", [](auto& phones) { phones.storeMessage("c1", "m4", "ana-elsewhere", "SENT"); },
                    MyTD_EVENT_MESSAGE_ADDED, kNewMessage, {{"c1", 3}}},
        TriggerCase{"SystemLine", [](auto& phones) { phones.storeMessage("c1", "m4", kPeer, "RECEIVED", "SYSTEM"); },
                    MyTD_EVENT_MESSAGE_ADDED, kNewMessage, {{"c1", 3}}},
        TriggerCase{"ConversationTurnsLeft", [](auto& phones) { phones.setRow("c1", "PRIVATE_GROUP", "LEFT"); },
                    MyTD_EVENT_USER_UPDATED_PRIVATE_CONVERSATIONS, rowChange("c1"), {{"c1", std::nullopt}}},
        TriggerCase{"OpenRowOfAConversationNotStoredYet",
                    [](auto& phones) {
                        phones.setRow("c3", "PRIVATE_GROUP", "OPEN");
                        phones.storeMessage("c3", "n1", kPeer, "RECEIVED");
                    },
                    MyTD_EVENT_USER_UPDATED_PRIVATE_CONVERSATIONS, rowChange("c3"), {{"c3", std::nullopt}, {"c1", 3}}},
        TriggerCase{"LeftConversationFollowedAgain", [](auto& phones) { phones.setRow("c2", "PRIVATE_GROUP", "OPEN"); },
                    MyTD_EVENT_USER_UPDATED_PRIVATE_CONVERSATIONS, rowChange("c2"), {{"c2", 2}, {"c1", 3}}},
        TriggerCase{"ConversationAdded", [](auto& phones) { phones.setRow("c2", "PRIVATE_GROUP", "OPEN"); },
                    MyTD_EVENT_CONVERSATION_ADDED, {{MyTD_EVENT_USERINFO_CONVERSATION_ID, "c2"}}, {{"c2", 2}}},
        TriggerCase{"EventWithoutConversationId", [](auto& phones) { phones.storeMessage("c1", "m4", kPeer, "RECEIVED"); },
                    MyTD_EVENT_MESSAGE_ADDED, nlohmann::json::object(), {{"c1", 3}}},
        TriggerCase{"NewPost", [](auto& phones) { phones.storeMessage("c1", "m4", kPeer, "RECEIVED"); },
                    MyTD_EVENT_POST_ADDED, {{"MyTD_EVENT_USERINFO_POST_ID", "p1"}}, {{"c1", 3}}},
        TriggerCase{"PostRowChange", nullptr, MyTD_EVENT_USER_UPDATED_PRIVATE_POSTS,
                    {{MyTD_EVENT_USERINFO_USER_ID, "ana"}}, {{"c1", 3}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MyTD_UnreadCountersTest, ASecondInitializeAddsNoSecondObservers) {
    arrangeAndStart();
    unread().initialize();
    storeMessage("c1", "m4", kPeer, "RECEIVED");
    platform::NotificationCenter::current().post(MyTD_EVENT_MESSAGE_ADDED, kNewMessage);
    EXPECT_EQ(takeEvents(MyTD_EVENT_UNREAD_MESSAGE_UPDATED).size(), 1u);
    EXPECT_EQ(counted("c1"), 4);
}

TEST_F(MyTD_UnreadCountersTest, ReadingAnOlderMessageOfflineLowersTheBadgeAtOnce) {
    arrangeAndStart();
    // The read pointer already stands past m1: reading m1 does not move it, and offline nothing echoes.
    MyTD_User_Private_Conversation row = *logged().getUserLoggedPrivateConversation("c1");
    row.last_message_readId = "m3";
    row.last_message_read_timestamp = 5000;
    logged().saveUserPrivateConversation(row);
    setOnline(false);
    events_.clear();

    messages().readMessage("m1");

    EXPECT_EQ(counted("c1"), 2);
    EXPECT_EQ(unread().getUnreadMessages_PrivateConversations(), 2);
    const auto updated = takeEvents(MyTD_EVENT_UNREAD_MESSAGE_UPDATED);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].userInfo, (nlohmann::json{{MyTD_EVENT_USERINFO_CONVERSATION_ID, "c1"},
                                                   {MyTD_EVENT_USERINFO_MESSAGE_ID, "m1"}}));
}

TEST_F(MyTD_UnreadCountersTest, TheTotalBadgeAddsNewsPublicPrivateAndPendingInvitations) {
    arrangeAndStart();
    storeConversation("pub", "PUBLIC_GROUP");
    for (const char* id : {"p1", "p2", "p3", "p4", "p5"}) storeMessage("pub", id, kPeer, "RECEIVED");
    unread().refreshData();
    auto& invitations = *MyTandivo::dbManager().invitationsDBManager();
    for (const auto& [id, status] : std::map<std::string, std::string>{
             {"i1", "PENDING"}, {"i2", "PENDING"}, {"i3", "PENDING"}, {"i4", "ACCEPTED"}}) {
        invitations.insertUpdateInvitation(id, {{"details", {{"invitationId", id}, {"status", status}}}});
    }

    EXPECT_EQ(unread().getNewsBadge(), 0) << "no posts stored";
    EXPECT_EQ(unread().getUnreadMessages_PublicConversations(), 5);
    EXPECT_EQ(unread().getUnreadMessages_PrivateConversations(), 3);
    EXPECT_EQ(MyTandivo::dataManager().invitationsManager()->getAllPendingInvitations().size(), 3u);
    EXPECT_EQ(unread().getTotalBadge(), 0 + 5 + 3 + 3);
}

TEST_F(MyTD_UnreadCountersTest, TheLogInStartRebuildsTheStartedCountersFromTheRowsItStores) {
    arrangeAndStart();
    // The member came back to c2 on another phone: only the cloud's rows say so.
    for (const char* id : {"c1", "c2"}) {
        setCloud("users/" + ana_ + "/private/conversations/" + std::string(id),
                 {{"conversationId", id}, {"conversation_type", "PRIVATE_GROUP"}, {"status", "OPEN"}});
    }
    int started = 0;
    MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto&) { ++started; });
    world_.drain();
    ASSERT_EQ(started, 1);
    EXPECT_EQ(counted("c1"), 3);
    EXPECT_EQ(counted("c2"), 2);
}

TEST_F(MyTD_UnreadCountersTest, AfterLogOutTheNextMemberOnThePhoneSeesOnlyTheirOwnCounts) {
    // Bob's account, his followed conversation c9 with one message of ana's in the cloud.
    const std::string bob = startPhone("B", "bob@example.com");
    use("A");
    shareConversation("c9", "1_V_1", {{ana_, "ACTIVE"}, {bob, "ACTIVE"}});
    setCloud("conversations/c9/messages/x1",
             {{"details",
               {{"messageId", "x1"},
                {"conversationId", "c9"},
                {"conversation_type", "1_V_1"},
                {"message_type", "TEXT"},
                {"senderId", ana_},
                {"text", "hi bob"},
                {"timestamp_creation", 2000}}},
              {"recipients", {{bob, {{"userId", bob}, {"status", "PENDING"}}}}}});
    setCloud("users/" + bob + "/private/conversations/c9",
             {{"conversationId", "c9"}, {"conversation_type", "1_V_1"}, {"status", "OPEN"}});
    arrangeAndStart();
    ASSERT_EQ(unread().getUnreadMessages_PrivateConversations(), 3);

    MyTandivo::loginManager().logout(nullptr);
    world_.drain();
    EXPECT_EQ(unread().getUnreadMessages_PrivateConversations(), 0) << "ana's counts are gone with her";
    EXPECT_EQ(unread().getTotalBadge(), 0);

    test::Written loggedIn;
    MyTandivo::loginManager().login("bob@example.com", "secret1", loggedIn.completion());
    world_.drain();
    ASSERT_FALSE(loggedIn.error);
    int started = 0;
    MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto&) { ++started; });
    world_.drain();
    ASSERT_EQ(started, 1);

    EXPECT_EQ(counted("c9"), 1) << "bob's message arrived through the log-in start's sync";
    EXPECT_EQ(counted("c1"), std::nullopt);
    EXPECT_EQ(unread().getUnreadMessages_PrivateConversations(), 1);
    MyTandivo::dbManager().invitationsDBManager()->insertUpdateInvitation(
        "i1", {{"details", {{"invitationId", "i1"}, {"status", "PENDING"}}}});
    EXPECT_EQ(unread().getTotalBadge(), 0 + 0 + 1 + 1);
}

// The badges of the sections' posts on every road that writes a post or the member's row of one. The
// administrators' section "s1" holds "seen" (opened, created long ago, its discussion c1 with 3 unread),
// "unseen" (no row of Ana's, long ago) and "fresh" (shown in a list, not opened, an hour old): 1 + 1 + 3.
class MyTD_PostBadgesTest;

struct BadgeCase {
    const char* name;
    std::function<void(MyTD_PostBadgesTest&)> write;
    int64_t adminBadge;
    int64_t newsBadge;
};

void PrintTo(const BadgeCase& row, std::ostream* out) { *out << row.name; }

class MyTD_PostBadgesTest : public MyTD_UnreadCountersTest, public ::testing::WithParamInterface<BadgeCase> {
public:
    static MyTD_Posts_DBManager& posts() { return *MyTandivo::dbManager().postsDBManager(); }
    static int64_t hourAgo() { return MyTD_Utils::getCurrentTimestampNumber() - 3'600'000; }

    static void storePost(const std::string& postId, int64_t created, const std::string& conversationId = "") {
        posts().insertUpdatePost(postId, {{"details",
                                           {{"postId", postId},
                                            {"sectionId", "s1"},
                                            {"conversationId", conversationId},
                                            {"timestamp_creation", created}}}});
    }
    void syncFromCloud(const std::string& postId, const nlohmann::json& details) {
        setCloud("posts/" + postId + "/details", details);
        MyTandivo::dataManager().postsManager()->synchPost(postId);
    }
    void row(const std::string& postId, const nlohmann::json& dictionary) {
        MyTandivo::dbManager().usersPrivateDBManager()->insertUpdateUserPrivatePost(ana_, postId, dictionary);
    }

protected:
    void arrangePosts() {
        arrangeAndStart();
        MyTD_Section_Details section;
        section.sectionId = "s1";
        section.section_type = SECTION_TYPE_ADMIN;
        section.section_specialization = "ALL";
        MyTandivo::dbManager().sectionsDBManager()->insertUpdateSectionDetails(section);
        storePost("seen", 1000, "c1");
        row("seen", {{"visualized", "YES"}});
        storePost("unseen", 2000);
        storePost("fresh", hourAgo());
        row("fresh", {{"preview_visualized", "YES"}});
    }
};

TEST_P(MyTD_PostBadgesTest, EveryWriteKeepsTheBadgesRight) {
    arrangePosts();
    ASSERT_EQ(unread().getAdminBadge(), 5);
    ASSERT_EQ(unread().getNewsBadge(), 2);
    GetParam().write(*this);
    world_.drain();
    EXPECT_EQ(unread().getAdminBadge(), GetParam().adminBadge);
    EXPECT_EQ(unread().getNewsBadge(), GetParam().newsBadge);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, MyTD_PostBadgesTest,
    ::testing::Values(
        BadgeCase{"NewPostStored", [](auto&) { MyTD_PostBadgesTest::storePost("new", MyTD_PostBadgesTest::hourAgo()); },
                  6, 3},
        BadgeCase{"NewPostSyncedFromTheCloud",
                  [](auto& test) {
                      test.syncFromCloud("new", {{"postId", "new"}, {"sectionId", "s1"}, {"timestamp_creation", 1500}});
                  },
                  6, 3},
        BadgeCase{"PostHidden",
                  [](auto&) {
                      MyTD_PostBadgesTest::posts().insertUpdatePostDetails(
                          "unseen", {{"postId", "unseen"}, {"sectionId", "s1"}, {"timestamp_creation", 2000},
                                     {"availability_status", "DISABLED"}});
                  },
                  4, 1},
        BadgeCase{"OldPostShownInAList", [](auto& test) { test.row("unseen", {{"preview_visualized", "YES"}}); }, 4, 1},
        BadgeCase{"FreshPostOpened", [](auto& test) { test.row("fresh", {{"visualized", "YES"}}); }, 4, 1},
        // The member's row synced from another phone before the post itself.
        BadgeCase{"RowBeforeItsPost",
                  [](auto& test) {
                      test.row("new", {{"visualized", "YES"}});
                      MyTD_PostBadgesTest::storePost("new", MyTD_PostBadgesTest::hourAgo());
                  },
                  5, 2},
        BadgeCase{"DiscussionPostNotOpenedAndFresh",
                  [](auto& test) {
                      MyTD_PostBadgesTest::storePost("seen", MyTD_PostBadgesTest::hourAgo(), "c1");
                      test.row("seen", {{"preview_visualized", "YES"}});
                  },
                  3, 3},
        // A file of an older build: its rows carry no member state until the badges give them one.
        BadgeCase{"RowsOfAnOlderFile",
                  [](auto&) {
                      std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
                      auto& store = MyTandivo::coreDataManager();
                      auto rows = store.fetchEntitiesOfType(DB_Posts::kEntityName, std::nullopt).value();
                      for (auto& row : rows) EXPECT_FALSE(row.set(DB_Posts::member_state, platform::store::Value()));
                      store.saveWithCompletion([] {});
                  },
                  5, 2}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace tandivo
