#include "tests/platform/chat_backend/chat_backend_fixture.h"
#include "tests/support/json.h"

#include <map>
#include <string>
#include <vector>

#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"

namespace platform::chat_backend::test {
namespace {

class GroupSyncTest : public ChatBackendTest {
protected:
    // A creates team-of-twenty-chars with B and C (accounts all four), as the engine's client sets the main node.
    void SetUp() override {
        for (const char* uid : {"B", "C"}) member(uid);
        ASSERT_FALSE(write("A", "groups/team-of-twenty-chars", {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}, {"C", 1}}},
                                              {"createdOn", {{".sv", "timestamp"}}}}));
        member("D");
    }
};

TEST_F(GroupSyncTest, TheMainNodeReachesEveryMembersCopy) {
    for (const char* uid : {"A", "B", "C"}) {
        SCOPED_TRACE(uid);
        EXPECT_EQ(value(std::string("users/") + uid + "/groups/team-of-twenty-chars"), value("groups/team-of-twenty-chars"));
    }
    EXPECT_TRUE(value("users/D/groups/team-of-twenty-chars").is_null());
    EXPECT_EQ(value("users/A/groups/team-of-twenty-chars/createdOn"), world.world().nowMs());
}

TEST_F(GroupSyncTest, AGroupMessageReachesTheMembersOnlyAndANonMembersNobody) {
    ASSERT_FALSE(write("A", "users/A/messages/team-of-twenty-chars/m1", textMessage("to all", "group")));
    for (const char* uid : {"B", "C"}) {
        SCOPED_TRACE(uid);
        const json copy = value(std::string("users/") + uid + "/messages/team-of-twenty-chars/m1");
        EXPECT_EQ(copy["sender"], "A");
        EXPECT_EQ(copy["recipient"], "team-of-twenty-chars");
        EXPECT_EQ(copy["conversationId"], "team-of-twenty-chars");
        EXPECT_EQ(value(std::string("users/") + uid + "/conversations/team-of-twenty-chars/is_new"), true);
        EXPECT_EQ(value(std::string("users/") + uid + "/conversations/team-of-twenty-chars/channel_type"), "group");
    }
    EXPECT_EQ(value("users/A/conversations/team-of-twenty-chars/is_new"), false);

    ASSERT_FALSE(write("D", "users/D/messages/team-of-twenty-chars/d1", textMessage("intruder", "group")));
    for (const char* uid : {"A", "B", "C"}) EXPECT_TRUE(value(std::string("users/") + uid + "/messages/team-of-twenty-chars/d1").is_null()) << uid;
    EXPECT_TRUE(value("users/D/conversations/team-of-twenty-chars").is_null());

    // One member's receipt leaves the sender's copy sent; the other's reading makes every member hold it.
    ASSERT_FALSE(write("C", "users/C/messages/team-of-twenty-chars/m1", {{"status", 200}}, true));
    EXPECT_EQ(value("users/A/messages/team-of-twenty-chars/m1/status"), 100);
    ASSERT_FALSE(write("B", "users/B/conversations/team-of-twenty-chars", {{"is_new", false}}, true));
    EXPECT_EQ(value("users/A/messages/team-of-twenty-chars/m1/status"), 250);
}

