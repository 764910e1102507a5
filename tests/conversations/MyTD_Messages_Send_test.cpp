// Sending: one message's road between two phones, the recipients the stored conversation gives, media
// with their upload, the system lines, and the sends that fail.
#include <set>

#include <gtest/gtest.h>

#include "conversations/MyTD_Conversation.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"
#include "tests/conversations/messages_cloud_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

// Drives whole sends, mostly from ana's phone, and looks at each place they leave a mark: the
// answer to the caller, the row on the phone, the node in the cloud, the files in storage and the
// push hook's line in the log. The push hook is observed through this text alone. Tests pick the
// acting phone with use() and call world_.drain() to let pending work finish; checks made before a
// drain show what happens inside the call itself. The cases run from a plain text through media
// and system lines to sends that are refused or made offline.
constexpr const char* kPushHook = "MyTD_PushManager:sendPushNewMessage";

class MyTD_Messages_SendTest : public test::TwoMembersTest {
protected:
    // Both members store the one-to-one conversation c1 and follow it; bob's counters are started.
    void shareOneToOne() {
        const std::map<std::string, std::string> members{{ana_, "ACTIVE"}, {bob_, "ACTIVE"}};
        shareConversation("c1", "1_V_1", members);
        // Bob is set up first and ana last, so the test body starts with ana's phone as the
        // current one.
        use("B");
        nameMember("Bob", "Bianchi");
        storeSharedConversation("c1", "1_V_1", members);
        messages().synchMessagesForConversation("c1");
        unread().initialize();
        use("A");
        nameMember("Ana", "Rossi");
        storeSharedConversation("c1", "1_V_1", members);
        messages().synchMessagesForConversation("c1");
        world_.drain();
        // The setup's own events are dropped after the drain, so a test that expects exactly one
        // event counts only what its own steps raised.
        events_.clear();
    }

    // Counts matching lines over the whole log so far, one per line. The total never starts again
    // within a test, so tests with several sends take the difference around each one.
    size_t pushHookCalls() const {
        size_t calls = 0;
        for (const std::string& line : log_.lines()) calls += line.find(kPushHook) != std::string::npos;
        return calls;
    }

    // A one-colour image of the given size. It is a real PNG because the send reads the
    // thumbnail's width and height from these bytes.
    static platform::Bytes png(int width, int height) {
        return *platform::media::Image(width, height, platform::media::Rgba{10, 20, 30, 255}).encodePng().value;
    }

    // Every file path the storage stores from now on, in order.
    std::vector<std::string> storedFiles_;
    // Appends to storedFiles_ for as long as the caller holds the returned subscription, so it has
    // to be kept in a local variable. The order of the paths is what lets a test prove which
    // upload came first.
    platform::Subscription watchStorage() {
        auto watch = world_.world().shared<platform::cloud::StorageServer>().observeFiles(
            "", [this](const platform::cloud::StorageChange& change) { storedFiles_.push_back(change.metadata.path); });
        EXPECT_TRUE(watch.ok());
        return std::move(*watch.value);
    }
};

