// What a member leaves on a phone. Ana logs in by taps, receives a group with messages and an invitation, writes
// in the group and logs out from her profile, with the network or without it (then the link returns); Carla logs
// in on the same phone. The table kHeld is the list of what a signed-in member holds on the Device, each row with
// the check that none of it is Ana's to reach once Carla is in; the data folder's row names every file the phone
// keeps, so a new one fails the walk until it has a place in the table.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Conversations_NetworkManager.h"
#include "conversations/MyTD_Invitations_Manager.h"
#include "conversations/MyTD_Invitations_NetworkManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Constants_NetworkManager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/push/server.h"
#include "platform/foundation/files.h"
#include "platform/foundation/user_defaults.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts/MyTD_Sections_NetworkManager.h"
#include "tests/shell/root_fixture.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Public_Details.h"
#include "users/MyTD_Users_NetworkManager.h"

namespace tandivo::test {
namespace {

using Topics = std::vector<std::string>;

constexpr const char* kAna = "ana@example.com";
constexpr const char* kCarla = "carla@example.com";

enum class LogOut { Online, Offline };

void PrintTo(LogOut logOut, std::ostream* out) { *out << (logOut == LogOut::Online ? "online" : "offline"); }

std::string nameOf(const ::testing::TestParamInfo<LogOut>& info) {
    return info.param == LogOut::Online ? "Online" : "OfflineThenTheLinkReturns";
}

class MemberLeavesNothingTest : public LaunchTest, public ::testing::WithParamInterface<LogOut> {
public:
    // One thing a signed-in member holds on the Device, and the check that Carla reaches none of Ana's.
    struct Held {
        const char* what;
        void (MemberLeavesNothingTest::*check)();
    };
    static const std::vector<Held> kHeld;

protected:
    // Ana logged in on the phone, in her group c1 with Bruno's message m1 and one of her own, and invited into g2;
    // all of it taken in by the log-in start of her automatic log-in.
    void SetUp() override {
        createAccount(kCarla);
        launchLoggedIn(kAna);
        ana_ = loggedId();
        ASSERT_FALSE(ana_.empty());
        setPastTheRules("conversations/c1/info", {{"details", {{"conversationId", "c1"}, {"conversation_type", "PRIVATE_GROUP"}}},
                                                  {"users", {{ana_, {{"userId", ana_}, {"status", "ACTIVE"}}}}}});
        setPastTheRules("users/" + ana_ + "/private/conversations/c1", {{"conversationId", "c1"},
                                                                        {"conversation_type", "PRIVATE_GROUP"},
                                                                        {"status", "OPEN"},
                                                                        {"status_notifications", "ENABLED"},
                                                                        {"timestamp_joined", 1000}});
        writeMessage("m1", "for Ana's eyes");
        setPastTheRules("conversations/g2/info",
                        {{"details", {{"conversationId", "g2"}, {"conversation_type", "PRIVATE_GROUP"}}},
                         {"users", {{"bruno", {{"userId", "bruno"}, {"status", "ACTIVE"}}}, {ana_, {{"userId", ana_}, {"status", "PENDING"}}}}}});
        setPastTheRules("mailbox/" + ana_ + "/invitations/inv1", {{"details",
                                                                   {{"invitationId", "inv1"},
                                                                    {"conversationId", "g2"},
                                                                    {"invited_UserId", ana_},
                                                                    {"invited_by_UserId", "bruno"},
                                                                    {"status", "PENDING"},
                                                                    {"timestamp_creation", 1000}}}});
        restart();
        ASSERT_FALSE(presented()) << robot().dump();
        robot().onMain([&] {
            MyTandivo::dataManager().messagesManager()->sendMessageText(
                "Ana writes", "c1", [](const std::optional<MyTD_Message>& sent, const std::optional<platform::Error>& error) {
                    EXPECT_TRUE(sent && !error) << (error ? error->text() : "no message");
                });
        });
        robot().advance(1000);
        // What Ana holds, so that its absence later means something. The news topics are left out: Carla
        // may follow the same specialization.
        for (const std::string& topic : subscribed()) {
            if (!topic.starts_with("test_marsek_news_")) anaTopics_.push_back(topic);
        }
        ASSERT_EQ(anaTopics_, (Topics{"c1", "invitations_" + ana_}));
        robot().onMain([&] {
            ASSERT_TRUE(MyTandivo::dbManager().messagesDBManager()->getMessageById("m1"));
            EXPECT_EQ(MyTandivo::dbManager().messagesDBManager()->getMessagesForConversation("c1", MyTD_MessagesPageLimit::atMost(10)).size(), 2u);
            ASSERT_TRUE(MyTandivo::dbManager().conversationsDBManager()->getConversationById("c1"));
            EXPECT_EQ(MyTandivo::dataManager().invitationsManager()->getAllPendingInvitations().size(), 1u);
            EXPECT_TRUE(MyTandivo::dataManager().unreadMessageManager()->getCounterByConversation("c1"));
        });
        EXPECT_FALSE(handlersOn(ana_).empty()) << "the log-in start listens to Ana's nodes";
        EXPECT_FALSE(handlersOn("/conversations/c1/").empty());
        ASSERT_EQ(phone().credentials().get().userId, ana_);
    }

