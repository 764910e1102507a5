// Messages arriving through a followed conversation between two phones: what the receiver stores and
// writes back, the sender's own echo and the recipient listeners that follow the peer's receipts, and the
// messages that carry no receipts (public groups, system lines).
#include <gtest/gtest.h>

#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "tests/conversations/messages_cloud_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

class MyTD_Messages_ReceiveTest : public test::TwoMembersTest {
protected:
    // Both members store the conversation; ana follows it.
    void share(const std::string& conversationId, const std::string& type) {
        shareConversation(conversationId, type, {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
        for (const char* phone : {"B", "A"}) {
            use(phone);
            storeConversation(conversationId, type);
        }
        messages().synchMessagesForConversation(conversationId);
        world_.drain();
    }

};

TEST_F(MyTD_Messages_ReceiveTest, PeerTextInOneToOneIsReceivedAnsweredAndThenRead) {
    share("c1", "1_V_1");
    use("B");
    const std::string messageId = send(newMessage("c1", "1_V_1", "hello", {ana_}));
    use("A");
    const auto added = eventsOn("A", MyTD_EVENT_MESSAGE_ADDED);

    EXPECT_EQ(storedStatus(messageId), "RECEIVED");
    EXPECT_EQ(cloudReceipt("c1", messageId, ana_), "RECEIVED");
    EXPECT_TRUE(cloud("conversations/c1/messages/" + messageId + "/recipients/" + ana_ + "/timestamp_update")
                    .is_number_integer());
    EXPECT_EQ(conversationTable().getConversationById("c1")->last_message.messageId, messageId);
    const auto media =
        MyTandivo::dbManager().mediaDBManager()->getMediaById(MyTD_Media_Manager::getMessage_MediaId(messageId));
    ASSERT_TRUE(media);
    EXPECT_FALSE(media->isDataValid());
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].userInfo[MyTD_EVENT_USERINFO_MESSAGE_ID], messageId);
    EXPECT_EQ(added[0].userInfo[MyTD_EVENT_USERINFO_CONVERSATION_ID], "c1");
    EXPECT_EQ(added[0].queue, background());
    EXPECT_EQ(messages().getMessageById(messageId)->details.text, "hello");

    messages().readMessage(messageId);
    world_.drain();
    EXPECT_EQ(storedStatus(messageId), "READ");
    EXPECT_EQ(cloudReceipt("c1", messageId, ana_), "READ");
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("c1")->last_message_readId, messageId);
    EXPECT_EQ(messages().getUnreadMessagePrivateConversation(), 0);
}

TEST_F(MyTD_Messages_ReceiveTest, OwnMessageComesBackSentAndItsRecipientListenersFollowThePeer) {
    share("c1", "1_V_1");
    MyTD_Message message = newMessage("c1", "1_V_1", "hi bob", {bob_});
    test::MessageAnswer sent;
    messagesCloud().sendMessage(message, sent.completion());
    ASSERT_EQ(sent.calls, 0);
    const std::string messageId = messageTable().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all()).at(0).details.messageId;
    EXPECT_EQ(storedStatus(messageId), "SENDING");
    world_.drain();
    ASSERT_EQ(sent.calls, 1);
    EXPECT_EQ(sent.queue, mainQueue());

    EXPECT_EQ(storedStatus(messageId), "SENT");
    EXPECT_EQ(cloudReceipt("c1", messageId, ana_), "SENT");
    EXPECT_EQ(cloudReceipt("c1", messageId, bob_), "PENDING");
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("c1")->last_message_readId, messageId);

    // A screen asks on every display: one pair.
    for (int shown = 0; shown < 2; ++shown) messages().synchMessageRecipients(*messages().getMessageById(messageId));
    world_.drain();
    EXPECT_EQ(messagesCloud().handlers(true).size(), 2u);
    takeEvents("");

    use("B");
    messages().synchMessagesForConversation("c1");
    world_.drain();
    EXPECT_EQ(storedStatus(messageId), "RECEIVED");
    use("A");
    EXPECT_EQ(eventsOn("A", MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS).size(), 1u);
    EXPECT_EQ(messages().getMessageById(messageId)->recipients.getUserById(bob_)->status, "RECEIVED");
    EXPECT_EQ(messagesCloud().handlers(true).size(), 2u);

    use("B");
    messages().readMessage(messageId);
    world_.drain();
    use("A");
    EXPECT_EQ(eventsOn("A", MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS).size(), 1u);
    EXPECT_EQ(messages().getMessageById(messageId)->recipients.getUserById(bob_)->status, "READ");
    EXPECT_TRUE(messagesCloud().handlers(true).empty()) << "read by all: the pair goes";
}

