// What no member changes through a raw client once the application wrote it, with the shipped rules as the
// application loads them: a one-to-one's two members and its details, a conversation's video session and
// creation time, and the name a message shows for its sender. Each hostile write is refused while the
// application's own write of the same node passes (a one-to-one's details it never writes again).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/conversations/membership_fixture.h"
#include "tests/core/application_nodes.h"
#include "tests/support/cloud_peer.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using nlohmann::json;
using Nodes = test::ApplicationNodes;
using Outcome = std::optional<platform::Error>;

// Ana opened a one-to-one with bob from her phone and bob accepted; ana, bob and carl also act through raw
// clients of their own.
class MyTD_Conversations_FixedPartsTest : public test::MembershipTest {
protected:
    void SetUp() override {
        MembershipTest::SetUp();
        publishVideoSessions();
        runLoginStart();
        test::ConversationAnswer opened;
        conversations().createOrOpenConversationWithUserId(bob_, opened.completion());
        world_.drain();
        ASSERT_TRUE(opened.value) << opened.error->text();
        chat_ = opened.value->details.conversationId;
        setMember(chat_, bob_, "ACTIVE");
        world_.drain();
        anaPeer_.emplace(world_, ana_);
        bobPeer_.emplace(world_, bob_);
        carlPeer_.emplace(world_, carl_);
    }

    test::CloudPeer& ana() { return *anaPeer_; }
    test::CloudPeer& bob() { return *bobPeer_; }
    test::CloudPeer& carl() { return *carlPeer_; }
    static std::string details(const std::string& conversationId) {
        return "conversations/" + conversationId + "/info/details";
    }

    Outcome write(test::CloudPeer& peer, const std::string& path, const json& value, bool merge = false) {
        return peer.write(Nodes::path(path), value, merge);
    }
    // Ana's details of the conversation as her phone stores them, changed by change, through the cloud manager.
    Outcome anaUpdatesDetails(const std::string& conversationId,
                              const std::function<void(MyTD_Conversation_Details&)>& change) {
        use("A");
        const auto stored = lookUp(conversationId).answer.value;
        if (!stored) return generic();
        MyTD_Conversation_Details changed = stored->details;
        change(changed);
        test::Answered<MyTD_Conversation_Details> written;
        conversationsCloud().updateConversationDetails(changed, written.completion());
        world_.drain();
        return written.error;
    }

    std::string chat_;
    std::optional<test::CloudPeer> anaPeer_;
    std::optional<test::CloudPeer> bobPeer_;
    std::optional<test::CloudPeer> carlPeer_;
};

TEST_F(MyTD_Conversations_FixedPartsTest, AOneToOneHoldsItsTwoMembersForGood) {
    const std::string carlEntry = memberPath(chat_, carl_);
    const std::string carlMailbox = "mailbox/" + carl_ + "/invitations/";
    json both = json::object();
    both["users/" + bob_] = Nodes::member(bob_, "PENDING");
    both["users/dora"] = Nodes::member("dora", "PENDING");
    const json made = cloud(details(chat_));
    const std::vector<RuleCase> cases = {
        // Its row shows the other member's name and picture: the application never changes its details.
        {"bob names it", "A", [&] { return write(bob(), details(chat_), {{"name", "Ours"}}, true); }, false},
        {"ana, who made it, names it", "A",
         [&] { return write(ana(), details(chat_), {{"name", "Ours"}}, true); }, false},
        {"bob gives it a picture", "A",
         [&] {
             const json picture = {{"image_url", "https://example.com/a.jpg"},
                                   {"thumbnail_url", "https://example.com/t.jpg"}};
             return write(bob(), details(chat_), picture, true);
         },
         false},
        // The application's creation wrote ana alone, then bob's entry and his invitation (SetUp).
        {"bob adds carl", "A", [&] { return write(bob(), carlEntry, Nodes::member(carl_, "PENDING")); }, false},
        {"ana, who created it, adds carl", "A",
         [&] { return write(ana(), carlEntry, Nodes::member(carl_, "PENDING")); }, false},
        {"carl adds himself", "A", [&] { return write(carl(), carlEntry, Nodes::member(carl_, "PENDING")); }, false},
        {"bob invites carl", "A",
         [&] {
             setMember(chat_, carl_, "PENDING");  // past the rules: the invitation's own rule alone is asked
             return write(bob(), carlMailbox + "k1", Nodes::invitation("k1", chat_, carl_, bob_));
         },
         false},
        {"bob invites ana back after she left", "A",
         [&] {
             setMember(chat_, ana_, "LEFT");
             return write(bob(), memberPath(chat_, ana_), Nodes::member(ana_, "PENDING"));
         },
         false},
        // A one-to-one carl makes as the application does: his entry, then the other member's and the
        // invitation, once.
        {"carl creates a one-to-one", "A",
         [&] { return write(carl(), "conversations/c11/info", Nodes::oneToOne("c11", carl_), true); }, true},
        {"carl invites bob into it", "A",
         [&] { return write(carl(), memberPath("c11", bob_), Nodes::member(bob_, "PENDING")); }, true},
        {"and writes bob's invitation", "A",
         [&] {
             return write(carl(), "mailbox/" + bob_ + "/invitations/k2", Nodes::invitation("k2", "c11", bob_, carl_));
         },
         true},
        {"carl adds a third member", "A",
         [&] { return write(carl(), memberPath("c11", "dora"), Nodes::member("dora", "PENDING")); }, false},
        {"a one-to-one given two others in one write", "A",
         [&] {
             if (auto error = write(carl(), "conversations/c12/info", Nodes::oneToOne("c12", carl_), true)) return error;
             return write(carl(), "conversations/c12/info", both, true);
         },
         false},
    };
    expectRules(cases);
    EXPECT_EQ(cloud(details(chat_)), made) << "as the application made it";
    EXPECT_EQ(memberStatus(chat_, bob_), "ACTIVE");
    EXPECT_EQ(cloud("conversations/" + chat_ + "/info/users").size(), 3u) << "ana, bob and carl set past the rules";
    EXPECT_TRUE(mailbox(carl_).is_null());
    EXPECT_EQ(cloud("conversations/c11/info/users").size(), 2u);
    EXPECT_EQ(cloud("conversations/c12/info/users").size(), 1u);
}

