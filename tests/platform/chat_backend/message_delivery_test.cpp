/*
 * Plays members' database writes against the chat backend and reads the tree back to see what
 * reached the other side. A message written under users/A/messages/B is copied to
 * users/B/messages/A, and a conversation row appears in both branches. News flows back the same
 * way: the recipient's writes to its own copy or its own row raise the status of the sender's
 * copy, from 100 as delivered to 250 after a receipt and 300 after a reading. The push tests
 * follow the same path, with the tokens listed under users/B/instances deciding which devices hear
 * of a message. A write answers its error, so ASSERT_FALSE means accepted and EXPECT_TRUE means
 * refused.
 */
#include "tests/platform/chat_backend/chat_backend_fixture.h"
#include "tests/support/json.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"

namespace platform::chat_backend::test {
namespace {

class MessageDeliveryTest : public ChatBackendTest {};

TEST_F(MessageDeliveryTest, ADirectMessageReachesTheRecipientOnceWithTheBackendsOwnStamp) {
    // The forged fields cover what the backend decides for itself: who sent it, how far it got,
    // who gets it and which conversation it belongs to. The write is accepted all the same, and
    // the values are replaced rather than refused.
    json forged = textMessage("hello");
    forged["sender"] = "mallory";
    forged["status"] = 300;
    forged["recipient"] = "mallory";
    forged["conversationId"] = "elsewhere";
    ASSERT_FALSE(write("A", "users/A/messages/B/m1", forged));

    // Read back after the write, so mine holds the values the backend put over the forged ones and
    // can serve as the reference for B's copy and both rows.
    const json mine = value("users/A/messages/B/m1");
    const json theirs = value("users/B/messages/A/m1");
    ASSERT_TRUE(theirs.is_object()) << "B's copy is missing";
    EXPECT_EQ(theirs["text"], "hello");
    EXPECT_EQ(theirs["timestamp"], mine["timestamp"]);
    EXPECT_EQ(theirs["timestamp"], world.world().nowMs());
    // Sender, recipient and status agree in both copies, while conversationId is relative to the
    // owner: each copy names the other member, B in A's branch and A in B's.
    for (const auto& [copy, conversation] : {std::pair{mine, "B"}, std::pair{theirs, "A"}}) {
        EXPECT_EQ(copy["sender"], "A");
        EXPECT_EQ(copy["recipient"], "B");
        EXPECT_EQ(copy["status"], 100);
        EXPECT_EQ(copy["conversationId"], conversation);
    }
    // Delivery follows the path of the write, B, and not the recipient field inside it, so the
    // forged name gets no branch at all.
    EXPECT_TRUE(value("users/mallory").is_null());

    // Both rows describe the same last message and differ only in is_new: A has nothing to read in
    // what it wrote itself, B has.
    for (const auto& [row, isNew] : {std::pair{value("users/A/conversations/B"), false}, std::pair{value("users/B/conversations/A"), true}}) {
        ASSERT_TRUE(row.is_object());
        EXPECT_EQ(row["status"], 2);
        EXPECT_EQ(row["is_new"], isNew);
        EXPECT_EQ(row["sender"], "A");
        EXPECT_EQ(row["recipient"], "B");
        EXPECT_EQ(row["last_message_text"], "hello");
        EXPECT_EQ(row["timestamp"], mine["timestamp"]);
        EXPECT_EQ(row["channel_type"], "direct");
        EXPECT_FALSE(row.contains("sender_fullname")) << "A has no contact to name it";
    }

    // Written again by A, or changed field by field: nothing is delivered a second time.
    ASSERT_FALSE(write("A", "users/A/messages/B/m1", textMessage("again")));
    // A write to a single field lands below the message and not on it. It must not count as a new
    // message either, so B still reads the first text.
    ASSERT_FALSE(write("A", "users/A/messages/B/m1/text", "edited"));
    EXPECT_EQ(value("users/B/messages/A/m1/text"), "hello");
}

TEST_F(MessageDeliveryTest, ReceiptAndReadingRaiseTheSendersCopyAndNeverLowerIt) {
    // A message in the other direction, so that the checks below can tell a member's own messages
    // from those it received.
    ASSERT_FALSE(write("B", "users/B/messages/A/b1", textMessage("from B")));
    ASSERT_FALSE(write("A", "users/A/messages/B/m1", textMessage("one")));
    ASSERT_FALSE(write("A", "users/A/messages/B/m2", textMessage("two")));

    // B reports 200 on its own copy and A's copy goes to 250: the backend translates the receipt
    // and does not copy the number. A receipt concerns one message, so m2 stays at 100.
    ASSERT_FALSE(write("B", "users/B/messages/A/m1", {{"status", 200}}, true));
    EXPECT_EQ(value("users/A/messages/B/m1/status"), 250);
    EXPECT_EQ(value("users/A/messages/B/m2/status"), 100);

    // A reading concerns the whole conversation: this one write to B's row lifts m1 from 250 and
    // m2 straight from 100, though m2 never had a receipt.
    ASSERT_FALSE(write("B", "users/B/conversations/A", {{"is_new", false}}, true));
    EXPECT_EQ(value("users/A/messages/B/m1/status"), 300);
    EXPECT_EQ(value("users/A/messages/B/m2/status"), 300);
    EXPECT_EQ(value("users/A/messages/B/b1/status"), 100) << "B's own message in A's copy is A's to read";

    // Handled like the first receipt, this would put 250 over the 300 that the reading left. The
    // status may only rise, so receipts arriving out of order do no harm.
    ASSERT_FALSE(write("B", "users/B/messages/A/m2", {{"status", 200}}, true));  // late receipt
    EXPECT_EQ(value("users/A/messages/B/m2/status"), 300);

    // The sender marking its own copy changes nothing on the other side.
    ASSERT_FALSE(write("B", "users/B/messages/A/b1", {{"status", 200}}, true));
    EXPECT_EQ(value("users/A/messages/B/b1/status"), 100);
    // The same write as B's above, but made by the recipient of b1 in its own copy, which is what
    // makes it a receipt and raises B's copy to 250.
    ASSERT_FALSE(write("A", "users/A/messages/B/b1", {{"status", 200}}, true));
    EXPECT_EQ(value("users/B/messages/A/b1/status"), 250);
}

// Only a row turned read is a reading: a member removing an unread conversation, or writing it unread again,
// has read nothing, and the sender's ticks stay where the receipt put them.
TEST_F(MessageDeliveryTest, OnlyARowTurnedReadIsAReading) {
    const struct {
        const char* what;
        json row;
    } writes[] = {
        {"the row removed", nullptr},
        {"the row written unread again", {{"is_new", true}}},
    };
    // The order of the cases matters little, because each pass sends its own message first, and
    // that brings the row back as unread even after the first pass removed it. The assertions
    // before the second write to the row confirm that starting point.
    for (const auto& [what, row] : writes) {
        SCOPED_TRACE(what);
        // The id comes from the row, giving m-removed and m-unread, so each pass checks a message
        // the other has not touched.
        const std::string id = std::string("m-") + (row.is_null() ? "removed" : "unread");
        ASSERT_FALSE(write("A", "users/A/messages/B/" + id, textMessage("one")));
        ASSERT_FALSE(write("B", "users/B/messages/A/" + id, {{"status", 200}}, true));
        ASSERT_EQ(value("users/A/messages/B/" + id + "/status"), 250);
        ASSERT_EQ(value("users/B/conversations/A/is_new"), true);

        // A null row removes the row, and the last argument is then false; the other case passes
        // true, as the receipts do.
        ASSERT_FALSE(write("B", "users/B/conversations/A", row, !row.is_null()));
        EXPECT_EQ(value("users/A/messages/B/" + id + "/status"), 250);
    }
    // The counterpart to both cases: the same row, now turned to false, does move the sender's
    // copy to 300, so the 250 above was not just a backend that had stopped listening.
    ASSERT_FALSE(write("B", "users/B/conversations/A", {{"is_new", false}}, true));
    EXPECT_EQ(value("users/A/messages/B/m-unread/status"), 300);
}

// A receipt raises the sender's copy only where that copy is: one its sender removed stays removed, and a copy
// whose owner names another member as its sender writes nothing into that member's branch.
TEST_F(MessageDeliveryTest, AReceiptWritesNothingWhereTheSendersCopyIsNot) {
    ASSERT_FALSE(write("A", "users/A/messages/B/m1", textMessage("one")));
    ASSERT_FALSE(write("A", "users/A/messages/B/m1", nullptr));
    // B's copy outlives A's removal, so the receipt is still accepted. Writing a status to A's
    // path without looking first would bring m1 back as a message made of nothing but a status.
    ASSERT_FALSE(write("B", "users/B/messages/A/m1", {{"status", 200}}, true));
    EXPECT_TRUE(value("users/A/messages/B/m1").is_null());

    ASSERT_FALSE(write("B", "users/B/messages/A/b1", textMessage("from B")));
    // B rewrites the sender in its own branch, which it may, and sends a receipt in the same
    // write. Were the backend to follow that name blindly, it would create a status below users/C,
    // a branch B cannot write itself.
    ASSERT_FALSE(write("B", "users/B/messages/A/b1", {{"sender", "C"}, {"status", 200}}, true));
    EXPECT_TRUE(value("users/C").is_null());
}

// A sender may remove its whole copy of a direct conversation, and a member its own copy of a group: a reading
// then walks a copy without a message, marks nothing, and the backend goes on to the next.
TEST_F(MessageDeliveryTest, AReadingOfACopyItsMemberEmptiedMarksNothingAndTheBackendGoesOn) {
    const std::string team = "team-of-twenty-chars";
    // Members are the keys of a map, with the uid as the name and 1 as the value, the shape this
    // file uses for each group it makes.
    ASSERT_FALSE(write("A", "groups/" + team, {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}}}}));
    ASSERT_FALSE(write("A", "users/A/messages/B/m1", textMessage("one")));
    ASSERT_FALSE(write("A", "users/A/messages/" + team + "/g1", textMessage("hi", "group")));
    // Each removal takes the whole conversation node and not single messages, so nothing is left
    // below the path. A empties the direct copy that B's reading would mark, B its own copy of the
    // group.
    ASSERT_FALSE(write("A", "users/A/messages/B", nullptr));
    ASSERT_FALSE(write("B", "users/B/messages/" + team, nullptr));
    ASSERT_FALSE(write("B", "users/B/conversations/A", {{"is_new", false}}, true));
    ASSERT_FALSE(write("B", "users/B/conversations/" + team, {{"is_new", false}}, true));
    // B's reading finds no group message in B's emptied copy, so nothing tells it to mark g1 and
    // A's copy stays at 100.
    EXPECT_EQ(value("users/A/messages/" + team + "/g1/status"), 100);

    // Shows the backend is still at work after both empty readings: a fresh message is delivered
    // and its reading marks it as usual.
    ASSERT_FALSE(write("A", "users/A/messages/B/m2", textMessage("two")));
    ASSERT_FALSE(write("B", "users/B/conversations/A", {{"is_new", false}}, true));
    EXPECT_EQ(value("users/A/messages/B/m2/status"), 300);
}

