#pragma once
// Phones of members who share conversations: each conversation's info node in the cloud (type and member
// statuses, written past the rules as the conversations work will write it), the same conversation and the
// member's own row stored on each phone, the messages managers and unread counters of the current phone,
// and a write and a read of the current phone through the cloud core, as the rules answer them.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_CloudPath.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "tests/users/users_cloud_fixture.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo::test {

using MessageAnswer = Answered<MyTD_Message>;
using MessagesAnswer = Answered<std::vector<MyTD_Message>>;

class MessagesCloudTest : public UsersCloudTest {
protected:
    MyTD_Messages_NetworkManager& messagesCloud() { return *MyTandivo::networkManager().messagesNetworkManager(); }
    MyTD_Messages_Manager& messages() { return *MyTandivo::dataManager().messagesManager(); }
    MyTD_Messages_DBManager& messageTable() { return *MyTandivo::dbManager().messagesDBManager(); }
    MyTD_Conversations_DBManager& conversationTable() { return *MyTandivo::dbManager().conversationsDBManager(); }
    MyTD_UnreadMessagesCounter_Manager& unread() { return *MyTandivo::dataManager().unreadMessageManager(); }

    // A phone as UsersCloudTest starts it, whose member's stored name is also in the member's public record
    // in the cloud, where the log-in start puts it: the rules take a message's sender name from there.
    std::string startPhone(const std::string& name, const std::string& email, bool withLocalRecords = true) {
        const std::string uid = UsersCloudTest::startPhone(name, email, withLocalRecords);
        if (withLocalRecords) publishName();
        return uid;
    }
    // The current phone's member's stored name written to the member's public record, past the rules, and
    // held by the member as the log-in start claims it: the rules take notices in that name from it alone.
    void publishName() {
        const auto details = logged().getUserLoggedPublicDetails();
        ASSERT_TRUE(details);
        const std::string path = "users/" + details->userId + "/public/details/";
        setCloud(path + "firstname", details->firstname);
        setCloud(path + "lastname", details->lastname);
        setCloud("users_names/" + *users().getUserNamePath(*details).key(), details->userId);
    }

    // A conversation's info node: its type and each member's status.
    static nlohmann::json infoNode(const std::string& conversationId, const std::string& type,
                                   const std::map<std::string, std::string>& memberStatuses) {
        nlohmann::json users = nlohmann::json::object();
        for (const auto& [userId, status] : memberStatuses) users[userId] = {{"userId", userId}, {"status", status}};
        return {{"details", {{"conversationId", conversationId}, {"conversation_type", type}}}, {"users", users}};
    }

    // The conversation's info in the cloud.
    void shareConversation(const std::string& conversationId, const std::string& type,
                           const std::map<std::string, std::string>& memberStatuses) {
        setCloud("conversations/" + conversationId + "/info", infoNode(conversationId, type, memberStatuses));
    }

    // The same info stored on the current phone, members included, with the member's own "OPEN" row.
    void storeSharedConversation(const std::string& conversationId, const std::string& type,
                                 const std::map<std::string, std::string>& memberStatuses) {
        storeConversation(conversationId, type);
        conversationTable().insertUpdateConversation(conversationId, infoNode(conversationId, type, memberStatuses));
    }

    // The conversation stored on the current phone, with the member's own row (joined and last read at
    // the given times) unless withRow is false.
    void storeConversation(const std::string& conversationId, const std::string& type, int64_t joined = 0,
                           int64_t lastRead = 0, bool withRow = true) {
        conversationTable().insertUpdateConversation(
            conversationId, {{"details", {{"conversationId", conversationId}, {"conversation_type", type}}}});
        if (!withRow) return;
        MyTD_User_Private_Conversation row;
        row.conversationId = conversationId;
        row.conversation_type = type;
        row.status = "OPEN";
        row.timestamp_joined = joined;
        row.last_message_read_timestamp = lastRead;
        logged().saveUserPrivateConversation(row);
    }

    // Gives the current phone's member a name, stored and in the cloud: the sender's full name of what the
    // phone sends.
    void nameMember(const std::string& firstname, const std::string& lastname) {
        MyTD_User_Public_Details details = logged().getUserLoggedPublicDetails().value_or(MyTD_User_Public_Details{});
        details.firstname = firstname;
        details.lastname = lastname;
        logged().saveUserPublicDetails(details);
        ASSERT_EQ(logged().getUserLoggedPublicDetails()->fullname(), firstname + " " + lastname);
        publishName();
    }

    // A new message of the current phone's member, as the send side hands it to the send write.
    MyTD_Message newMessage(const std::string& conversationId, const std::string& type, const std::string& text,
                            const std::vector<std::string>& recipients = {}, const std::string& messageType = "TEXT") {
        MyTD_Message message;
        message.details.conversationId = conversationId;
        message.details.conversation_type = type;
        message.details.message_type = messageType;
        message.details.senderId = MyTandivo::dataManager().getUserLoggedId().value_or("");
        if (const auto sender = logged().getUserLoggedPublicDetails()) message.details.sender_fullname = sender->fullname();
        message.details.text = text;
        message.details.timestamp_creation = MyTD_Utils::getCurrentTimestampNumber();
        for (const std::string& userId : recipients) {
            MyTD_Message_Recipient recipient;
            recipient.userId = userId;
            recipient.status = "PENDING";
            message.recipients.insertUpdateRecipient(recipient);
        }
        return message;
    }

