// Who may read and write a conversation's info, as the application's rules decide on the server: every
// write the conversations make passes, and each rule refuses what it is there to refuse.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_RecordMode.h"
#include "tests/conversations/conversations_cloud_fixture.h"

namespace tandivo {
namespace {

using Outcome = std::optional<platform::Error>;

// Three phones, one per user, act on conversations put straight into the cloud. An Outcome is the
// error a read or write was answered with, and an empty one means that the rules let it through.
// Ana is creator and administrator by id throughout the prepared nodes, while bob and carl change
// roles between them, from active member to invited or outsider.
class MyTD_Conversations_RulesTest : public test::ConversationsCloudTest {
protected:
    // startPhone hands back the user id, needed for the member entries and the paths alike; the
    // cases below name the phones by these letters.
    void SetUp() override {
        carl_ = startPhone("C", "carl@example.com");
        bob_ = startPhone("B", "bob@example.com");
        ana_ = startPhone("A", "ana@example.com");
    }

    // The info node of a conversation: details with its admin mode, members with their statuses.
    void conversation(const std::string& conversationId, const std::string& type, const std::string& withAdmin,
                      const std::vector<std::pair<std::string, std::string>>& members) {
        nlohmann::json users = nlohmann::json::object();
        for (const auto& [userId, status] : members) {
            users[userId] = {{"userId", userId}, {"status", status}, {"timestamp_status_update", 5}};
        }
        // Puts down states that the rules would refuse as one creation, such as a group with a
        // second member. Ana is creatorId and adminId whatever withAdmin says: in "open" she is
        // named as administrator while with_admin is DISABLED, which tells the effect of the two
        // fields apart.
        setCloud("conversations/" + conversationId + "/info", {{"details",
                                                                {{"conversationId", conversationId},
                                                                 {"conversation_type", type},
                                                                 {"creatorId", ana_},
                                                                 {"adminId", ana_},
                                                                 {"with_admin", withAdmin},
                                                                 {"postId", "p1"},
                                                                 {"timestamp_creation", 5}}},
                                                               {"counters", {{"counter_messages", 0}}},
                                                               {"users", users}});
    }

    // A cloud manager write of the current phone, answered with its error.
    template <class Call>
    Outcome managerWrite(Call call) {
        // The first argument of the answer is dropped and may be of whatever type the manager call
        // gives; the error alone decides. The answer is recorded by reference, so the drain has to
        // finish the write before this function returns.
        test::Answered<bool> answer;
        call([&](const auto&, const Outcome& error) { answer.record(std::nullopt, error); });
        world_.drain();
        // A write that was not answered would leave the error empty and look like one the rules
        // passed; the count catches that, and a second answer too.
        EXPECT_EQ(answer.calls, 1);
        return answer.error;
    }

    MyTD_Conversation_User member(const std::string& userId, const std::string& status) {
        MyTD_Conversation_User user;
        user.userId = userId;
        user.status = status;
        return user;
    }

    MyTD_Conversation newConversation(const std::string& conversationId, const std::string& creatorId,
                                      const std::vector<std::pair<std::string, std::string>>& members) {
        // The creator is named in the details but not added to the members, so a case can set the
        // two apart: creator ana with carl as the single member gives the refused "new2".
        MyTD_Conversation created;
        created.details.conversationId = conversationId;
        created.details.conversation_type = "PRIVATE_GROUP";
        created.details.creatorId = creatorId;
        created.details.adminId = creatorId;
        for (const auto& [userId, status] : members) created.users.insertUpdateUser(member(userId, status));
        return created;
    }

    MyTD_Conversation_Details details(const std::string& conversationId) {
        // Read from the cloud when a case runs, so the record matches the stored node in its other
        // fields, and a refusal can be put down to the one field the case changes.
        MyTD_Conversation_Details stored;
        stored.setFromDictionary(cloud("conversations/" + conversationId + "/info/details"));
        return stored;
    }