// A reading looks back from the newest message to the one the last reading saw: every message since is marked,
// however many pages of the tree they take, and one delivered in the very millisecond of a message seen before,
// filed under a key that sorts before it, is marked too.
TEST_F(MessageDeliveryTest, AReadingMarksEveryMessageSinceTheLastReadingAndNoOther) {
    // Counts only messages B sent, grouped by status. Comparing the whole map catches a message
    // left behind as well, since it would show up as a second entry, for example 100 with a count
    // of 1.
    const auto statusesOfB = [&] {
        std::map<int, int> counted;  // status -> messages of B in B's copy
        const json copy = value("users/B/messages/A");
        for (const auto& [id, message] : copy.items()) {
            if (message["sender"] == "B") ++counted[message["status"].get<int>()];
        }
        return counted;
    };
    ASSERT_FALSE(write("A", "users/A/messages/B/a1", textMessage("hello")));
    for (int n = 0; n < 120; ++n) {
        // The clock moves before n = 0, 3, 6 and so on, so the 120 messages fall on 40 timestamps
        // of three each. A reading that went by time alone, or by key alone, would have to cope
        // with ties.
        world.advance(n % 3 == 0 ? 1 : 0);  // some share a millisecond
        // Adding 1000 keeps each number at four digits, so the keys b1000 to b1119 sort as text in
        // the order they were written.
        ASSERT_FALSE(write("B", "users/B/messages/A/b" + std::to_string(1000 + n), textMessage("news")));
    }
    ASSERT_FALSE(write("A", "users/A/conversations/B", {{"is_new", false}}, true));
    EXPECT_EQ(statusesOfB(), (std::map<int, int>{{300, 120}}));
    EXPECT_EQ(value("users/B/messages/A/a1/status"), 100) << "A's own message in B's copy is B's to read";

    // Two more in the millisecond of the last one seen, one under a key before every other.
    ASSERT_FALSE(write("B", "users/B/messages/A/b0", textMessage("same time, earlier key")));
    ASSERT_FALSE(write("B", "users/B/messages/A/b9", textMessage("same time, later key")));
    // The row is put to unread explicitly before it is turned, so the next write is a change from
    // true to false and counts as a reading.
    ASSERT_FALSE(write("A", "users/A/conversations/B", {{"is_new", true}}, true));
    ASSERT_FALSE(write("A", "users/A/conversations/B", {{"is_new", false}}, true));
    // 120 from the first reading plus b0 and b9. Stopping at the first message seen before would
    // leave b0 at 100 and the map with two entries.
    EXPECT_EQ(statusesOfB(), (std::map<int, int>{{300, 122}}));
}