TEST_F(MyTD_Messages_SendTest, OneTextTravelsFromAnaToBobAndBobsReadingReachesAna) {
    shareOneToOne();
    phone().setClockSkew(-5000);  // ana's clock is behind: the cloud copy still carries the server's time
    // Read once before the send and compared exactly with the cloud's times below, which works
    // because draining does not move the world's clock.
    const int64_t server = world_.world().nowMs();

    test::MessageAnswer sent;
    messages().sendMessageText("hello", "c1", sent.completion());
    world_.drain();

    ASSERT_EQ(sent.calls, 1);
    ASSERT_TRUE(sent.value);
    EXPECT_FALSE(sent.error);
    EXPECT_EQ(sent.queue, mainQueue());
    const std::string id = sent.value->details.messageId;
    // With the skew of -5000, a server time of 1000000 gives 995000 in the answer, while the cloud
    // node below holds 1000000.
    EXPECT_EQ(sent.value->details.timestamp_creation, server - 5000) << "stamped with the sender's own clock";
    // The whole node is compared, so an extra or missing field fails too. Bob's entry is already
    // "RECEIVED" because his phone follows c1 and answered within the same drain; ana's own entry
    // goes straight to "SENT".
    const nlohmann::json expected = {
        {"details",
         {{"availability_status", ""},
          {"conversationId", "c1"},
          {"conversation_type", "1_V_1"},
          {"messageId", id},
          {"message_type", "TEXT"},
          {"senderId", ana_},
          {"sender_fullname", "Ana Rossi"},
          {"text", "hello"},
          {"timestamp_creation", server},
          {"timestamp_update", server}}},
        {"media",
         {{"caption", ""},
          {"file_size", ""},
          {"file_type", ""},
          {"file_url", ""},
          {"thumbnail_height", 0},
          {"thumbnail_url", ""},
          {"thumbnail_width", 0},
          {"timestamp_update", server}}},
        {"recipients",
         {{ana_, {{"status", "SENT"}, {"timestamp_update", server}, {"userId", ana_}}},
          {bob_, {{"status", "RECEIVED"}, {"timestamp_update", server}, {"userId", bob_}}}}}};
    EXPECT_EQ(cloud("conversations/c1/messages/" + id), expected);
    EXPECT_EQ(storedStatus(id), "SENT");
    EXPECT_EQ(pushHookCalls(), 1u);

    use("B");
    EXPECT_EQ(storedStatus(id), "RECEIVED");
    EXPECT_EQ(unread().getUnreadMessages_Conversation("c1"), 1);
    EXPECT_EQ(unread().getUnreadMessages_PrivateConversations(), 1);
    EXPECT_EQ(conversationTable().getConversationById("c1")->getUnreadMessagesNum(), 1) << "the list row's count";
    // Receiving and reading must announce themselves with the same two ids, so this one value
    // serves both checks.
    const nlohmann::json bothIds = {{MyTD_EVENT_USERINFO_CONVERSATION_ID, "c1"}, {MyTD_EVENT_USERINFO_MESSAGE_ID, id}};
    auto updated = eventsOn("B", MyTD_EVENT_UNREAD_MESSAGE_UPDATED);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].userInfo, bothIds);
    EXPECT_EQ(updated[0].queue, background());

    // Ana watches the recipients of her message; bob reads it.
    use("A");
    messages().synchMessageRecipients(*messages().getMessageById(id));
    world_.drain();
    // Looks for the message id in the paths of the recipient listeners of the current phone, so it
    // has to be called while ana's phone is in use.
    const auto watching = [&] {
        for (const MyTD_NetworkData_Handler& entry : messagesCloud().handlers(true).entries()) {
            if (entry.absolutePath.find(id) != std::string::npos) return true;
        }
        return false;
    };
    // Without this check, the final one that the listeners are gone would also pass if they had
    // never been there.
    ASSERT_TRUE(watching());
    use("B");
    // No drain follows until the counters and the event have been checked, so the drop from 1 to 0
    // is the phone's own work and does not wait for the cloud.
    messages().readMessage(id);
    EXPECT_EQ(unread().getUnreadMessages_Conversation("c1"), 0) << "the badge drops before any echo";
    EXPECT_EQ(unread().getUnreadMessages_PrivateConversations(), 0);
    updated = eventsOn("B", MyTD_EVENT_UNREAD_MESSAGE_UPDATED);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].userInfo, bothIds);
    // Now bob's "READ" reaches the cloud and, through the listeners ana opened, her stored copy.
    world_.drain();

    use("A");
    EXPECT_EQ(cloudReceipt("c1", id, bob_), "READ");
    const std::optional<MyTD_Message> read = messages().getMessageById(id);
    ASSERT_TRUE(read);
    const MyTD_Message_Recipient* bobs = read->recipients.getUserById(bob_);
    ASSERT_TRUE(bobs);
    EXPECT_EQ(bobs->status, "READ");
    EXPECT_FALSE(watching()) << "read by all: the recipient listeners go";
}

// One send per case into its own conversation, from ana's phone: what the stored conversation gives.
struct RecipientsCase {
    const char* name;
    const char* storedType;  // "" : the conversation is not stored on the phone
    // Ids that are no valid cloud key may stand here; they are stored on the phone but kept out of
    // the cloud conversation.
    std::map<std::string, std::string> others;  // member -> status, besides ana "ACTIVE"
    const char* messageType;
    const char* ownType;  // the type the message names itself
    // Values up to 9 count as not given and are replaced by the phone's clock; from 10 on the
    // value is kept in the answer.
    int64_t creation;
    // The ids expected in the answer. Ana is never among them, since the answer lists only the
    // others.
    std::set<std::string> recipients;
    // The message's own type if it names one, otherwise the stored conversation's type.
    const char* sentType;
    bool pushHook;
};

