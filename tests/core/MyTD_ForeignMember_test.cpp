// A member who shares nothing with the victim writes through a raw client whatever the shipped rules let
// them, times from the future included; the victim's next invitation, message and post still arrive, after
// the application starts again on the victim's phone.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Invitations_Manager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_DBManager.h"
#include "tests/core/application_nodes.h"
#include "tests/posts/posts_cloud_fixture.h"
#include "tests/support/cloud_peer.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using Nodes = ApplicationNodes;

constexpr int64_t kForeignYear2100Ms = 4102444800000;

class MyTD_ForeignMemberTest : public PostsCloudTest {
protected:
    void SetUp() override {
        publishVideoSessions();
        ana_ = startMember("A", "ana@example.com");
        carl_ = startMember("C", "carl@example.com");
    }

    // A post of ana's, with its public discussion, through the posts manager, in a section every member
    // writes in; answers the post.
    MyTD_Post anaPosts(const std::string& title) {
        use("A");
        PostAnswer written;
        posts().createNewPost(draft("other", title), written.completion());
        world_.drain();
        EXPECT_FALSE(written.error) << written.error->text();
        return written.value.value_or(MyTD_Post{});
    }
    // Ana's text in a conversation through the messages manager; answers the message's id.
    std::string anaWrites(const std::string& conversationId, const std::string& text) {
        use("A");
        Answered<MyTD_Message> sent;
        MyTandivo::dataManager().messagesManager()->sendMessageText(text, conversationId, sent.completion());
        world_.drain();
        EXPECT_FALSE(sent.error) << sent.error->text();
        return sent.value ? sent.value->details.messageId : "";
    }
    // What carl's phone holds.
    std::vector<std::string> carlsPendingInvitations() {
        use("C");
        std::vector<std::string> conversations;
        for (const MyTD_Invitation& invitation : MyTandivo::dataManager().invitationsManager()->getAllPendingInvitations()) {
            conversations.push_back(invitation.details.conversationId);
        }
        std::sort(conversations.begin(), conversations.end());
        return conversations;
    }
    bool carlHolds(const std::string& messageId) {
        use("C");
        return MyTandivo::dbManager().messagesDBManager()->getMessageById(messageId).has_value();
    }
    bool carlHoldsPost(const std::string& postId) {
        use("C");
        return postTable().getPostById(postId).has_value();
    }

    std::string ana_;
    std::string carl_;
};

TEST_F(MyTD_ForeignMemberTest, AfterAnyWriteAMemberCanMakeTheVictimsNextInvitationMessageAndPostStillArrive) {
    // Carl follows the discussion of one of ana's posts.
    const MyTD_Post congress = anaPosts("Congress");
    const std::string discussion = congress.details.conversationId;
    ASSERT_FALSE(discussion.empty());
    ASSERT_TRUE(carlHoldsPost(congress.details.postId));
    Written followed;
    posts().setFavorite(congress.details.postId, followed.completion());
    world_.drain();
    ASSERT_FALSE(followed.error) << followed.error->text();

    // Mallory shares nothing with carl but a public discussion; she makes a group of her own and invites
    // him, and writes into his mailbox, the discussion and the feed.
    CloudPeer mallory(world_, "mallory");
    ASSERT_FALSE(mallory.write(Nodes::path(""), Nodes::publicPartHoldingName(mallory.uid(), mallory.uid()), true));
    const json future = kForeignYear2100Ms;
    ASSERT_FALSE(mallory.write(Nodes::path("conversations/m/info"), Nodes::group("m", mallory.uid()), true));
    ASSERT_FALSE(mallory.write(Nodes::path("conversations/m/info/users/" + carl_), Nodes::member(carl_, "PENDING")));
    json invitation = Nodes::invitation("k2100", "m", carl_, mallory.uid());
    invitation["details"]["timestamp_creation"] = future;
    EXPECT_TRUE(mallory.write(Nodes::path("mailbox/" + carl_ + "/invitations/k2100"), invitation));
    EXPECT_FALSE(mallory.write(Nodes::path("mailbox/" + carl_ + "/invitations/k1"),
                               Nodes::invitation("k1", "m", carl_, mallory.uid())));
    json message = Nodes::message("x2100", discussion, mallory.uid(), "from the future", {}, "PUBLIC_GROUP");
    message["details"]["timestamp_creation"] = future;
    EXPECT_TRUE(mallory.write(Nodes::path("conversations/" + discussion + "/messages/x2100"), message, true));
    EXPECT_FALSE(mallory.write(Nodes::path("conversations/" + discussion + "/messages/x1"),
                               Nodes::message("x1", discussion, mallory.uid(), "hello all", {}, "PUBLIC_GROUP"), true));
    json post = Nodes::post("p2100", mallory.uid(), kNormalSection);
    post["details"]["timestamp_creation"] = future;
    EXPECT_TRUE(mallory.write(Nodes::path("posts/p2100"), post, true));
    EXPECT_FALSE(mallory.write(Nodes::path("posts/p1"), Nodes::post("p1", mallory.uid(), kNormalSection), true));
    EXPECT_TRUE(mallory.write(Nodes::path("conversations/m/info/users/" + mallory.uid()),
                              {{"timestamp_status_update", future}}, true));
    EXPECT_TRUE(mallory.write(Nodes::path("users/" + mallory.uid() + "/public/status"), {{"last_online_timestamp", future}}, true));
    // What she may write arrived, with the server's times.
    EXPECT_EQ(carlsPendingInvitations(), std::vector<std::string>{"m"});
    EXPECT_TRUE(carlHolds("x1"));
    EXPECT_TRUE(carlHoldsPost("p1"));
    EXPECT_FALSE(carlHolds("x2100"));
    EXPECT_FALSE(carlHoldsPost("p2100"));

    // Carl's next start, a little later.
    world_.advance(1000);
    restartPhone("C");
    world_.advance(1000);

    // Ana's next invitation, message and post all reach carl's phone.
    use("A");
    Answered<MyTD_Conversation> created;
    MyTandivo::dataManager().conversationsManager()->createNewConversationWithName("Ward 3", {carl_}, std::nullopt,
                                                                                   std::nullopt, created.completion());
    world_.drain();
    ASSERT_TRUE(created.value) << created.error->text();
    const std::string ward = created.value->details.conversationId;
    const std::vector<std::string> expectedInvitations =
        ward < "m" ? std::vector<std::string>{ward, "m"} : std::vector<std::string>{"m", ward};
    EXPECT_EQ(carlsPendingInvitations(), expectedInvitations);

    const std::string reply = anaWrites(discussion, "See you in Turin");
    EXPECT_TRUE(carlHolds(reply));

    const MyTD_Post next = anaPosts("Workshop");
    EXPECT_TRUE(carlHoldsPost(next.details.postId));
}

}  // namespace
}  // namespace tandivo::test