TEST_F(MessageDeliveryTest, TheNameAndTheTimeOthersSeeAreTheBackendsNeverWhatTheSenderWrote) {
    ASSERT_FALSE(backend().updateContact(kTenant, {.uid = "A", .firstname = "Ada", .lastname = "Byron"}));
    ASSERT_FALSE(backend().updateContact(kTenant, {.uid = "B", .firstname = "Bea", .lastname = "Blue"}));
    ASSERT_FALSE(backend().updateContact(kTenant, {.uid = "C", .email = "c@example.com"}));  // as made at sign-up: no name
    ASSERT_FALSE(write("A", "groups/team-of-twenty-chars", {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}}}}));
    auto& push = world.world().shared<cloud::PushServer>();
    // The local token hides the fixture's method of the same name from here on, hence the
    // qualified call on this line.
    const std::string token = push.registerDevice("B-phone", ChatBackendTest::token("B")).value.value();
    std::vector<cloud::PushMessage> received;
    Subscription listening = world.device("B-phone").shared<cloud::PushClient>().observeMessages(
        [&received](const cloud::PushMessage& message) { received.push_back(message); });
    // B lists the token in its own branch. Registering with the push server alone is not what the
    // backend goes by; it sends to the tokens it finds here.
    ASSERT_FALSE(write("B", "users/B/instances/" + token, {{"platform", "linux"}}));

    // Midnight UTC on the first of January 2100, far ahead of the test's clock. Kept as written,
    // it would hold the message at the top of a list sorted by time for decades.
    constexpr int64_t kYear2100Ms = 4102444800000;
    struct Case {
        const char* what;
        const char* sender;
        const char* conversation;  // in the sender's copy
        const char* channel;
        const char* theirs;        // B's copy
        // An empty optional means the field must be absent, which is not the same as present but
        // empty.
        std::optional<std::string> name;  // what B's copy and rows say, nothing for no name
        const char* title;                // the push title
        const char* conversationName;     // the recipient name they say: the group's, or B's for a direct message
    };
    // C and D differ in whether a contact exists, yet must look alike: no sender_fullname
    // anywhere, and the uid as the push title, since a notification needs some heading.
    const Case cases[] = {
        {"a direct message from a member with a named contact", "A", "B", "direct", "A", "Ada Byron", "Ada Byron", "Bea Blue"},
        {"a group message", "A", "team-of-twenty-chars", "group", "team-of-twenty-chars", "Ada Byron", "Ada Byron", "Team"},
        {"a contact without a name", "C", "B", "direct", "C", std::nullopt, "C", "Bea Blue"},
        {"no contact at all", "D", "B", "direct", "D", std::nullopt, "D", "Bea Blue"},
    };
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A minute between cases gives each its own timestamp, so a row left by an earlier case
        // cannot pass for a fresh one. The clock is read after the step and before the write, for
        // the backend's stamp to equal it.
        world.advance(60000);
        const int64_t now = world.world().nowMs();
        const std::string id = "m" + std::to_string(++sent);
        json forged = textMessage("hi", c.channel);
        forged["sender_fullname"] = "The Boss";
        forged["recipient_fullname"] = "Renamed By A Member";
        forged["timestamp"] = kYear2100Ms;
        ASSERT_FALSE(write(c.sender, std::string("users/") + c.sender + "/messages/" + c.conversation + "/" + id, forged));

        const json copy = value(std::string("users/B/messages/") + c.theirs + "/" + id);
        // B's row first, then the sender's. Both are checked for the names too, because a member's
        // forged name would otherwise show in the conversation list even with the message itself
        // corrected.
        const json rows[] = {value(std::string("users/B/conversations/") + c.theirs),
                             value(std::string("users/") + c.sender + "/conversations/" + c.conversation)};
        ASSERT_TRUE(copy.is_object());
        EXPECT_EQ(copy["timestamp"], now);
        EXPECT_EQ(value(std::string("users/") + c.sender + "/messages/" + c.conversation + "/" + id + "/timestamp"), now);
        for (const json& shown : {copy, rows[0], rows[1]}) {
            // Looks for the key before reading it, so that a field written as an empty string
            // fails the cases that expect no name.
            EXPECT_EQ(shown.contains("sender_fullname") ? std::optional(shown["sender_fullname"].get<std::string>()) : std::nullopt, c.name);
            EXPECT_EQ(shown.value("recipient_fullname", ""), c.conversationName);
        }
        for (const json& row : rows) EXPECT_EQ(row["timestamp"], now);
        // Exactly one push more per case: the count runs along with sent, so a doubled or a lost
        // push fails in the case that caused it.
        ASSERT_EQ(received.size(), static_cast<size_t>(sent));
        EXPECT_EQ(received.back().title, c.title);
    }
}