    std::string ana_;
    std::string bob_;
    std::string carl_;
};

TEST_F(MyTD_Conversations_RulesTest, EveryConversationWritePassesAndEachRuleRefusesWhatItGuards) {
    // "admin": only ana administers; "open": every active member does.
    const auto reset = [&] {
        // Cases change these nodes, so each has to start from this state again. After "leaving",
        // bob would be LEFT in "admin", and "rejecting when active" would no longer test an active
        // member; after the hand-over ana could no longer invite there.
        conversation("admin", "PRIVATE_GROUP", "ENABLED", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
        conversation("open", "PRIVATE_GROUP", "DISABLED", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}, {carl_, "PENDING"}});
        conversation("pending", "PRIVATE_GROUP", "DISABLED", {{ana_, "ACTIVE"}, {bob_, "PENDING"}});
        conversation("left", "PRIVATE_GROUP", "DISABLED", {{ana_, "ACTIVE"}, {bob_, "LEFT"}});
        conversation("pub", "PUBLIC_GROUP", "DISABLED", {{ana_, "ACTIVE"}});
    };
    const auto renamed = [&](const std::string& conversationId) {
        // The name may be changed by whoever administers, so a refused rename is about who writes
        // and not about what is written.
        MyTD_Conversation_Details changed = details(conversationId);
        changed.name = "Renamed";
        return changed;
    };
    const auto updateDetails = [&](const MyTD_Conversation_Details& changed) {
        return managerWrite([&](auto answer) { conversationsCloud().updateConversationDetails(changed, answer); });
    };
    const auto create = [&](MyTD_Conversation created) {
        return managerWrite([&](auto answer) { conversationsCloud().createConversation(created, answer); });
    };
    // Serves a user's own entry and another member's alike; which of the two it is depends on the
    // phone of the case. The user needs no phone: "dora" is just an id to invite.
    const auto setUser = [&](const std::string& conversationId, const std::string& userId, const std::string& status) {
        return managerWrite(
            [&](auto answer) { conversationsCloud().updateUser(member(userId, status), conversationId, answer); });
    };
    const auto setDetail = [&](const std::string& conversationId, const char* key, const nlohmann::json& value) {
        MyTD_Conversation_Details changed = details(conversationId);
        nlohmann::json dictionary = changed.getDictionary(DATA_FOR_SERVER_UPDATE);
        // The key is set in the finished dictionary instead of in the record, so the change goes
        // out even if the update form leaves that field out. write() then sends it without the
        // conversations manager.
        dictionary[key] = value;
        return write("conversations/" + conversationId + "/info/details", dictionary);
    };