TEST_F(MyTD_Messages_SendTest, RecipientsFollowTheStoredConversationsType) {
    // Taken before the first send, as the lower bound for creation times the phone stamps itself.
    const int64_t now = MyTD_Utils::getCurrentTimestampNumber();
    const std::vector<RecipientsCase> cases = {
        {"group: only the active others", "PRIVATE_GROUP",
         {{"m1", "ACTIVE"}, {"m2", "PENDING"}, {"m3", "LEFT"}, {"m4", "REJECT"}, {"m5", "ACTIVE"}}, "TEXT", "", 0,
         {"m1", "m5"}, "PRIVATE_GROUP", true},
        {"group whose only active member is the sender", "PRIVATE_GROUP", {{"m1", "PENDING"}}, "TEXT", "", 0, {},
         "PRIVATE_GROUP", true},
        {"one-to-one", "1_V_1", {{"m1", "ACTIVE"}}, "TEXT", "", 0, {"m1"}, "1_V_1", true},
        {"one-to-one with nobody else: no entry with an empty key", "1_V_1", {}, "TEXT", "", 0, {}, "1_V_1", true},
        {"a stored member id that is no key is skipped", "PRIVATE_GROUP", {{"a.b", "ACTIVE"}, {"m1", "ACTIVE"}},
         "TEXT", "", 0, {"m1"}, "PRIVATE_GROUP", true},
        {"a one-to-one peer whose id is no key", "1_V_1", {{"a#b", "ACTIVE"}}, "TEXT", "", 0, {}, "1_V_1", true},
        {"public group", "PUBLIC_GROUP", {{"m1", "ACTIVE"}}, "TEXT", "", 0, {}, "PUBLIC_GROUP", true},
        {"system line: no recipients, no push hook", "PRIVATE_GROUP", {{"m1", "ACTIVE"}}, "SYSTEM", "", 0, {},
         "PRIVATE_GROUP", false},
        {"own type kept, recipients by the stored type", "PRIVATE_GROUP", {{"m1", "ACTIVE"}}, "TEXT",
         "PUBLIC_GROUP", 0, {"m1"}, "PUBLIC_GROUP", true},
        {"not stored: no recipients, own type kept", "", {{"m1", "ACTIVE"}}, "TEXT", "1_V_1", 0, {}, "1_V_1", true},
        {"creation time 9 is stamped", "PRIVATE_GROUP", {}, "TEXT", "", 9, {}, "PRIVATE_GROUP", true},
        {"creation time 10 is kept in the answer", "PRIVATE_GROUP", {}, "TEXT", "", 10, {}, "PRIVATE_GROUP", true},
    };
    int index = 0;
    for (const RecipientsCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own conversation, r0, r1 and so on, so no row sees the members or
        // messages of another.
        const std::string cid = "r" + std::to_string(index++);
        std::map<std::string, std::string> members = row.others, cloudMembers;
        members[ana_] = "ACTIVE";
        for (const auto& [id, status] : members) {
            // validateKey gives an error for a bad key, so only good ids are copied. For the row
            // with "a.b" and "m1", the phone stores both beside ana while the cloud gets only m1
            // and ana.
            if (!platform::cloud::validateKey(id)) cloudMembers[id] = status;
        }
        // The cloud holds the conversation of the kind the message names, if it names one: the rules take a
        // message's kind from its conversation.
        const std::string stored = *row.storedType ? row.storedType : "PRIVATE_GROUP";
        // In the row "own type kept" the phone stores a PRIVATE_GROUP while the cloud holds a
        // PUBLIC_GROUP. That split shows that recipients come from the stored type and the sent
        // type from the message.
        shareConversation(cid, *row.ownType ? row.ownType : stored, cloudMembers);
        if (*row.storedType) storeSharedConversation(cid, stored, members);
        MyTD_Message message = newMessage(cid, row.ownType, "hi", {}, row.messageType);
        // Only the text is borrowed from a notice; the conversation, type and creation time stay
        // those of the row.
        if (message.details.message_type == "SYSTEM") message.details.text = newNotice(cid, row.ownType).details.text;
        message.details.timestamp_creation = row.creation;
        const size_t hooksBefore = pushHookCalls();

        test::MessageAnswer sent;
        messages().sendMessage(message, sent.completion());
        world_.drain();

        ASSERT_TRUE(sent.value) << (sent.error ? sent.error->text() : "no answer");
        std::set<std::string> recipients;
        for (const MyTD_Message_Recipient& entry : sent.value->recipients.elements) {
            // In the answer the others are still "PENDING"; no phone of theirs follows these
            // conversations, so nothing raises them.
            EXPECT_EQ(entry.status, "PENDING");
            recipients.insert(entry.userId);
        }
        EXPECT_EQ(recipients, row.recipients);
        EXPECT_EQ(sent.value->details.conversation_type, row.sentType);
        const nlohmann::json cloudRecipients =
            cloud("conversations/" + cid + "/messages/" + sent.value->details.messageId + "/recipients");
        // Checks only that the expected ids are present, since the cloud node can also hold the
        // sender's own entry.
        for (const std::string& id : row.recipients) EXPECT_TRUE(cloudRecipients.contains(id)) << id;
        // Once written, the stored copy carries the cloud's time, whatever the sender gave.
        EXPECT_EQ(messages().getMessageById(sent.value->details.messageId)->details.timestamp_creation,
                  cloud("conversations/" + cid + "/messages/" + sent.value->details.messageId +
                        "/details/timestamp_creation"));
        // The border lies between 9 and 10: the row with 10 must come back as 10, while 9 and 0
        // must come back as a time no earlier than now.
        if (row.creation > 9) {
            EXPECT_EQ(sent.value->details.timestamp_creation, row.creation);
        } else {
            EXPECT_GE(sent.value->details.timestamp_creation, now);
        }
        // System lines must add no push line; the other rows add exactly one, even those that end
        // up with no recipients.
        EXPECT_EQ(pushHookCalls() - hooksBefore, row.pushHook ? 1u : 0u);
    }
}