    // A notice ("SYSTEM") of the current phone's member joining, worded as the application words it: the
    // string table's text around the member's name.
    MyTD_Message newNotice(const std::string& conversationId, const std::string& type) {
        MyTD_Message notice = newMessage(conversationId, type, "", {}, "SYSTEM");
        notice.details.text = platform::format(platform::localizedString("strloc_mytd_Message_System_Join"),
                                               {notice.details.sender_fullname});
        return notice;
    }

    // Sends through the send write on the current phone and answers the message's id ("" on failure).
    std::string send(const MyTD_Message& message) {
        MessageAnswer sent;
        messagesCloud().sendMessage(message, sent.completion());
        world_.drain();
        EXPECT_EQ(sent.calls, 1);
        EXPECT_FALSE(sent.error) << sent.error->text();
        return sent.value ? sent.value->details.messageId : "";
    }

    // The current phone's member sends a history with one busy millisecond into the one-to-one conversation:
    // "m1" .. "m10" a second apart, then "s1" .. "s25" all stamped in one server millisecond (the clock does
    // not move between them), then "m11" .. "m30" a second apart.
    void sendBusyHistory(const std::string& conversationId, const std::string& recipient) {
        std::vector<std::string> busy;
        for (int n = 1; n <= 30; ++n) {
            world_.advance(1000);
            send(newMessage(conversationId, "1_V_1", "m" + std::to_string(n), {recipient}));
            if (n != 10) continue;
            world_.advance(1000);
            for (int s = 1; s <= 25; ++s) {
                busy.push_back(send(newMessage(conversationId, "1_V_1", "s" + std::to_string(s), {recipient})));
            }
        }
        const std::string messages = "conversations/" + conversationId + "/messages/";
        const nlohmann::json busyAt = cloud(messages + busy.front() + "/details/timestamp_creation");
        for (const std::string& id : busy) ASSERT_EQ(cloud(messages + id + "/details/timestamp_creation"), busyAt) << id;
    }
    // The texts a screen lists of that history, oldest first: each message once, "m1" .. "m10", the 25 of
    // the busy millisecond in any order, then "m11" .. "m30".
    static void expectBusyHistoryOnce(const std::vector<std::string>& oldestFirst) {
        ASSERT_EQ(oldestFirst.size(), 55u);
        const auto named = [](const char* prefix, int from, int to) {
            std::vector<std::string> texts;
            for (int n = from; n <= to; ++n) texts.push_back(prefix + std::to_string(n));
            return texts;
        };
        std::vector<std::string> busy(oldestFirst.begin() + 10, oldestFirst.begin() + 35);
        std::vector<std::string> expectedBusy = named("s", 1, 25);
        std::sort(busy.begin(), busy.end());
        std::sort(expectedBusy.begin(), expectedBusy.end());
        EXPECT_EQ(busy, expectedBusy) << "each of the busy millisecond once";
        EXPECT_EQ(std::vector<std::string>(oldestFirst.begin(), oldestFirst.begin() + 10), named("m", 1, 10));
        EXPECT_EQ(std::vector<std::string>(oldestFirst.begin() + 35, oldestFirst.end()), named("m", 11, 30));
    }

    // The guarded write of values below the environment root, from the current phone; answers its error.
    std::optional<platform::Error> write(const std::string& path, const nlohmann::json& values) {
        test::Written written;
        MyTandivo::networkManager().updateChildValuesOnRef(
            MyTD_CloudPath::environmentRoot().child(path), values,
            [&](const std::optional<platform::Error>& error, const auto&) { written.record(std::nullopt, error); });
        world_.drain();
        EXPECT_EQ(written.calls, 1) << path;
        return written.error;
    }

    // A single read below the environment root from the current phone; answers its refusal.
    std::optional<platform::Error> read(const std::string& path) {
        std::optional<platform::Error> refused;
        int calls = 0;
        MyTandivo::networkManager().readValueOnce(
            MyTD_CloudPath::environmentRoot().child(path), "rules test read",
            [&](const auto&, const std::optional<platform::Error>& error) {
                ++calls;
                refused = error;
            });
        world_.drain();
        EXPECT_EQ(calls, 1) << path;
        return refused;
    }

    // The events of that name one phone received; forgets every recorded event.
    std::vector<Event> eventsOn(const std::string& phone, const std::string& name) {
        std::vector<Event> found;
        for (const Event& event : takeEvents(name)) {
            if (event.phone == phone) found.push_back(event);
        }
        return found;
    }

    std::string storedStatus(const std::string& messageId) {
        const auto stored = messageTable().getMessageById(messageId);
        return stored ? stored->status : "(none)";
    }

    // A member's entry status in the cloud, "" when there is none.
    std::string cloudReceipt(const std::string& conversationId, const std::string& messageId,
                             const std::string& userId) {
        const nlohmann::json status =
            cloud("conversations/" + conversationId + "/messages/" + messageId + "/recipients/" + userId + "/status");
        return status.is_string() ? status.get<std::string>() : "";
    }
};

// Bob's phone, then ana's, which stays current.
class TwoMembersTest : public MessagesCloudTest {
protected:
    void SetUp() override {
        bob_ = startPhone("B", "bob@example.com");
        ana_ = startPhone("A", "ana@example.com");
    }

    std::string ana_;
    std::string bob_;
};

}  // namespace tandivo::test