TEST_F(MyTD_Conversations_FixedPartsTest, TheVideoSessionAndTheCreationTimeAreWrittenOnce) {
    // A group ana makes from her phone: she administers it, so she alone writes its details, and even she
    // cannot touch these two.
    use("A");
    test::ConversationAnswer made;
    conversations().createNewConversationWithName("Ward", {bob_}, std::nullopt, std::nullopt, made.completion());
    world_.drain();
    ASSERT_TRUE(made.value) << made.error->text();
    const std::string group = details(made.value->details.conversationId);
    const json session = cloud(group + "/streamingId");
    const json created = cloud(group + "/timestamp_creation");
    ASSERT_TRUE(session.is_string());
    ASSERT_FALSE(session.get<std::string>().empty());
    ASSERT_TRUE(created.is_number_integer());
    world_.advance(1000);  // the server's time of a second stamp is a later one
    const std::vector<RuleCase> cases = {
        {"ana repoints the video session", "A",
         [&] { return write(ana(), group, {{"streamingId", "public-session"}}, true); }, false},
        {"ana removes the video session", "A", [&] { return write(ana(), group + "/streamingId", nullptr); }, false},
        {"ana empties the video session", "A", [&] { return write(ana(), group, {{"streamingId", ""}}, true); }, false},
        {"ana stamps the creation again", "A",
         [&] { return write(ana(), group, {{"timestamp_creation", serverTimestampPlaceholder()}}, true); }, false},
        {"ana removes the creation time", "A",
         [&] { return write(ana(), group + "/timestamp_creation", nullptr); }, false},
        {"ana writes the details as they are with a new name", "A",
         [&] {
             return write(ana(), group, {{"name", "Ours"}, {"streamingId", session}, {"timestamp_creation", created}},
                          true);
         },
         true},
        {"the application's details update", "A",
         [&] {
             return anaUpdatesDetails(made.value->details.conversationId,
                                      [](MyTD_Conversation_Details& d) { d.name = "Ours again"; });
         },
         true},
    };
    expectRules(cases);
    EXPECT_EQ(cloud(group + "/streamingId"), session);
    EXPECT_EQ(cloud(group + "/timestamp_creation"), created);
    EXPECT_EQ(cloud(group + "/name"), "Ours again");
}

TEST_F(MyTD_Conversations_FixedPartsTest, AMessageShowsItsSendersOwnPublicName) {
    sharePublicGroup("pub");
    const auto message = [&](test::CloudPeer& peer, const std::string& key, const std::string& name) {
        json node = Nodes::message(key, "pub", peer.uid(), "hello", {}, "PUBLIC_GROUP");
        node["details"]["sender_fullname"] = name;
        return write(peer, "conversations/pub/messages/" + key, node, true);
    };
    test::CloudPeer eve(world_, "eve");  // no public record at all
    std::optional<std::string> anaSent;
    const std::vector<RuleCase> cases = {
        {"carl writes as ana", "A", [&] { return message(carl(), "n1", "Ana Rossi"); }, false},
        {"carl writes without a name", "A", [&] { return message(carl(), "n2", ""); }, false},
        {"carl writes his name with two spaces", "A", [&] { return message(carl(), "n3", "Carl  Verdi"); }, false},
        {"carl writes his name without the space", "A", [&] { return message(carl(), "n4", "CarlVerdi"); }, false},
        {"carl writes his name as the application does", "A", [&] { return message(carl(), "n5", "Carl Verdi"); }, true},
        {"one without a public record writes a name", "A", [&] { return message(eve, "n6", "Eve Nera"); }, false},
        {"one without a public record writes the name of nothing", "A", [&] { return message(eve, "n7", "null null"); }, false},
        {"carl renames himself, claiming the new name", "A",
         [&] {
             return write(carl(), "",
                          {{"users/" + carl_ + "/public/details/firstname", "Carlo"},
                           {"users_names/" + Nodes::nameKey("Carlo Verdi"), carl_}},
                          true);
         },
         true},
        {"carl writes his former name", "A", [&] { return message(carl(), "n8", "Carl Verdi"); }, false},
        {"carl writes his new name", "A", [&] { return message(carl(), "n9", "Carlo Verdi"); }, true},
        {"the application's message", "A",
         [&] {
             use("A");
             test::MessageAnswer sent;
             messages().sendMessageText("Welcome", "pub", sent.completion());
             world_.drain();
             if (sent.value) anaSent = sent.value->details.messageId;
             return sent.error;
         },
         true},
    };
    expectRules(cases);
    ASSERT_TRUE(anaSent);
    EXPECT_EQ(cloud("conversations/pub/messages/" + *anaSent + "/details/sender_fullname"), "Ana Rossi");
    EXPECT_TRUE(cloud("conversations/pub/messages/n1").is_null());
}

}  // namespace
}  // namespace tandivo
