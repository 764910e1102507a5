#pragma once
// Three members' phones (ana, who administers, bob and carl) around ana's private group: the group made in
// the cloud by ana's phone as the rules admit it and stored there, member entries set past the rules, what
// the cloud holds (member entries, state rows, mailboxes, the messages of a conversation), and the answer of
// a membership operation.
#include <string>
#include <vector>

#include "conversations/MyTD_Invitations_Manager.h"
#include "conversations/MyTD_Invitations_NetworkManager.h"
#include "tests/conversations/conversations_cloud_fixture.h"

namespace tandivo::test {

class MembershipTest : public ConversationsCloudTest {
protected:
    void SetUp() override {
        carl_ = startPhone("C", "carl@example.com");
        nameMember("Carl", "Verdi");
        bob_ = startPhone("B", "bob@example.com");
        nameMember("Bob", "Bianchi");
        ana_ = startPhone("A", "ana@example.com");
        nameMember("Ana", "Rossi");
    }

    MyTD_Invitations_NetworkManager& invitationsCloud() {
        return *MyTandivo::networkManager().invitationsNetworkManager();
    }

    // Ana's private group made from her phone (with_admin as given) and stored there; ana's phone stays
    // current. Answers the stored record.
    MyTD_Conversation createGroup(const std::string& conversationId = "g", const std::string& withAdmin = "ENABLED") {
        use("A");
        MyTD_Conversation group = newGroup(conversationId, ana_, withAdmin);
        ConversationAnswer created;
        conversationsCloud().createConversation(group, created.completion());
        world_.drain();
        EXPECT_FALSE(created.error) << created.error->text();
        const auto stored = lookUp(conversationId).answer.value;
        EXPECT_TRUE(stored);
        return stored.value_or(group);
    }

    MyTD_Invitations_Manager& invitations() { return *MyTandivo::dataManager().invitationsManager(); }

    // A public group (a post's discussion) in the cloud, ana its only member.
    void sharePublicGroup(const std::string& conversationId = "pub") {
        shareConversation(conversationId, "PUBLIC_GROUP", {{ana_, "ACTIVE"}});
    }

    // A member entry in the cloud, past the rules, changed after every entry written so far (so the
    // phones' member listeners deliver it).
    void setMember(const std::string& conversationId, const std::string& userId, const std::string& status) {
        setCloud(memberPath(conversationId, userId), {{"userId", userId},
                                                      {"status", status},
                                                      {"timestamp_status_update", MyTD_Utils::getCurrentTimestampNumber() + 1}});
    }
    static std::string memberPath(const std::string& conversationId, const std::string& userId) {
        return "conversations/" + conversationId + "/info/users/" + userId;
    }
    std::string memberStatus(const std::string& conversationId, const std::string& userId) {
        return cloud(memberPath(conversationId, userId)).value("status", "");
    }

    // The member's state row in the cloud, null when there is none.
    nlohmann::json cloudRow(const std::string& userId, const std::string& conversationId) {
        return cloud("users/" + userId + "/private/conversations/" + conversationId);
    }

    // The invitations in the member's mailbox, by key.
    nlohmann::json mailbox(const std::string& userId) { return cloud("mailbox/" + userId + "/invitations"); }

    // The messages of a conversation in the cloud, as "<sender>:<type>:<text>", in key order.
    std::vector<std::string> cloudMessages(const std::string& conversationId) {
        std::vector<std::string> found;
        const nlohmann::json node = cloud("conversations/" + conversationId + "/messages");
        if (!node.is_object()) return found;
        for (const auto& [key, message] : node.items()) {
            const nlohmann::json& details = message["details"];
            found.push_back(details.value("senderId", "") + ":" + details.value("message_type", "") + ":" +
                            details.value("text", ""));
        }
        return found;
    }

    // Answers the id of the text sent from the current phone through the messages manager.
    std::string sendText(const std::string& conversationId, const std::string& text) {
        MessageAnswer sent;
        messages().sendMessageText(text, conversationId, sent.completion());
        world_.drain();
        EXPECT_FALSE(sent.error) << sent.error->text();
        return sent.value ? sent.value->details.messageId : "";
    }

    // A membership operation on the current phone, drained; its answer and whether it came inside the call.
    template <class Call>
    Written run(Call&& call) {
        Written done;
        done.during([&] { call(done.completion()); });
        world_.drain();
        EXPECT_EQ(done.calls, 1) << "one answer";
        return done;
    }

    static bool isGeneric(const std::optional<platform::Error>& error) {
        return error && error->domain.empty() && error->code == 0;
    }
    static bool isServerTime(const nlohmann::json& value) {
        return value.is_number_integer() && value.get<int64_t>() > 0;
    }

    std::string ana_;
    std::string bob_;
    std::string carl_;
};

}  // namespace tandivo::test