// Everything within one server millisecond (the clock does not move): ana's message to bob and carl, bob's
// receipt, ana's screen following the entries and then leaving them; carl's receipt comes while it is away.
// When the screen follows the message again, carl's entry, stamped in the millisecond of the entries ana
// stores (his own among them, then still "PENDING"), arrives, announced once; the others are not again.
TEST_F(MyTD_Messages_ReceiveTest, AReceiptOfTheNewestStoredMillisecondArrivesWhenFollowingAgain) {
    const std::string carl = startPhone("C", "carl@example.com");
    shareConversation("g", "PRIVATE_GROUP", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}, {carl, "ACTIVE"}});
    for (const char* phone : {"C", "B", "A"}) {
        use(phone);
        storeConversation("g", "PRIVATE_GROUP");
    }
    use("B");
    messages().synchMessagesForConversation("g");
    use("A");
    messages().synchMessagesForConversation("g");
    const std::string hello = send(newMessage("g", "PRIVATE_GROUP", "hello", {bob_, carl}));
    ASSERT_EQ(cloudReceipt("g", hello, bob_), "RECEIVED");
    messages().synchMessageRecipients(*messages().getMessageById(hello));
    world_.drain();
    const auto entry = [&](const std::string& userId) {
        const auto stored = messages().getMessageById(hello);
        const MyTD_Message_Recipient* found = stored ? stored->recipients.getUserById(userId) : nullptr;
        return found ? found->status : std::string("(none)");
    };
    EXPECT_EQ(entry(bob_), "RECEIVED") << "stamped in the millisecond of the entries the sent message stores";
    ASSERT_EQ(entry(carl), "PENDING");
    messages().stopSynchMessageRecipients(*messages().getMessageById(hello));
    world_.drain();

    use("C");
    messages().synchMessagesForConversation("g");
    world_.drain();
    ASSERT_EQ(cloudReceipt("g", hello, carl), "RECEIVED");
    const std::string entries = "conversations/g/messages/" + hello + "/recipients/";
    ASSERT_EQ(cloud(entries + carl + "/timestamp_update"), cloud(entries + bob_ + "/timestamp_update"))
        << "one server millisecond";

    use("A");
    takeEvents("");
    messages().synchMessageRecipients(*messages().getMessageById(hello));
    world_.drain();
    EXPECT_EQ(entry(carl), "RECEIVED");
    EXPECT_EQ(entry(bob_), "RECEIVED");
    EXPECT_EQ(eventsOn("A", MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS).size(), 1u);
}

TEST_F(MyTD_Messages_ReceiveTest, StoppingOneConversationKeepsTheOthersAndDropsEveryRecipientListener) {
    share("c1", "1_V_1");
    share("c2", "1_V_1");
    const std::string first = send(newMessage("c1", "1_V_1", "one", {bob_}));
    const std::string second = send(newMessage("c2", "1_V_1", "two", {bob_}));
    messages().synchMessageRecipients(*messages().getMessageById(first));
    messages().synchMessageRecipients(*messages().getMessageById(second));
    world_.drain();
    ASSERT_EQ(messagesCloud().handlers(true).size(), 4u);

    messages().stopSynchMessagesForConversation("c1");
    EXPECT_TRUE(messagesCloud().handlers(true).empty());
    const auto following = messagesCloud().handlers(false).entries();
    ASSERT_EQ(following.size(), 1u);
    EXPECT_EQ(following[0].absolutePath, messagesCloud().getMessagesPath("c2").value->url());

    // The stopped conversation delivers nothing more, the other one still does.
    use("B");
    const std::string late1 = send(newMessage("c1", "1_V_1", "late", {ana_}));
    const std::string late2 = send(newMessage("c2", "1_V_1", "late", {ana_}));
    use("A");
    EXPECT_EQ(storedStatus(late1), "(none)");
    EXPECT_EQ(storedStatus(late2), "RECEIVED");
}