TEST_F(MessageDeliveryTest, AMemberWritesOnlyTheirOwnBranch) {
    // Here the write must answer an error. Both ways into B's branch are tried, a message and a
    // row, and the null check afterwards shows that neither left a trace.
    EXPECT_TRUE(write("A", "users/B/messages/A/m1", textMessage("forged into B's copy")));
    EXPECT_TRUE(write("A", "users/B/conversations/A", {{"is_new", false}}, true));
    EXPECT_TRUE(value("users/B").is_null());
}

TEST_F(MessageDeliveryTest, AMessageAlreadyInTheRecipientsCopyIsLeftAsItIs) {
    // Put there through the server and not by a member, so B's copy holds m1 before A ever sends
    // one under that id. Delivery must then leave it alone, while A's own copy is still kept.
    ASSERT_FALSE(server().setValue(chat("users/B/messages/A/m1"), {{"text", "kept"}, {"sender", "A"}}));
    ASSERT_FALSE(write("A", "users/A/messages/B/m1", textMessage("new")));
    EXPECT_EQ(value("users/B/messages/A/m1/text"), "kept");
    EXPECT_EQ(value("users/A/messages/B/m1/sender"), "A");
}

TEST_F(MessageDeliveryTest, ANewMessageBringsAnArchivedConversationBack) {
    ASSERT_FALSE(write("A", "users/A/messages/B/m1", textMessage("one")));
    // From B's side the conversation is called A. The call archives the row and does not erase it:
    // it leaves conversations and turns up under archived_conversations.
    ASSERT_EQ(call("DELETE", "/api/chat/conversations/A", token("B")), 200);
    ASSERT_TRUE(value("users/B/conversations/A").is_null());
    ASSERT_TRUE(value("users/B/archived_conversations/A").is_object());

    // Delivery has to do both halves, clear the archived row and write a live one. With only the
    // second, B would have the conversation in both lists.
    ASSERT_FALSE(write("A", "users/A/messages/B/m2", textMessage("two")));
    EXPECT_TRUE(value("users/B/archived_conversations/A").is_null());
    EXPECT_EQ(value("users/B/conversations/A/last_message_text"), "two");
    EXPECT_EQ(value("users/B/conversations/A/is_new"), true);
}