    void setPastTheRules(const std::string& path, const nlohmann::json& value) {
        ASSERT_FALSE(server().setValue("test_marsek/" + path, value)) << path;
    }
    void writeMessage(const std::string& id, const std::string& text) {
        setPastTheRules("conversations/c1/messages/" + id, {{"details",
                                                             {{"messageId", id},
                                                              {"conversationId", "c1"},
                                                              {"conversation_type", "PRIVATE_GROUP"},
                                                              {"message_type", "TEXT"},
                                                              {"senderId", "bruno"},
                                                              {"text", text},
                                                              {"timestamp_creation", world_.world().nowMs()}}}});
    }

    std::string loggedId() {
        std::string uid;
        robot().onMain([&] { uid = MyTandivo::loginManager().getUserLoggedId().value_or(""); });
        return uid;
    }
    Topics subscribed() { return world_.world().shared<platform::cloud::PushServer>().topicsOf(phone().name()); }
    bool isSubscribed(const std::string& topic) {
        const Topics topics = subscribed();
        return std::find(topics.begin(), topics.end(), topic) != topics.end();
    }
    Topics storedTopics(const char* key) {
        const std::string list = phone().shared<platform::UserDefaults>().stringValue(key).value_or("");
        Topics topics;
        for (const std::string& topic : anaTopics_) {
            if (("," + list + ",").find("," + topic + ",") != std::string::npos) topics.push_back(topic);
        }
        return topics;
    }
    // A data message to topic whose one key is marker; answers to how many phones the service handed it.
    int pushTo(const std::string& topic, const std::string& marker) {
        platform::cloud::PushMessage message;
        message.data = {{marker, true}};
        const auto sent = world_.world().shared<platform::cloud::PushServer>().sendToTopic(topic, message);
        EXPECT_TRUE(sent.ok());
        return sent.value.value_or(-1);
    }
    // Whether the application took in a message carrying marker.
    bool applicationGot(const std::string& marker) { return log_.contains("keys: " + marker); }

    // The addresses of the listeners the cloud managers hold whose address contains part.
    std::vector<std::string> handlersOn(const std::string& part) {
        std::vector<std::string> found;
        const auto collect = [&](const MyTD_NetworkData_HandlerList& list) {
            for (const auto& entry : list.entries()) {
                if (entry.absolutePath.find(part) != std::string::npos) found.push_back(entry.absolutePath);
            }
        };
        robot().onMain([&] {
            auto& network = MyTandivo::networkManager();
            collect(network.postsNetworkManager()->handlers());
            collect(network.conversationsNetworkManager()->handlers());
            collect(network.usersNetworkManager()->handlers());
            collect(network.invitationsNetworkManager()->handlers());
            collect(network.constantsNetworkManager()->handlers());
            collect(network.sectionsNetworkManager()->handlers());
            for (const bool onMessages : {true, false}) collect(network.messagesNetworkManager()->handlers(onMessages));
        });
        return found;
    }