// A copy and a row are their owner's to write, a sender and a channel included: one who is not a member of
// the group (never was, or was taken out) marks nothing of its members received or read.
// Each member's branch as it stands decides that member's part: one who holds the copy already keeps it and
// gets neither row nor push, one who archived the conversation gets it back, each registered phone one push.
TEST_F(GroupSyncTest, EachMemberIsReachedAsTheirOwnBranchStands) {
    auto& push = world.world().shared<cloud::PushServer>();
    std::map<std::string, std::vector<cloud::PushMessage>> received;
    std::vector<Subscription> listening;
    for (const std::string uid : {"B", "C"}) {
        const std::string phone = uid + "-phone";
        const std::string address = push.registerDevice(phone, token(uid)).value.value();
        listening.push_back(world.device(phone).shared<cloud::PushClient>().observeMessages(
            [&received, uid](const cloud::PushMessage& message) { received[uid].push_back(message); }));
        ASSERT_FALSE(write(uid, "users/" + uid + "/instances/" + address, {{"platform", "linux"}}));
    }
    ASSERT_FALSE(server().setValue(chat("users/C/messages/team-of-twenty-chars/m1"), {{"text", "kept"}, {"sender", "A"}}));
    ASSERT_FALSE(server().setValue(chat("users/B/archived_conversations/team-of-twenty-chars"), {{"last_message_text", "old"}}));

    ASSERT_FALSE(write("A", "users/A/messages/team-of-twenty-chars/m1", textMessage("to all", "group")));
    EXPECT_EQ(value("users/B/messages/team-of-twenty-chars/m1/text"), "to all");
    EXPECT_EQ(value("users/B/conversations/team-of-twenty-chars/last_message_text"), "to all");
    EXPECT_TRUE(value("users/B/archived_conversations/team-of-twenty-chars").is_null());
    EXPECT_EQ(value("users/C/messages/team-of-twenty-chars/m1/text"), "kept");
    EXPECT_TRUE(value("users/C/conversations/team-of-twenty-chars").is_null());
    EXPECT_EQ(value("users/A/conversations/team-of-twenty-chars/last_message_text"), "to all");
    ASSERT_EQ(received["B"].size(), 1u);
    EXPECT_EQ(received["B"][0].body, "to all");
    EXPECT_EQ(received["B"][0].data["conversationId"], "team-of-twenty-chars");
    EXPECT_TRUE(received["C"].empty());
}

TEST_F(GroupSyncTest, AReceiptOrAReadingByOneOutsideTheGroupRaisesNothing) {
    ASSERT_FALSE(write("A", "users/A/messages/team-of-twenty-chars/m1", textMessage("to all", "group")));
    ASSERT_FALSE(write("A", "groups/team-of-twenty-chars/members/C", nullptr));
    for (const char* uid : {"C", "D"}) {
        SCOPED_TRACE(uid);
        const std::string own = std::string("users/") + uid;
        ASSERT_FALSE(write(uid, own + "/messages/team-of-twenty-chars/m1", textMessage("mine", "group")));
        ASSERT_FALSE(write(uid, own + "/messages/team-of-twenty-chars/m1", {{"sender", "A"}, {"status", 200}}, true));
        ASSERT_FALSE(write(uid, own + "/conversations/team-of-twenty-chars",
                           {{"channel_type", "group"}, {"is_new", true}, {"timestamp", 1}}));
        ASSERT_FALSE(write(uid, own + "/conversations/team-of-twenty-chars", {{"is_new", false}}, true));
        EXPECT_EQ(value("users/A/messages/team-of-twenty-chars/m1/status"), 100);
    }
    // A member's reading still counts.
    ASSERT_FALSE(write("B", "users/B/conversations/team-of-twenty-chars", {{"is_new", false}}, true));
    EXPECT_EQ(value("users/A/messages/team-of-twenty-chars/m1/status"), 300);
}

TEST_F(GroupSyncTest, AMemberTakenOutKeepsACopyWithoutThemselves) {
    ASSERT_FALSE(write("A", "groups/team-of-twenty-chars/members/C", nullptr));
    const json expected = {{"A", 1}, {"B", 1}};
    for (const char* uid : {"A", "B", "C"}) EXPECT_EQ(value(std::string("users/") + uid + "/groups/team-of-twenty-chars/members"), expected) << uid;

    ASSERT_FALSE(write("A", "users/A/messages/team-of-twenty-chars/m1", textMessage("after", "group")));
    EXPECT_TRUE(value("users/C/messages/team-of-twenty-chars/m1").is_null());
    EXPECT_TRUE(value("users/B/messages/team-of-twenty-chars/m1").is_object());
}