TEST_F(MessageDeliveryTest, EachMessageIsPushedToTheRecipientsRegisteredDevices) {
    ASSERT_FALSE(backend().updateContact(kTenant, {.uid = "A", .firstname = "Ada", .lastname = "Byron"}));
    auto& push = world.world().shared<cloud::PushServer>();
    const std::string token = push.registerDevice("B-phone", ChatBackendTest::token("B")).value.value();
    world.device("B-phone");
    std::vector<cloud::PushMessage> received;
    auto& client = world.devicePtr("B-phone")->shared<cloud::PushClient>();
    Subscription listening = client.observeMessages([&received](const cloud::PushMessage& message) { received.push_back(message); });
    ASSERT_FALSE(write("B", "users/B/instances/" + token, {{"platform", "linux"}}));
    // Accepted as an entry although the push server never gave out this token. Sending to it is
    // how the backend learns that nobody holds it, so the entry is gone after the message, while
    // the working one stays and still gets its push.
    ASSERT_FALSE(write("B", "users/B/instances/gone-token", {{"platform", "linux"}}));

    ASSERT_FALSE(write("A", "users/A/messages/B/m1", textMessage("ping")));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body, "ping");
    EXPECT_EQ(received[0].title, "Ada Byron");
    // The data names the conversation as B files it, by the sender's uid, so that it fits a path
    // in B's own branch.
    EXPECT_EQ(received[0].data["conversationId"], "A");
    EXPECT_EQ(received[0].data["messageId"], "m1");
    EXPECT_TRUE(value("users/B/instances/gone-token").is_null()) << "a registration nobody holds is taken off the list";
    EXPECT_TRUE(value("users/B/instances/" + token).is_object());
}