TEST_F(MyTD_Messages_SendTest, MediaUploadsTheThumbnailFirstAndKeepsTheSendersBytes) {
    shareOneToOne();
    // Held to the end of the test, because the second send below must also be seen to store
    // nothing.
    const auto watch = watchStorage();
    // 1500 bytes is more than one KB and less than two, so the "2 KB" expected below shows the
    // size being rounded up.
    const platform::Bytes file(1500, 7);
    const platform::Bytes thumbnail = png(4, 3);

    test::MessageAnswer sent;
    messages().sendMessageMedia("look", file, thumbnail, "IMAGE", "c1", sent.completion());
    world_.drain();

    ASSERT_TRUE(sent.value) << (sent.error ? sent.error->text() : "no answer");
    const std::string id = sent.value->details.messageId;
    const auto& media = sent.value->media;
    EXPECT_EQ(sent.value->details.message_type, "MEDIA");
    EXPECT_EQ(sent.value->details.text, "");
    EXPECT_EQ(media.caption, "look");
    EXPECT_EQ(media.file_type, "IMAGE");
    EXPECT_EQ(media.file_size, "2 KB");
    // Width and height are not passed to the send; they come from the 4 by 3 thumbnail.
    EXPECT_EQ(media.thumbnail_width, 4.0);
    EXPECT_EQ(media.thumbnail_height, 3.0);
    EXPECT_FALSE(media.file_url.empty());
    EXPECT_FALSE(media.thumbnail_url.empty());
    EXPECT_NE(media.file_url, media.thumbnail_url);
    // Comparing the full list fixes the order, thumbnail before data, and also shows that nothing
    // else was stored.
    EXPECT_EQ(storedFiles_,
              (std::vector<std::string>{"test_marsek/" + *MyTD_Media_Manager::getMessage_MediaPath_Thumbnail(id, "c1"),
                                        "test_marsek/" + *MyTD_Media_Manager::getMessage_MediaPath_Data(id, "c1")}));
    const nlohmann::json cloudMedia = cloud("conversations/c1/messages/" + id + "/media");
    EXPECT_EQ(cloudMedia["file_url"], media.file_url);
    EXPECT_EQ(cloudMedia["thumbnail_url"], media.thumbnail_url);
    EXPECT_EQ(cloudMedia["file_size"], "2 KB");
    EXPECT_EQ(storedStatus(id), "SENT");
    // The cache is keyed by an id made from the message id, so the message's final id is needed to
    // find the bytes.
    const auto cached = MyTandivo::dataManager().mediaManager()->getMedia(MyTD_Media_Manager::getMessage_MediaId(id));
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->isDataValid()) << "the echo's addresses are the uploaded ones";
    EXPECT_TRUE(cached->isThumbnailValid());
    EXPECT_EQ(cached->data, file);

    // Without a thumbnail nothing is uploaded and the message carries no addresses.
    storedFiles_.clear();
    test::MessageAnswer bare;
    MyTD_Message message = newMessage("c1", "", "", {}, "MEDIA");
    messages().sendMessageMedia(message, file, std::nullopt, bare.completion());
    world_.drain();
    ASSERT_TRUE(bare.value);
    EXPECT_TRUE(bare.value->media.file_url.empty());
    EXPECT_TRUE(storedFiles_.empty());
}