    // Ana logs out from her profile (offline: with the network cut first, and a push sent to each of her topics
    // the moment it returns, before the phone has told the service anything), then Carla logs in by taps on the
    // log-in screen the log-out brings up.
    void anaLogsOutAndCarlaLogsIn() {
        const bool online = GetParam() == LogOut::Online;
        if (!online) world_.world().setReachable(phone(), false);
        logOutFromProfileOn(tabBar()->screens().myChatsNavigationController);
        robot().drain();
        robot().onMain([&] {
            countedAtLogOut_ = MyTandivo::dataManager().unreadMessageManager()->getCounterByConversation("c1").has_value();
        });
        const auto cache = platform::readFile(phone().libraryFolder() / "database" / "cache.json");
        cachedAtLogOut_ = cache && std::string(cache->begin(), cache->end()).find(ana_) != std::string::npos;
        EXPECT_EQ(storedTopics(KEY_ALL_PUSH_SUBSCRIPTIONS), Topics{}) << "the phone's list is emptied at once";
        EXPECT_EQ(storedTopics(KEY_DROPPED_PUSH_SUBSCRIPTIONS), online ? Topics{} : anaTopics_);
        if (!online) {
            for (const std::string& topic : anaTopics_) EXPECT_TRUE(isSubscribed(topic)) << "the service cannot have heard yet";
            world_.world().setReachable(phone(), true);
            pushTo("c1", "to_c1_as_the_link_returns");
            pushTo("invitations_" + ana_, "to_invitations_as_the_link_returns");
            robot().advance(5'000);
        }
        logInByTaps(robot(), kCarla, kPassword);
        robot().advance(4000);
        ASSERT_FALSE(presented()) << robot().dump();
        carla_ = loggedId();
        ASSERT_FALSE(carla_.empty());
        ASSERT_NE(carla_, ana_);
    }

    // ---- the checks of kHeld ----

    void pushTopicsAtTheService() {
        for (const std::string& topic : anaTopics_) EXPECT_FALSE(isSubscribed(topic)) << topic;
        EXPECT_TRUE(isSubscribed("invitations_" + carla_)) << "Carla's own are there";
    }
    void topicListsOfThePhone() {
        EXPECT_EQ(storedTopics(KEY_ALL_PUSH_SUBSCRIPTIONS), Topics{});
        EXPECT_EQ(storedTopics(KEY_DROPPED_PUSH_SUBSCRIPTIONS), Topics{}) << "the service has heard of every one";
    }
    void pushesToAnasTopics() {
        EXPECT_EQ(pushTo("c1", "to_anas_group"), 0);
        EXPECT_EQ(pushTo("invitations_" + ana_, "to_anas_invitations"), 0);
        robot().advance(1000);
        for (const char* marker : {"to_anas_group", "to_anas_invitations", "to_c1_as_the_link_returns",
                                   "to_invitations_as_the_link_returns"}) {
            EXPECT_FALSE(applicationGot(marker)) << marker;
        }
    }
    void listenersOfTheCloudManagers() {
        for (const std::string& part : {ana_, std::string("/conversations/c1/"), std::string("/conversations/g2/")}) {
            EXPECT_EQ(handlersOn(part), std::vector<std::string>{}) << part;
        }
    }
    void changesToAnasNodes() {
        writeMessage("m2", "written after Ana left");
        setPastTheRules("users/" + ana_ + "/private/conversations/c3",
                        {{"conversationId", "c3"}, {"conversation_type", "PRIVATE_GROUP"}, {"status", "OPEN"}});
        robot().advance(1000);
        robot().onMain([&] {
            auto& db = MyTandivo::dbManager();
            EXPECT_FALSE(db.messagesDBManager()->getMessageById("m2"));
            EXPECT_FALSE(MyTandivo::dataManager().userLoggedManager()->getUserLoggedPrivateConversation("c3"));
        });
    }
    void rowsOfTheLocalStore() {
        robot().onMain([&] {
            auto& db = MyTandivo::dbManager();
            EXPECT_FALSE(db.messagesDBManager()->getMessageById("m1"));
            EXPECT_EQ(db.messagesDBManager()->getMessagesForConversation("c1", MyTD_MessagesPageLimit::atMost(10)).size(), 0u);
            EXPECT_FALSE(db.conversationsDBManager()->getConversationById("c1"));
            EXPECT_TRUE(MyTandivo::dataManager().invitationsManager()->getAllPendingInvitations().empty());
            for (const auto& row : MyTandivo::dataManager().userLoggedManager()->getUserLoggedPrivateConversations().elements) {
                EXPECT_NE(row.conversationId, "c1");
                EXPECT_NE(row.conversationId, "g2");
            }
        });
    }
    void loggedMembersRecords() {
        robot().onMain([&] {
            const auto logged = MyTandivo::dataManager().userLoggedManager()->getUserLoggedPublicDetails();
            ASSERT_TRUE(logged);
            EXPECT_EQ(logged->userId, carla_);
        });
    }
    void unreadCounters() {
        EXPECT_FALSE(countedAtLogOut_) << "emptied by the log-out, not only by the next log-in";
        robot().onMain([&] {
            const auto counters = MyTandivo::dataManager().unreadMessageManager();
            EXPECT_FALSE(counters->getCounterByConversation("c1"));
            EXPECT_EQ(counters->getUnreadMessages_PrivateConversations(), 0);
            EXPECT_EQ(counters->getPrivateConversations_WithUnreadMessages(), 0);
        });
    }
    void sessionAndCredentials() {
        EXPECT_EQ(phone().credentials().get().userId, carla_);
        const auto session = platform::readFile(phone().libraryFolder() / "auth_session.json");
        ASSERT_TRUE(session);
        EXPECT_EQ(std::string(session->begin(), session->end()).find(ana_), std::string::npos);
    }
    void logInRecord() {
        auto& defaults = phone().shared<platform::UserDefaults>();
        EXPECT_EQ(defaults.stringValue("MY_TD_CURRENT_USER_USERID"), carla_);
        EXPECT_EQ(defaults.stringValue("MY_TD_LAST_USER_USERID"), carla_);
        // Ana's e-mail stays to refill the form, but a start never signs her in by itself.
        EXPECT_EQ(defaults.stringValue(ana_ + "_MY_TD_CURRENT_MyTD_USER_AUTO_LOGIN"), "MyTD_USER_AUTO_LOGIN_OFF");
    }
    void filesOfTheDataFolder() {
        // Each file the phone keeps, and the row that says what of a member it holds.
        const std::vector<std::string> known{
            "documents/test_marsek_MyTandivoDataBase.sqlite",      // rows of the local store
            "documents/test_marsek_MyTandivoDataBase.sqlite-shm",  // its write-ahead log
            "documents/test_marsek_MyTandivoDataBase.sqlite-wal",
            "library/auth_session.json",        // the session and credentials
            "library/database/cache.json",      // the database's cache: read only through listeners
            "library/database/requests.json",   // unanswered writes
            "library/database/requests.log",
            "library/push_state.json",          // the registration token: the phone's
            "library/user_defaults.json",       // topic lists and log-in record
        };
        for (const auto& entry : std::filesystem::recursive_directory_iterator(phone().dataFolder())) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().lexically_relative(phone().dataFolder()).generic_string();
            EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name << " has no row";
            EXPECT_EQ(name.find(ana_), std::string::npos) << name << " is Ana's";
        }
    }
    void chatEngine() {
        // The application's log-in does not start the engine: none of its stores (<member>_chat.db and the
        // rest) is ever made on this road, so it holds no session of Ana's.
        for (const auto& entry : std::filesystem::directory_iterator(phone().documentsFolder())) {
            EXPECT_EQ(entry.path().filename().string().find("_chat"), std::string::npos) << entry.path();
        }
    }