TEST_F(GroupSyncTest, OnlyTheOwnerChangesMembersOrTheSharedName) {
    EXPECT_TRUE(write("B", "groups/team-of-twenty-chars/members/D", 1));
    EXPECT_TRUE(write("B", "groups/team-of-twenty-chars", {{"owner", "B"}, {"name", "Mine"}, {"members", {{"B", 1}}}}));
    EXPECT_TRUE(write("D", "groups/g2", {{"owner", "A"}, {"name", "Framed"}, {"members", {{"A", 1}, {"D", 1}}}}));
    EXPECT_EQ(value("groups/team-of-twenty-chars/owner"), "A");

    ASSERT_FALSE(write("B", "users/B/groups/team-of-twenty-chars", {{"name", "B's name"}}, true));
    EXPECT_EQ(value("groups/team-of-twenty-chars/name"), "Team");
    EXPECT_EQ(value("users/C/groups/team-of-twenty-chars/name"), "Team");
    EXPECT_EQ(value("users/B/groups/team-of-twenty-chars/name"), "B's name");

    ASSERT_FALSE(write("A", "users/A/groups/team-of-twenty-chars", {{"name", "Renamed"}}, true));
    EXPECT_EQ(value("groups/team-of-twenty-chars/name"), "Renamed");
    for (const char* uid : {"A", "B", "C"}) EXPECT_EQ(value(std::string("users/") + uid + "/groups/team-of-twenty-chars/name"), "Renamed") << uid;

    ASSERT_FALSE(write("A", "groups/team-of-twenty-chars/members/D", 1));
    EXPECT_EQ(value("users/D/groups/team-of-twenty-chars"), value("groups/team-of-twenty-chars"));
}

// A member's copy of the group is that member's own to remove, the owner's too: the shared name and the
// other members' copies stay as they are.
TEST_F(GroupSyncTest, ACopyItsMemberRemovesLeavesTheSharedNameAndTheOtherCopies) {
    for (const char* uid : {"B", "A"}) {
        SCOPED_TRACE(uid);
        ASSERT_FALSE(write(uid, std::string("users/") + uid + "/groups/team-of-twenty-chars", nullptr));
        EXPECT_TRUE(value(std::string("users/") + uid + "/groups/team-of-twenty-chars").is_null());
        EXPECT_EQ(value("groups/team-of-twenty-chars/name"), "Team");
        EXPECT_EQ(value("users/C/groups/team-of-twenty-chars/name"), "Team");
    }
}

TEST_F(GroupSyncTest, AGroupUnderAnAccountsIdReachesNobody) {
    // An id minted for an account may have a generated key's length; its contact was never written.
    const std::string account = "minted-account-of-20";
    member(account);
    ASSERT_FALSE(write("A", "groups/" + account, {{"owner", "A"}, {"name", "Twin"}, {"members", {{"A", 1}, {"B", 1}}}}));
    EXPECT_TRUE(value("groups/" + account).is_null());
    for (const char* uid : {"A", "B"}) EXPECT_TRUE(value(std::string("users/") + uid + "/groups/" + account).is_null()) << uid;
}

// The ticks of a group message count every member: received once all have received it, seen once all
// have read it, whatever order their receipts and readings come in.
TEST_F(GroupSyncTest, TheSendersCopyIsReceivedOnceEveryMemberHasItAndSeenOnceEveryMemberHasReadIt) {
    const std::string group = "team-of-twenty-chars";
    ASSERT_FALSE(write("A", "users/A/messages/" + group + "/m1", textMessage("to all", "group")));
    const auto sendersStatus = [&] { return value("users/A/messages/" + group + "/m1/status"); };
    const auto copyOf = [&](const std::string& uid) { return value("users/" + uid + "/messages/" + group + "/m1"); };

    // B reads before its phone marked the message received; C's phone has not even received it.
    ASSERT_FALSE(write("B", "users/B/conversations/" + group, {{"is_new", false}}, true));
    EXPECT_EQ(copyOf("B")["status"], 300);
    EXPECT_EQ(sendersStatus(), 100);
    // B's phone marks it received afterwards: B's reading stands.
    ASSERT_FALSE(write("B", "users/B/messages/" + group + "/m1", {{"status", 200}}, true));
    EXPECT_EQ(copyOf("B")["status"], 300);
    EXPECT_EQ(sendersStatus(), 100);

    world.advance(1000);
    ASSERT_FALSE(write("C", "users/C/messages/" + group + "/m1", {{"status", 200}}, true));
    EXPECT_EQ(sendersStatus(), 250);
    const json received = value("users/A/messages/" + group + "/m1/status_timestamp");
    EXPECT_EQ(received, world.world().nowMs());
    // C's phone writes its receipt again (its answer lost), and the owner writes the shared name itself:
    // neither raises the sender's copy again nor stamps it anew.
    world.advance(1000);
    ASSERT_FALSE(write("C", "users/C/messages/" + group + "/m1", {{"status", 200}}, true));
    ASSERT_FALSE(write("A", "groups/" + group + "/name", "Renamed"));
    EXPECT_EQ(value("users/C/groups/" + group + "/name"), "Renamed");
    EXPECT_EQ(sendersStatus(), 250);
    EXPECT_EQ(value("users/A/messages/" + group + "/m1/status_timestamp"), received);

    world.advance(1000);
    ASSERT_FALSE(write("C", "users/C/conversations/" + group, {{"is_new", false}}, true));
    EXPECT_EQ(sendersStatus(), 300);
    EXPECT_EQ(value("users/A/messages/" + group + "/m1/status_timestamp"), world.world().nowMs());
    // The stamp tells of the sender's copy alone.
    for (const char* uid : {"B", "C"}) EXPECT_FALSE(copyOf(uid).contains("status_timestamp")) << uid;
}