TEST_F(MyTD_Messages_SendTest, ARefusedUploadFailsWithoutARowAndTheResendGoesUnderANewId) {
    // Ana has left c2: the storage refuses her files.
    shareConversation("c2", "PRIVATE_GROUP", {{ana_, "LEFT"}, {bob_, "ACTIVE"}});
    // The phone still believes ana is active while the cloud says she left. The send therefore
    // starts normally, and the refusal comes from the storage during the upload.
    storeSharedConversation("c2", "PRIVATE_GROUP", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    const platform::Bytes file(100, 1);
    const platform::Bytes thumbnail = png(2, 2);

    test::MessageAnswer failed;
    messages().sendMessageMedia("", file, thumbnail, "IMAGE", "c2", failed.completion());
    world_.drain();

    ASSERT_EQ(failed.calls, 1);
    ASSERT_TRUE(failed.value) << "the failed message comes back with the error";
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.value->status, "FAILED");
    // Kept because the cached bytes lie under this id and because the resend must not reuse it.
    const std::string firstId = failed.value->details.messageId;
    // The upload comes before the row and the cloud write, so a refused upload leaves neither.
    // This differs from a text sent offline, which leaves a "FAILED" row.
    EXPECT_FALSE(messages().getMessageById(firstId)) << "no row";
    EXPECT_TRUE(cloud("conversations/c2/messages").is_null()) << "no cloud write";
    const auto cached =
        MyTandivo::dataManager().mediaManager()->getMedia(MyTD_Media_Manager::getMessage_MediaId(firstId));
    // The bytes must outlive the failure: the resend is given only the message and takes file and
    // thumbnail from here.
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->data, file);
    EXPECT_EQ(cached->thumbnail_data, thumbnail);

    // Back in the group, and renamed meanwhile, the resend reads the cached bytes and sends under a new id,
    // with the name she has now (the rules admit no other).
    shareConversation("c2", "PRIVATE_GROUP", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    nameMember("Anna", "Rossi");
    test::MessageAnswer resent;
    // The failed message still carries its first id, which is how the cached bytes are found
    // before the new id is given.
    messages().sendMessageFailed(*failed.value, resent.completion());
    world_.drain();
    ASSERT_TRUE(resent.value) << (resent.error ? resent.error->text() : "no answer");
    const std::string secondId = resent.value->details.messageId;
    EXPECT_NE(secondId, firstId);
    EXPECT_FALSE(resent.value->media.file_url.empty());
    // The id inside the node must follow the new path, as the rules refuse a message whose id
    // differs from it.
    EXPECT_EQ(cloud("conversations/c2/messages/" + secondId + "/details/messageId"), secondId);
    EXPECT_EQ(cloud("conversations/c2/messages/" + secondId + "/details/sender_fullname"), "Anna Rossi");

    // Nothing cached: the generic error at once. A text message: nothing at all.
    MyTD_Message uncached = *failed.value;
    // Everything else is copied from the failed message, so the missing cache entry is the only
    // cause of the error.
    uncached.details.messageId = "never-cached";
    test::MessageAnswer missing;
    // There is no drain after this call; inCall shows that the answer came before
    // sendMessageFailed returned.
    missing.during([&] { messages().sendMessageFailed(uncached, missing.completion()); });
    EXPECT_TRUE(missing.inCall);
    EXPECT_FALSE(missing.value);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, 0);
    EXPECT_EQ(missing.error->domain, "");
    test::MessageAnswer text;
    // The drain gives a late answer its chance, and still the completion is never called. A caller
    // must not wait for one when it resends a text.
    messages().sendMessageFailed(newMessage("c2", "", "hi"), text.completion());
    world_.drain();
    EXPECT_EQ(text.calls, 0);
}

