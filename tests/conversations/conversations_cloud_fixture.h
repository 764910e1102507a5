#pragma once
// Phones of members with conversations in the cloud: the conversations managers of the current phone, the
// member's state rows, the phone's push topics, and which listeners the conversations and messages
// managers have recorded for a conversation.
#include <optional>
#include <string>
#include <vector>

#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Conversations_NetworkManager.h"
#include "core/MyTD_NetworkData_Handler.h"
#include "platform/cloud/push/server.h"
#include "tests/conversations/messages_cloud_fixture.h"
#include "tests/core/application_nodes.h"

namespace tandivo::test {

using ConversationAnswer = Answered<MyTD_Conversation>;

class ConversationsCloudTest : public MessagesCloudTest {
protected:
    MyTD_Conversations_NetworkManager& conversationsCloud() {
        return *MyTandivo::networkManager().conversationsNetworkManager();
    }
    MyTD_Conversations_Manager& conversations() { return *MyTandivo::dataManager().conversationsManager(); }

    // The member's state row of the conversation on the current phone.
    void saveRow(const std::string& conversationId, const std::string& status, const std::string& notifications,
                 const std::string& type = "PRIVATE_GROUP", int64_t lastRead = 0) {
        MyTD_User_Private_Conversation row;
        row.conversationId = conversationId;
        row.conversation_type = type;
        row.status = status;
        row.status_notifications = notifications;
        row.last_message_read_timestamp = lastRead;
        logged().saveUserPrivateConversation(row);
    }

    // A new private group of creatorId, who administers it (as with_admin says) and is its only member,
    // as the creation hands it to the cloud manager.
    static MyTD_Conversation newGroup(const std::string& conversationId, const std::string& creatorId,
                                      const std::string& withAdmin = "ENABLED") {
        return ApplicationNodes::groupRecord(conversationId, creatorId, withAdmin);
    }

    // The push topics the current phone is subscribed to, conversation topics only (no "_news_", no
    // "invitations_").
    std::vector<std::string> conversationTopics() {
        std::vector<std::string> topics;
        for (const std::string& topic : world_.world().shared<platform::cloud::PushServer>().topicsOf(phone().name())) {
            if (topic.find("_news_") == std::string::npos && !topic.starts_with("invitations_")) topics.push_back(topic);
        }
        return topics;
    }

    // The conversation listeners the current phone has recorded for the conversation, as "details:UPDATE",
    // "users:ADDED", ..., in the order recorded.
    std::vector<std::string> listeners(const std::string& conversationId) {
        const std::string info = "/conversations/" + conversationId + "/info/";
        std::vector<std::string> found;
        for (const MyTD_NetworkData_Handler& entry : conversationsCloud().handlers().entries()) {
            const auto at = entry.absolutePath.find(info);
            if (at == std::string::npos) continue;
            const std::string type = entry.handlerType == MyTD_HANDLER_TYPE_ADDED ? "ADDED" : "UPDATE";
            found.push_back(entry.absolutePath.substr(at + info.size()) + ":" + type);
        }
        return found;
    }
    static std::vector<std::string> allThree() {
        return {"details:UPDATE", "users:UPDATE", "users:ADDED", "counters:UPDATE"};
    }

    // Whether the current phone's message listener of the conversation is recorded.
    bool messageSync(const std::string& conversationId) {
        const auto ref = messagesCloud().getMessagesPath(conversationId);
        return ref.ok() && messagesCloud().getHandlerForPath(ref.value->url(), MyTD_HANDLER_TYPE_ADDED, false);
    }

    // Looks the conversation up on the current phone and drains; the answer and what the call returned.
    struct Lookup {
        ConversationAnswer answer;
        std::optional<MyTD_Conversation> returned;
    };
    Lookup lookUp(const std::string& conversationId) {
        Lookup lookup;
        lookup.answer.during(
            [&] { lookup.returned = conversations().getConversation(conversationId, lookup.answer.completion()); });
        world_.drain();
        return lookup;
    }
};

}  // namespace tandivo::test