// Whoever signed up with the owner's address holds the account until the owner resets the password there.
// The squatter's Device registered for the account's pushes then; from the reset on, neither its registration
// nor the topics it subscribed to carry anything more to it, while the owner's own Device gets them.
TEST_F(MessageDeliveryTest, APasswordResetEndsEveryPushRegistrationAndSubscriptionMadeBeforeIt) {
    ASSERT_FALSE(backend().updateContact(kTenant, {.uid = "A", .firstname = "Ada", .lastname = "Byron"}));
    auto& auth = world.world().shared<cloud::AuthServer>();
    auto& push = world.world().shared<cloud::PushServer>();
    // The account is made with the squatter's password, and its uid outlives the reset: the owner
    // later signs in to the same account and finds the same branch.
    const auto squatted = auth.signUp("ward@example.com", "squatter");
    ASSERT_TRUE(squatted.ok());
    const std::string uid = squatted.value->user.uid;
    const std::string topic = "invitations_" + uid;

    // The squatter's Device, past every manager: its push client and its raw database client.
    struct Phone {
        Device& device;
        std::vector<cloud::PushMessage> received;
        Subscription listening;
        std::string token;
    };
    const auto phone = [&](const std::string& name, const std::string& idToken) {
        // Held by pointer because the callbacks below keep the raw address of this Phone. It has
        // to stay at one place in memory when the lambda hands it back, which a Phone returned by
        // value would not promise.
        auto result = std::make_unique<Phone>(Phone{world.device(name), {}, {}, {}});
        result->device.credentials().set({uid, idToken});
        auto& client = result->device.shared<cloud::PushClient>();
        result->listening = client.observeMessages([self = result.get()](const cloud::PushMessage& message) {
            self->received.push_back(message);
        });
        // The token arrives through a callback, so the world is drained before anyone uses it. A
        // failure is stored as an empty string and caught by the check that follows.
        client.registrationToken([self = result.get()](const Result<std::string>& token) { self->token = token.value.value_or(""); });
        world.drain();
        EXPECT_FALSE(result->token.empty()) << name;
        return result;
    };
    const auto squatter = phone("squatter-phone", squatted.value->idToken);
    ASSERT_FALSE(writeFrom(squatter->device, "users/" + uid + "/instances/" + squatter->token, {{"platform", "linux"}}));
    // Two layers: the outer one stays empty until the callback has run, the inner one holds the
    // error, if any. One layer alone could not tell success from an answer that never came.
    std::optional<OptionalError> subscribed;
    squatter->device.shared<cloud::PushClient>().subscribe(topic, [&subscribed](const OptionalError& error) { subscribed = error; });
    world.drain();
    ASSERT_TRUE(subscribed.has_value());
    ASSERT_EQ(*subscribed, std::nullopt);

    ASSERT_FALSE(write("A", "users/A/messages/" + uid + "/m1", textMessage("before the reset")));
    EXPECT_EQ(push.sendToTopic(topic, {}).value, 1);
    world.drain();
    // One push for the message m1 and one for the topic. This proves both channels worked
    // beforehand, without which the silence after the reset would prove nothing.
    ASSERT_EQ(squatter->received.size(), 2u) << "the squatter holds the account until the reset";

    ASSERT_FALSE(auth.sendPasswordReset("ward@example.com"));
    // Takes the newest code from the outbox, standing in for the owner who reads the mail. The
    // confirmation, not the request, is what sets the new password.
    ASSERT_FALSE(auth.confirmPasswordReset(auth.passwordResetOutbox().back().code, "owner's own"));

    ASSERT_FALSE(write("A", "users/A/messages/" + uid + "/m2", textMessage("after the reset")));
    // The answer falls from 1 to 0: the topic has lost its only subscriber. Draining before the
    // count gives a stray push the chance to arrive and be seen.
    EXPECT_EQ(push.sendToTopic(topic, {}).value, 0);
    world.drain();
    EXPECT_EQ(squatter->received.size(), 2u) << "nothing after the reset";
    EXPECT_FALSE(push.knowsToken(squatter->token)) << "the registration ended";
    EXPECT_EQ(push.topicsOf("squatter-phone"), std::vector<std::string>{});
    EXPECT_TRUE(value("users/" + uid + "/instances").is_null()) << "and left the instances";
    EXPECT_EQ(value("users/" + uid + "/messages/A/m2/text"), "after the reset") << "the message itself is the account's";

    const auto owned = auth.signIn("ward@example.com", "owner's own");
    ASSERT_TRUE(owned.ok());
    const auto owner = phone("owner-phone", owned.value->idToken);
    ASSERT_FALSE(writeFrom(owner->device, "users/" + uid + "/instances/" + owner->token, {{"platform", "linux"}}));
    ASSERT_FALSE(write("A", "users/A/messages/" + uid + "/m3", textMessage("for the owner")));
    world.drain();
    // Only m3, since this device registered after m1 and m2 were sent. The squatter's count, still
    // 2, shows that a new registration of the same account does not revive the old one.
    ASSERT_EQ(owner->received.size(), 1u);
    EXPECT_EQ(owner->received[0].body, "for the owner");
    EXPECT_EQ(squatter->received.size(), 2u);
}

}  // namespace
}  // namespace platform::chat_backend::test
