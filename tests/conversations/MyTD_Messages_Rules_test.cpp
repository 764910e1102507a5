// Who may read and write a conversation's messages, as the application's rules decide on the server.
#include <functional>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_RecordMode.h"
#include "tests/conversations/messages_cloud_fixture.h"

namespace tandivo {
namespace {

// Checks read and write access to message nodes as a table: a row names a phone, one read or
// write, and whether it should be let through. The test first signs in four members, puts three
// conversations of different kinds in the cloud and writes one good message, m1, which the later
// rows try to change. node() builds a well-formed message of the current phone's member, so most
// refused writes differ from an accepted one in a single detail.
class MyTD_Messages_RulesTest : public test::MessagesCloudTest {
protected:
    // A new message node of the current phone's member under conversationId, with the given id.
    nlohmann::json node(const std::string& conversationId, const std::string& type, const std::string& messageId) {
        MyTD_Message message = newMessage(conversationId, type, "text");
        // The id is set apart from the path the node is written to, so a row can make the two
        // differ: id "other" goes under m7 and must be refused.
        message.details.messageId = messageId;
        return message.getDictionary(DATA_FOR_SERVER_CREATION);
    }
};

TEST_F(MyTD_Messages_RulesTest, WhoMayReadAndWrite) {
    const std::string bob = startPhone("B", "bob@example.com");
    const std::string carl = startPhone("C", "carl@example.com");
    const std::string dora = startPhone("D", "dora@example.com");
    const std::string ana = startPhone("A", "ana@example.com");
    shareConversation("c", "1_V_1", {{ana, "ACTIVE"}, {bob, "ACTIVE"}});
    // One group holds three standings: ana active, bob gone, dora invited. Carl belongs to neither
    // c nor g, which makes him the outsider, and pub lists no members, so his access there cannot
    // come from membership.
    shareConversation("g", "PRIVATE_GROUP", {{ana, "ACTIVE"}, {bob, "LEFT"}, {dora, "PENDING"}});
    shareConversation("pub", "PUBLIC_GROUP", {});
    // A new message of the current phone's member at conversations/<cid>/messages/<mid>.
    const auto post = [&](const std::string& conversationId, const std::string& type, const std::string& messageId) {
        return write("conversations/" + conversationId + "/messages/" + messageId, node(conversationId, type, messageId));
    };
    // A false result means the write was accepted. The rewrite rows and the recipient rows all act
    // on m1, so it must exist before the table runs.
    ASSERT_FALSE(post("c", "1_V_1", "m1"));

    const std::string recipients = "conversations/c/messages/m1/recipients/";
    const auto entry = [](const std::string& userId, const std::string& status) {
        return nlohmann::json{{"userId", userId}, {"status", status}, {"timestamp_update", serverTimestampPlaceholder()}};
    };
    const std::vector<RuleCase> cases = {
        {"member reads a one-to-one", "A", [&] { return read("conversations/c/messages"); }, true},
        {"outsider reads a one-to-one", "C", [&] { return read("conversations/c/messages"); }, false},
        {"member who left reads the group", "B", [&] { return read("conversations/g/messages"); }, false},
        {"member who left writes to the group", "B", [&] { return post("g", "PRIVATE_GROUP", "m2"); }, false},
        {"invited member writes to the group", "D", [&] { return post("g", "PRIVATE_GROUP", "m3"); }, true},
        {"outsider writes to a public group", "C", [&] { return post("pub", "PUBLIC_GROUP", "m4"); }, true},
        {"outsider reads a public group", "C", [&] { return read("conversations/pub/messages"); }, true},
        {"forged sender", "A", [&] {
             // Only the sender id changes, and bob is an active member of c, so the refusal rests
             // on the sender not being the signed-in member.
             nlohmann::json forged = node("c", "1_V_1", "m5");
             forged["details"]["senderId"] = bob;
             return write("conversations/c/messages/m5", forged);
         }, false},
        {"conversation id differs from the path", "A",
         [&] { return write("conversations/c/messages/m6", node("g", "1_V_1", "m6")); }, false},
        {"message id differs from the path", "A",
         [&] { return write("conversations/c/messages/m7", node("c", "1_V_1", "other")); }, false},
        {"rewritten message", "A", [&] { return post("c", "1_V_1", "m1"); }, false},
        {"rewritten details", "A",
         [&] { return write("conversations/c/messages/m1/details", {{"text", "changed"}}); }, false},
        {"another member's entry", "A", [&] { return write(recipients + bob, entry(bob, "READ")); }, false},
        {"own entry", "B", [&] { return write(recipients + bob, entry(bob, "READ")); }, true},
        {"own entry with an unknown status", "B", [&] { return write(recipients + bob, entry(bob, "SEEN")); }, false},
        {"outsider's own entry", "C", [&] { return write(recipients + carl, entry(carl, "READ")); }, false},
    };
    expectRules(cases);
}

}  // namespace
}  // namespace tandivo