TEST_F(MyTD_Messages_SendTest, SystemLinesCarryTheFullNameAsWritten) {
    shareConversation("c1", "PRIVATE_GROUP", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    setCloud("conversations/c1/info/details/creatorId", ana_);  // the notice of its making is its maker's
    storeSharedConversation("c1", "PRIVATE_GROUP", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    using Send = std::function<void(test::MessageAnswer&)>;
    // Pairs the key of each localized text with the call that should send it, so all four kinds of
    // notice go through the same checks.
    const std::vector<std::pair<const char*, Send>> lines = {
        {"strloc_mytd_Message_System_Join",
         [&](auto& answer) { messages().sendSystemMessageJoinToConversation("c1", answer.completion()); }},
        {"strloc_mytd_Message_System_Join_Streaming",
         [&](auto& answer) { messages().sendSystemMessageJoinStreamingToConversation("c1", answer.completion()); }},
        {"strloc_mytd_Message_System_Left",
         [&](auto& answer) { messages().sendSystemMessageLeftToConversation("c1", answer.completion()); }},
        {"strloc_mytd_Message_System_Initialization",
         [&](auto& answer) {
             const auto conversation = conversationTable().getConversationById("c1");
             // This call reports only an error and no message, so the answer is recorded with an
             // empty value. That is why the loop finds the text in the cloud instead of in the
             // answer.
             messages().initializeMessagesForConversation(
                 *conversation, [&answer](const std::optional<platform::Error>& error) { answer.record({}, error); });
         }}};
    // The last two surnames look like format codes. If the finished text were formatted a second
    // time, the "%@" in "Ana 100%@" would be taken for a placeholder and "%%" would shrink to "%";
    // both must arrive as written.
    for (const char* lastname : {"Rossi", "100%@", "%d%%"}) {
        nameMember("Ana", lastname);
        const std::string fullname = std::string("Ana ") + lastname;
        for (const auto& [key, send] : lines) {
            SCOPED_TRACE(std::string(key) + " / " + fullname);
            std::string expected = platform::localizedString(key);
            // Stops the test when the text is missing. Otherwise find() could return npos, and
            // replace() would throw on that position.
            ASSERT_NE(expected, key) << "the text is in the string table";
            // Replaces the two characters of the placeholder directly, without any formatting, so
            // percent signs in the name stay untouched in the expected text.
            expected.replace(expected.find("%@"), 2, fullname);
            const size_t hooksBefore = pushHookCalls();
            // A snapshot of the messages so far; the new line is then the one whose key is not in
            // it.
            const auto before = cloud("conversations/c1/messages");

            test::MessageAnswer answer;
            send(answer);
            world_.drain();

            ASSERT_EQ(answer.calls, 1);
            EXPECT_FALSE(answer.error);
            nlohmann::json added;
            const nlohmann::json after = cloud("conversations/c1/messages");
            for (auto it = after.begin(); it != after.end(); ++it) {
                // Before the first notice the conversation has no messages and the snapshot is no
                // object, so whatever is there afterwards counts as new.
                if (!before.is_object() || !before.contains(it.key())) added = it.value();
            }
            EXPECT_EQ(added["details"]["text"], expected);
            EXPECT_EQ(added["details"]["message_type"], "SYSTEM");
            EXPECT_EQ(added["details"]["sender_fullname"], fullname);
            EXPECT_FALSE(added.contains("recipients"));
            EXPECT_EQ(pushHookCalls(), hooksBefore);
        }
    }
}

TEST_F(MyTD_Messages_SendTest, OfflineSendFailsAtOnceOnTheCallersThreadAndWritesNothing) {
    shareConversation("c1", "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    storeSharedConversation("c1", "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    // Goes offline only after the setup, which has to reach the cloud.
    setOnline(false);

    test::MessageAnswer sent;
    sent.during([&] { messages().sendMessageText("hello", "c1", sent.completion()); });

    EXPECT_EQ(sent.calls, 1);
    EXPECT_TRUE(sent.inCall);
    // No queue is recorded because the answer runs directly in the caller's own call; a successful
    // send answers on the main queue instead.
    EXPECT_EQ(sent.queue, nullptr);
    // The caller gets only the error; the failed message itself is found in the phone's table
    // below.
    EXPECT_FALSE(sent.value);
    ASSERT_TRUE(sent.error);
    EXPECT_EQ(sent.error->code, 0);
    EXPECT_EQ(sent.error->domain, "");
    const auto rows = messages().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "FAILED") << "never a spinner for ever";
    setOnline(true);
    // Being online again must not send the failed row by itself, so the cloud stays empty even
    // after everything pending has run.
    world_.drain();
    EXPECT_TRUE(cloud("conversations/c1/messages").is_null());
}

}  // namespace
}  // namespace tandivo