TEST_F(MyTD_Messages_ReceiveTest, PublicAndSystemMessagesCarryNoReceipts) {
    shareConversation("pub", "PUBLIC_GROUP", {});
    use("B");
    storeConversation("pub", "PUBLIC_GROUP");
    use("A");
    storeConversation("pub", "PUBLIC_GROUP");
    messages().synchMessagesForConversation("pub");
    share("c1", "1_V_1");

    use("B");
    nameMember("Bob", "Bianchi");  // a notice speaks in a name its sender alone holds, which no blank one is
    const std::string publicId = send(newMessage("pub", "PUBLIC_GROUP", "to all"));
    const MyTD_Message joined = newNotice("c1", "1_V_1");
    const std::string systemId = send(joined);
    use("A");

    EXPECT_EQ(storedStatus(publicId), "RECEIVED");
    EXPECT_TRUE(cloud("conversations/pub/messages/" + publicId + "/recipients").is_null());
    messages().synchMessageRecipients(*messages().getMessageById(publicId));
    EXPECT_TRUE(messagesCloud().handlers(true).empty());
    messages().readMessage(publicId);
    world_.drain();
    EXPECT_EQ(storedStatus(publicId), "READ");
    EXPECT_TRUE(cloud("conversations/pub/messages/" + publicId + "/recipients").is_null());

    EXPECT_EQ(conversationTable().getConversationById("c1")->last_message.messageId, systemId);
    EXPECT_EQ(messages().getLastMessageForConversation("c1")->details.text, joined.details.text);
    EXPECT_TRUE(cloud("conversations/c1/messages/" + systemId + "/recipients").is_null());
    EXPECT_EQ(storedStatus(systemId), "RECEIVED");
}

// A member's own entry never goes down: a second, fresh phone of ana gets the history again from her read
// pointer, whose message the first phone already marked read.
TEST_F(MyTD_Messages_ReceiveTest, FreshPhoneOfTheSameMemberLowersNoReceipt) {
    share("c1", "1_V_1");
    use("B");
    const std::string older = send(newMessage("c1", "1_V_1", "older", {ana_}));
    world_.advance(1000);
    const std::string pointed = send(newMessage("c1", "1_V_1", "pointed", {ana_}));
    use("A");
    messages().readMessage(older);
    messages().readMessage(pointed);
    world_.drain();
    const auto pointer = logged().getUserLoggedPrivateConversation("c1");
    ASSERT_EQ(pointer->last_message_readId, pointed);

    use("A2");
    MyTandivo::configure();
    phone().shared<platform::cloud::AuthClient>().signIn("ana@example.com", "secret1", [](const auto&) {});
    world_.drain();
    logged().initialize();
    storeConversation("c1", "1_V_1");
    MyTD_User_Private_Conversation row = *pointer;
    logged().saveUserPrivateConversation(row);
    messages().synchMessagesForConversation("c1");
    world_.drain();

    EXPECT_EQ(storedStatus(older), "(none)") << "before the pointer: not delivered again";
    EXPECT_EQ(storedStatus(pointed), "READ");
    EXPECT_EQ(cloudReceipt("c1", pointed, ana_), "READ");
    EXPECT_EQ(messages().getUnreadMessagePrivateConversation(), 0);
    EXPECT_FALSE(messages().getFirstUnreadMessageForConversation("c1"));
}

// The peer's message that reaches ana while her entry in it already says "READ" (read on another phone
// before this one heard of it) is stored read and answered "READ".
TEST_F(MyTD_Messages_ReceiveTest, EntryAlreadyReadInTheCloudIsKept) {
    share("c1", "1_V_1");
    messages().stopSynchMessagesForConversation("c1");
    use("B");
    const std::string messageId = send(newMessage("c1", "1_V_1", "seen elsewhere", {ana_}));
    setCloud("conversations/c1/messages/" + messageId + "/recipients/" + ana_,
             {{"userId", ana_}, {"status", "READ"}, {"timestamp_update", 5}});
    use("A");
    messages().synchMessagesForConversation("c1");
    world_.drain();
    EXPECT_EQ(storedStatus(messageId), "READ");
    EXPECT_EQ(cloudReceipt("c1", messageId, ana_), "READ");
}

}  // namespace
}  // namespace tandivo