    void cacheOfTheDatabase() {
        EXPECT_FALSE(cachedAtLogOut_) << "the cache on disk holds Ana's nodes once she has logged out";
        // Read as any code of the process could, offline after a restart: only the cache can answer then.
        restartWithoutNetwork();
        std::vector<std::string> heard;
        std::vector<platform::cloud::ObserverHandle> handles;
        robot().onMain([&] {
            for (const std::string& node : {"users/" + ana_ + "/private/conversations", "mailbox/" + ana_ + "/invitations"}) {
                handles.push_back(platform::cloud::Database::of(phone()).reference("test_marsek/" + node).observe(
                    platform::cloud::DatabaseEventType::Value,
                    [&heard, node](const platform::cloud::DataSnapshot&, const std::optional<std::string>&) { heard.push_back(node); }));
            }
        });
        robot().advance(1000);
        EXPECT_EQ(heard, std::vector<std::string>{});
    }

    std::string ana_;
    std::string carla_;
    Topics anaTopics_;  // the topics of Ana's own at the service while she is logged in
    bool cachedAtLogOut_ = true;   // whether the database's cache on disk held any node of Ana's then
    bool countedAtLogOut_ = true;  // whether Ana's group still had its unread counter once she had logged out
};

const std::vector<MemberLeavesNothingTest::Held> MemberLeavesNothingTest::kHeld{
    {"push topics of the member's open conversations and invitations, at the push service",
     &MemberLeavesNothingTest::pushTopicsAtTheService},
    {"the phone's topic list and its list of topics given up (user defaults)", &MemberLeavesNothingTest::topicListsOfThePhone},
    {"pushes sent to those topics, also the moment the link returns", &MemberLeavesNothingTest::pushesToAnasTopics},
    {"database listeners the cloud managers attach to the member's record, mailbox, conversations and messages",
     &MemberLeavesNothingTest::listenersOfTheCloudManagers},
    {"changes to the member's nodes, which those listeners would store", &MemberLeavesNothingTest::changesToAnasNodes},
    {"the member's rows of the local store (messages, conversations, invitations, private records); they stay, "
     "reached only under their owner",
     &MemberLeavesNothingTest::rowsOfTheLocalStore},
    {"the logged member's public and private records", &MemberLeavesNothingTest::loggedMembersRecords},
    {"the unread counters behind the badges", &MemberLeavesNothingTest::unreadCounters},
    {"the kept authentication session and the Device's credentials", &MemberLeavesNothingTest::sessionAndCredentials},
    {"the log-in record of user defaults (current and last member, auto-login)", &MemberLeavesNothingTest::logInRecord},
    {"the files of the data folder", &MemberLeavesNothingTest::filesOfTheDataFolder},
    {"the chat engine's session and stores", &MemberLeavesNothingTest::chatEngine},
    // Last: it starts the phone again.
    {"the database's cache of what the member read, kept to answer offline", &MemberLeavesNothingTest::cacheOfTheDatabase},
};

TEST_P(MemberLeavesNothingTest, CarlaReachesNothingOfAnasAfterHerLogOut) {
    anaLogsOutAndCarlaLogsIn();
    for (const Held& held : kHeld) {
        SCOPED_TRACE(held.what);
        (this->*held.check)();
    }
}

INSTANTIATE_TEST_SUITE_P(LogOut, MemberLeavesNothingTest, ::testing::Values(LogOut::Online, LogOut::Offline), nameOf);

}  // namespace
}  // namespace tandivo::test