// One who joins after a message holds no copy of it, though a copy of the conversation with the messages
// after: every recount and reading after the joining counts those who hold a copy of each message.
TEST_F(GroupSyncTest, AMemberAddedAfterAMessageIsLeftOutOfItsCount) {
    const std::string group = "team-of-twenty-chars";
    const auto sendersStatus = [&](const std::string& id) { return value("users/A/messages/" + group + "/" + id + "/status"); };
    ASSERT_FALSE(write("A", "users/A/messages/" + group + "/m1", textMessage("to all", "group")));
    for (const char* uid : {"B", "C"}) {
        ASSERT_FALSE(write(uid, "users/" + std::string(uid) + "/messages/" + group + "/m1", {{"status", 200}}, true));
    }
    ASSERT_EQ(sendersStatus("m1"), 250);

    ASSERT_FALSE(write("A", "groups/" + group + "/members/D", 1));
    world.advance(1000);
    ASSERT_FALSE(write("A", "users/A/messages/" + group + "/m2", textMessage("anche a D", "group")));
    EXPECT_TRUE(value("users/D/messages/" + group + "/m1").is_null());
    EXPECT_EQ(value("users/D/messages/" + group + "/m2/status"), 100);

    // C taken out: m1 counts B alone, m2 B and D.
    ASSERT_FALSE(write("A", "groups/" + group + "/members/C", nullptr));
    EXPECT_EQ(sendersStatus("m1"), 250);
    EXPECT_EQ(sendersStatus("m2"), 100);
    ASSERT_FALSE(write("B", "users/B/conversations/" + group, {{"is_new", false}}, true));
    EXPECT_EQ(sendersStatus("m1"), 300);
    EXPECT_EQ(sendersStatus("m2"), 100);
}

// A message every member has received and all but one have read stands at received; once that one is out
// of the group (taken out by the owner, or the owner itself leaving), every member left has read it, and
// the recount on the change of members turns it seen.
TEST_F(GroupSyncTest, AReceivedMessageTurnsSeenWhenItsLastReaderMissingIsOut) {
    struct Case {
        const char* name;
        const char* sender;
        const char* reader;  // the member who reads; the third is the one who goes
        const char* out;
    };
    const std::string group = "team-of-twenty-chars";
    for (const Case& out : {Case{"C taken out by the owner", "A", "B", "C"}, Case{"the owner leaves", "B", "C", "A"}}) {
        SCOPED_TRACE(out.name);
        const std::string id = std::string("m-") + out.out;
        const auto sendersStatus = [&] { return value("users/" + std::string(out.sender) + "/messages/" + group + "/" + id + "/status"); };
        world.advance(1000);
        ASSERT_FALSE(write(out.sender, "users/" + std::string(out.sender) + "/messages/" + group + "/" + id, textMessage("a tutti", "group")));
        for (const char* uid : {"A", "B", "C"}) {
            if (std::string(uid) == out.sender) continue;
            ASSERT_FALSE(write(uid, "users/" + std::string(uid) + "/messages/" + group + "/" + id, {{"status", 200}}, true));
        }
        ASSERT_FALSE(write(out.reader, "users/" + std::string(out.reader) + "/conversations/" + group, {{"is_new", false}}, true));
        ASSERT_EQ(sendersStatus(), 250);

        ASSERT_FALSE(write("A", "groups/" + group + "/members/" + out.out, nullptr));
        EXPECT_EQ(sendersStatus(), 300);
        // Back in the group for the next case (the owner who left is the last).
        if (std::string(out.out) != "A") ASSERT_FALSE(write("A", "groups/" + group + "/members/" + out.out, 1));
    }
}

}  // namespace
}  // namespace platform::chat_backend::test