    // A case is its text, the acting phone, the action and whether the rules let it pass. Pairs of
    // cases show which condition decides: bob's rename is refused in "admin" and passes in "open",
    // with him active in both.
    const std::vector<RuleCase> cases = {
        // Reading.
        {"a member reads", "B", [&] { return read("conversations/admin/info"); }, true},
        {"an invited member reads", "C", [&] { return read("conversations/open/info"); }, true},
        {"one who left still reads who was there", "B", [&] { return read("conversations/left/info/users"); }, true},
        {"one who left no longer reads the details, where the video session is", "B",
         [&] { return read("conversations/left/info"); }, false},
        {"an outsider reads a private group", "C", [&] { return read("conversations/admin/info"); }, false},
        {"an outsider reads a conversation that does not exist", "C", [&] { return read("conversations/none/info"); },
         false},
        {"an outsider reads a public group", "C", [&] { return read("conversations/pub/info"); }, true},
        {"an outsider listens to a private group's details", "C",
         [&] { return read("conversations/admin/info/details"); }, false},
        // Creation.
        {"the creation", "C",
         [&] {
             // The one creation here that passes: a new id, the writer as creator and as the
             // single, active member. The refused ones after it each break one point of this form.
             return create(newConversation("new", carl_, {{carl_, "ACTIVE"}}));
         },
         true},
        {"a creation over an existing conversation", "C",
         [&] {
             return create(newConversation("admin", carl_, {{carl_, "ACTIVE"}}));
         },
         false},
        {"a creation naming another creator", "C",
         [&] {
             return create(newConversation("new2", ana_, {{carl_, "ACTIVE"}}));
         },
         false},
        {"a creation with a second member", "C",
         [&] {
             // Further members come by invitation once the group exists, with writes of their own;
             // even a PENDING entry is too much in the creation.
             return create(newConversation("new3", carl_, {{carl_, "ACTIVE"}, {bob_, "PENDING"}}));
         },
         false},
        {"a creation whose creator is not active", "C",
         [&] {
             return create(newConversation("new4", carl_, {{carl_, "PENDING"}}));
         },
         false},
        {"a creation whose details name another id", "C",
         [&] {
             // createConversation is given nothing but the conversation, so it has no separate
             // path to disagree with the id. The node is therefore built in creation form, altered
             // and written directly: path "new5", inner id "other".
             MyTD_Conversation created = newConversation("new5", carl_, {{carl_, "ACTIVE"}});
             nlohmann::json node = created.getDictionary(DATA_FOR_SERVER_CREATION);
             node["details"]["conversationId"] = "other";
             return write("conversations/new5/info", node);
         },
         false},
        {"counters after the creation", "A",
         [&] {
             // Ana administers this group, and still the counters are closed to her once it
             // exists: 9 over the stored 0 is refused.
             return write("conversations/admin/info/counters", {{"counter_messages", 9}});
         },
         false},
        // Details.
        {"the administrator renames", "A", [&] { return updateDetails(renamed("admin")); }, true},
        {"a member who does not administer renames", "B", [&] { return updateDetails(renamed("admin")); }, false},
        {"an active member renames where every member administers", "B", [&] { return updateDetails(renamed("open")); },
         true},
        {"an invited member renames where every member administers", "C",
         [&] { return updateDetails(renamed("open")); }, false},
        {"an outsider renames", "C", [&] { return updateDetails(renamed("pending")); }, false},
        {"the administrator changes the type", "A",
         [&] { return setDetail("admin", "conversation_type", "PUBLIC_GROUP"); }, false},
        {"the administrator changes the creator", "A", [&] { return setDetail("admin", "creatorId", bob_); }, false},
        {"the administrator changes the post", "A", [&] { return setDetail("admin", "postId", "p2"); }, false},
        {"the administrator changes the id", "A", [&] { return setDetail("admin", "conversationId", "x"); }, false},
        // Whether a group has an administrator is fixed when it is made: its creator, named in adminId all the
        // same, takes nothing from the members of a group made without one.
        {"the creator turns administration on where every member administers", "A",
         [&] { return setDetail("open", "with_admin", "ENABLED"); }, false},
        {"the creator hands over where every member administers", "A", [&] { return setDetail("open", "adminId", bob_); },
         false},
        {"the administrator turns administration off", "A", [&] { return setDetail("admin", "with_admin", "DISABLED"); },
         false},
        {"the administrator hands over administration", "A", [&] { return setDetail("admin", "adminId", bob_); }, true},
        // A member's own entry.
        {"the typing mark", "B",
         [&] {
             // This call takes no completion, so its success is read from the cloud after the
             // drain. The reset writes no timestamp_lastWriting, so a number there comes from this
             // write; without one, a made-up error stands for the refusal.
             conversationsCloud().updateWritingFlagForUser(bob_, "admin");
             world_.drain();
             return cloud("conversations/admin/info/users/" + bob_ + "/timestamp_lastWriting").is_number()
                        ? Outcome()
                        : Outcome(platform::Error{"test", 1, "not written"});
         },
         true},
        {"leaving", "B", [&] { return setUser("admin", bob_, "LEFT"); }, true},
        {"accepting an invitation", "B",
         [&] {
             // Goes through joinUser, the manager's call for accepting, and moves bob from PENDING
             // to ACTIVE. The same status is refused below when he starts from LEFT, or when carl
             // has no entry at all.
             return managerWrite(
                 [&](auto answer) { conversationsCloud().joinUser(member(bob_, "ACTIVE"), "pending", answer); });
         },
         true},
        {"rejecting an invitation", "B", [&] { return setUser("pending", bob_, "REJECT"); }, true},
        {"rejecting when active", "B", [&] { return setUser("admin", bob_, "REJECT"); }, false},
        {"coming back active after leaving", "B", [&] { return setUser("left", bob_, "ACTIVE"); }, false},
        {"making oneself a member", "C", [&] { return setUser("admin", carl_, "ACTIVE"); }, false},
        {"an entry naming another user", "B",
         [&] {
             // The path holds bob's id and the entry carl's: writing below one's own key is not
             // enough, the userId inside has to agree with it.
             return write("conversations/admin/info/users/" + bob_, {{"userId", carl_}});
         },
         false},
        {"an unknown status", "B", [&] { return setUser("admin", bob_, "OWNER"); }, false},
        // Another member's entry.
        {"the administrator invites", "A",
         [&] {
             // Carl has no entry in "admin" yet, so the invitation creates one as PENDING. Over
             // bob's ACTIVE entry the same status is refused below, so an invitation cannot push a
             // member back to waiting.
             return managerWrite(
                 [&](auto answer) { conversationsCloud().inviteUser(member(carl_, "PENDING"), "admin", answer); });
         },
         true},
        {"inviting again one who left", "A", [&] { return setUser("left", bob_, "PENDING"); }, true},
        {"an active member invites where every member administers", "B",
         [&] { return setUser("open", "dora", "PENDING"); }, true},
        {"a member who does not administer invites", "B", [&] { return setUser("admin", carl_, "PENDING"); }, false},
        {"an invited member invites", "C", [&] { return setUser("open", "dora", "PENDING"); }, false},
        {"the administrator invites over an active member", "A", [&] { return setUser("admin", bob_, "PENDING"); },
         false},
        {"the administrator makes another active", "A", [&] { return setUser("open", carl_, "ACTIVE"); }, false},
        {"the administrator makes another leave", "A", [&] { return setUser("admin", bob_, "LEFT"); }, false},
    };
    // The reset is handed over as a function rather than called here, so that it can be repeated
    // for the cases.
    expectRules(cases, reset);
}

}  // namespace
}  // namespace tandivo
