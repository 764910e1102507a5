#include "tests/platform/chat_backend/chat_backend_fixture.h"

#include <nlohmann/json.hpp>

namespace platform::chat_backend::test {
namespace {

class GroupSyncTest : public ChatBackendTest {
protected:
    // A creates g1 with B and C, as the engine's client sets the main node.
    void SetUp() override {
        ASSERT_FALSE(write("A", "groups/g1", {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}, {"C", 1}}},
                                              {"createdOn", {{".sv", "timestamp"}}}}));
        member("D");
    }
};

TEST_F(GroupSyncTest, TheMainNodeReachesEveryMembersCopy) {
    for (const char* uid : {"A", "B", "C"}) {
        SCOPED_TRACE(uid);
        EXPECT_EQ(value(std::string("users/") + uid + "/groups/g1"), value("groups/g1"));
    }
    EXPECT_TRUE(value("users/D/groups/g1").is_null());
    EXPECT_EQ(value("users/A/groups/g1/createdOn"), world.world().nowMs());
}

TEST_F(GroupSyncTest, AGroupMessageReachesTheMembersOnlyAndANonMembersNobody) {
    ASSERT_FALSE(write("A", "users/A/messages/g1/m1", textMessage("to all", "group")));
    for (const char* uid : {"B", "C"}) {
        SCOPED_TRACE(uid);
        const json copy = value(std::string("users/") + uid + "/messages/g1/m1");
        EXPECT_EQ(copy["sender"], "A");
        EXPECT_EQ(copy["recipient"], "g1");
        EXPECT_EQ(copy["conversationId"], "g1");
        EXPECT_EQ(value(std::string("users/") + uid + "/conversations/g1/is_new"), true);
        EXPECT_EQ(value(std::string("users/") + uid + "/conversations/g1/channel_type"), "group");
    }
    EXPECT_EQ(value("users/A/conversations/g1/is_new"), false);

    ASSERT_FALSE(write("D", "users/D/messages/g1/d1", textMessage("intruder", "group")));
    for (const char* uid : {"A", "B", "C"}) EXPECT_TRUE(value(std::string("users/") + uid + "/messages/g1/d1").is_null()) << uid;
    EXPECT_TRUE(value("users/D/conversations/g1").is_null());

    // The first member to receive and to read raises the sender's copy.
    ASSERT_FALSE(write("C", "users/C/messages/g1/m1", {{"status", 200}}, true));
    EXPECT_EQ(value("users/A/messages/g1/m1/status"), 250);
    ASSERT_FALSE(write("B", "users/B/conversations/g1", {{"is_new", false}}, true));
    EXPECT_EQ(value("users/A/messages/g1/m1/status"), 300);
}

TEST_F(GroupSyncTest, AMemberTakenOutKeepsACopyWithoutThemselves) {
    ASSERT_FALSE(write("A", "groups/g1/members/C", nullptr));
    const json expected = {{"A", 1}, {"B", 1}};
    for (const char* uid : {"A", "B", "C"}) EXPECT_EQ(value(std::string("users/") + uid + "/groups/g1/members"), expected) << uid;

    ASSERT_FALSE(write("A", "users/A/messages/g1/m1", textMessage("after", "group")));
    EXPECT_TRUE(value("users/C/messages/g1/m1").is_null());
    EXPECT_TRUE(value("users/B/messages/g1/m1").is_object());
}

TEST_F(GroupSyncTest, OnlyTheOwnerChangesMembersOrTheSharedName) {
    EXPECT_TRUE(write("B", "groups/g1/members/D", 1));
    EXPECT_TRUE(write("B", "groups/g1", {{"owner", "B"}, {"name", "Mine"}, {"members", {{"B", 1}}}}));
    EXPECT_TRUE(write("D", "groups/g2", {{"owner", "A"}, {"name", "Framed"}, {"members", {{"A", 1}, {"D", 1}}}}));
    EXPECT_EQ(value("groups/g1/owner"), "A");

    ASSERT_FALSE(write("B", "users/B/groups/g1", {{"name", "B's name"}}, true));
    EXPECT_EQ(value("groups/g1/name"), "Team");
    EXPECT_EQ(value("users/C/groups/g1/name"), "Team");
    EXPECT_EQ(value("users/B/groups/g1/name"), "B's name");

    ASSERT_FALSE(write("A", "users/A/groups/g1", {{"name", "Renamed"}}, true));
    EXPECT_EQ(value("groups/g1/name"), "Renamed");
    for (const char* uid : {"A", "B", "C"}) EXPECT_EQ(value(std::string("users/") + uid + "/groups/g1/name"), "Renamed") << uid;

    ASSERT_FALSE(write("A", "groups/g1/members/D", 1));
    EXPECT_EQ(value("users/D/groups/g1"), value("groups/g1"));
}

}  // namespace
}  // namespace platform::chat_backend::test
