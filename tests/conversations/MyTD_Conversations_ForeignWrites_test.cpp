// What one member can do to the others' conversations through a raw client, with the shipped rules as the
// application loads them: times from the future, a takeover or wipe of a group, the administrator role
// handed to one who left, unbounded texts and children, receipts already read and a conversation created
// with messages. Each hostile write is refused while the application's own write of the same node passes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/errors.h"
#include "tests/conversations/membership_fixture.h"
#include "tests/core/application_nodes.h"
#include "tests/support/cloud_peer.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using nlohmann::json;
using ForeignOutcome = std::optional<platform::Error>;
using Nodes = test::ApplicationNodes;

// Runs tables of writes through the real rules and compares what passed with what should. Each row
// pairs a closure that performs one write with the expected verdict, and the closure returns the
// write's error, so an empty ForeignOutcome means the write was accepted. Hostile rows go through
// mallory's raw client, mostly as one change to a well-formed node, while the legitimate ones
// mostly drive the managers on Ana's or bob's phone. The rows of a test share one world, so a row
// can rely on what an earlier one left there, and their order matters. After the table the tests
// read the cloud or the last error back, to confirm what was kept.
constexpr int64_t kYear2100Ms = 4102444800000;

// Ana administers "g" (bob active in it) from her phone; mallory, who shares nothing with them, works through
// a raw client of her own: her group "m", in which she invited carl and wrote a message to him.
class MyTD_Conversations_ForeignWritesTest : public test::MembershipTest {
protected:
    // Builds both sides before a test starts: Ana's "g" first, then mallory's client and her group
    // "m". Her writes go from her own public part to the group, then carl's entry, then the
    // message that names him as recipient. Each is asserted to return no error, because a refusal
    // here would make later refusals meaningless; a fatal failure in SetUp also keeps the test
    // body from running. Ana's phone is left in use at the end.
    void SetUp() override {
        MembershipTest::SetUp();
        group_ = createGroup();
        setMember("g", bob_, "ACTIVE");
        world_.drain();
        mallory_.emplace(world_, "mallory");
        ASSERT_FALSE(peer().write(Nodes::path(""), Nodes::publicPartHoldingName(mallory(), mallory()), true));
        ASSERT_FALSE(peer().write(Nodes::path("conversations/m/info"), Nodes::group("m", mallory()), true));
        ASSERT_FALSE(peer().write(Nodes::path(memberPath("m", carl_)), Nodes::member(carl_, "PENDING")));
        ASSERT_FALSE(peer().write(Nodes::path("conversations/m/messages/m1"),
                                  Nodes::message("m1", "m", mallory(), "hello", {carl_}), true));
        use("A");
    }

    // Valid only once SetUp has filled mallory_. It is an optional because the client needs the
    // world, which it gets there and not at construction.
    test::CloudPeer& peer() { return *mallory_; }
    const std::string& mallory() const { return mallory_->uid(); }

    // Mallory's message mid in her group, as the application writes it, changed by change.
    ForeignOutcome peerMessage(const std::string& messageId, const std::function<void(json&)>& change) {
        // Starts from the node the application would write, so the one thing that change alters is
        // the reason for a refusal. The row that passes an empty change proves the unaltered node
        // is accepted.
        json node = Nodes::message(messageId, "m", mallory(), "hi", {carl_});
        change(node);
        return peer().write(Nodes::path("conversations/m/messages/" + messageId), node, true);
    }
    // Mallory's invitation for carl into her group under key, changed by change.
    ForeignOutcome peerInvitation(const std::string& key, const std::function<void(json&)>& change) {
        // The key goes both into the node and into the path, so the two agree unless change makes
        // them differ.
        json node = Nodes::invitation(key, "m", carl_, mallory());
        change(node);
        return peer().write(Nodes::path("mailbox/" + carl_ + "/invitations/" + key), node);
    }
    // The last argument makes this a merge: children that values does not name keep what they
    // hold. A row can therefore touch a single field, as the renaming of "open" does, after which
    // its adminId is still Ana's.
    ForeignOutcome peerUpdate(const std::string& path, const json& values) {
        return peer().write(Nodes::path(path), values, true);
    }

    // Ana's text message in g through the messages manager; the record it wrote, or its error.
    platform::Result<MyTD_Message> anaSends(const std::string& text) {
        // The phone is chosen here as well, so the helper sends as Ana whichever phone was in use
        // before the call.
        use("A");
        test::MessageAnswer sent;
        messages().sendMessageText(text, "g", sent.completion());
        world_.drain();
        // An answer with neither value nor error counts as a failure too, and generic() supplies
        // the error. Without it the caller would take a message that was not confirmed for one
        // that was sent.
        if (sent.error || !sent.value) return platform::Result<MyTD_Message>::failure(sent.error.value_or(generic()));
        return platform::Result<MyTD_Message>::success(*sent.value);
    }
    // Ana's details of g, changed by change, through the conversations cloud manager.
    ForeignOutcome anaUpdatesDetails(const std::function<void(MyTD_Conversation_Details&)>& change) {
        use("A");
        // The details are written as a whole record, so they start from what is stored now and not
        // from the copy SetUp kept, which would bring back older values. That copy only serves
        // when the look-up answers no value.
        const auto stored = lookUp("g").answer.value;
        MyTD_Conversation_Details details = stored ? stored->details : group_.details;
        change(details);
        test::Answered<MyTD_Conversation_Details> written;
        conversationsCloud().updateConversationDetails(details, written.completion());
        world_.drain();
        return written.error;
    }

    // The group as SetUp created it. Later renamings and handovers do not reach this copy.
    MyTD_Conversation group_;
    std::optional<test::CloudPeer> mallory_;
};

// Tries the same future stamp on one time field after another, with the application's own write of
// that kind of node in between. A rule that refused too much would fail the second sort of row,
// one that checked too little the first.
TEST_F(MyTD_Conversations_ForeignWritesTest, OnlyTheServersTimeIsWrittenTheApplicationsTimesAllPass) {
    const json future = kYear2100Ms;
    // Filled by the row in which Ana sends and used by bob's receipt further down, so those two
    // rows must keep their order.
    std::optional<MyTD_Message> anaMessage;
    const std::vector<RuleCase> cases = {
        // Invitations: the mailbox listener starts after the newest stored.
        {"an invitation stamped 2100", "A",
         [&] { return peerInvitation("k2100", [&](json& n) { n["details"]["timestamp_creation"] = future; }); }, false},
        {"an invitation stamped by the device a second ago", "A",
         [&] {
             // A plausible time, one second behind the clock and not ahead of it. Its refusal
             // shows that the rule wants the server's own time and is not merely an upper limit.
             return peerInvitation("kpast", [&](json& n) { n["details"]["timestamp_creation"] = world_.world().nowMs() - 1000; });
         },
         false},
        {"the invitation as the application writes it", "A", [&] { return peerInvitation("k1", [](json&) {}); }, true},
        {"the application's invitation", "A",
         [&] { return run([&](auto done) { conversations().inviteUser(carl_, group_, done); }).error; }, true},
        // Messages: a conversation's listener starts after its newest stored message.
        {"a message stamped 2100", "A",
         [&] { return peerMessage("f1", [&](json& n) { n["details"]["timestamp_creation"] = future; }); }, false},
        {"a message updated in 2100", "A",
         [&] { return peerMessage("f2", [&](json& n) { n["details"]["timestamp_update"] = future; }); }, false},
        {"a message whose media changed in 2100", "A",
         [&] { return peerMessage("f3", [&](json& n) { n["media"]["timestamp_update"] = future; }); }, false},
        {"a message whose receipt changed in 2100", "A",
         [&] { return peerMessage("f4", [&](json& n) { n["recipients"][carl_]["timestamp_update"] = future; }); }, false},
        {"the message as the application writes it", "A", [&] { return peerMessage("f5", [](json&) {}); }, true},
        {"the application's message", "A",
         [&] {
             auto sent = anaSends("Hello bob");
             // Kept outside the closure because bob's receipt needs the stored record with its id.
             if (sent.ok()) anaMessage = *sent.value;
             return sent.error;
         },
         true},
        // Receipts: the receipts listener starts after the newest stored change.
        {"a receipt read in 2100", "A",
         [&] { return peerUpdate("conversations/m/messages/m1/recipients/" + mallory(),
                                 {{"userId", mallory()}, {"status", "READ"}, {"timestamp_update", future}}); }, false},
        {"the application's receipt", "B",
         [&] {
             test::Written read;
             // If Ana's message was not sent, an empty record is passed, so the row does not read
             // an empty optional.
             messagesCloud().uploadStatusMessageRead(anaMessage.value_or(MyTD_Message{}), read.completion());
             world_.drain();
             return read.error;
         },
         true},
        // Member entries: the members listener starts after the newest status change.
        {"a member's own entry stamped 2100", "A",
         [&] { return peerUpdate(memberPath("m", mallory()), {{"timestamp_status_update", future}}); }, false},
        {"a typing mark of 2100", "A",
         [&] { return peerUpdate(memberPath("m", mallory()), {{"timestamp_lastWriting", future}}); }, false},
        {"joined in 2100", "A", [&] { return peerUpdate(memberPath("m", mallory()), {{"timestamp_joined", future}}); }, false},
        {"an invitation to the group stamped 2100", "A",
         [&] {
             // A complete entry for somebody new, written whole and not merged, with only the
             // invitation time altered.
             json entry = Nodes::member("dora", "PENDING");
             entry["timestamp_invited"] = future;
             return peer().write(Nodes::path(memberPath("m", "dora")), entry);
         },
         false},
        {"the application's typing mark", "B",
         [&] {
             // This call takes no completion, so success has to be read from the cloud. The stored
             // mark must equal the world's clock exactly, which works because the clock still
             // shows the time of the write after the drain. Otherwise the row reports an error
             // made up here.
             conversationsCloud().updateWritingFlagForUser(bob_, "g");
             world_.drain();
             return cloud(memberPath("g", bob_) + "/timestamp_lastWriting") == json(world_.world().nowMs())
                        ? ForeignOutcome()
                        : ForeignOutcome(platform::Error{"test", 1, "not written"});
         },
         true},
        // The administrator's details.
        {"the administrator's details changed in 2100", "A",
         [&] { return peerUpdate("conversations/m/info/details", {{"timestamp_update", future}}); }, false},
        {"the application's renaming", "A",
         [&] { return anaUpdatesDetails([](MyTD_Conversation_Details& d) { d.name = "Ward 4"; }); }, true},
        // A new conversation.
        {"a conversation created in 2100", "A",
         [&] {
             json node = Nodes::group("m2", mallory());
             node["details"]["timestamp_creation"] = future;
             return peerUpdate("conversations/m2/info", node);
         },
         false},
        {"a conversation whose creator joined in 2100", "A",
         [&] {
             // The stamp sits in the creator's member entry and not in the details, so the checks
             // on a new conversation must reach its nested users as well.
             json node = Nodes::group("m3", mallory());
             node["users"][mallory()]["timestamp_status_update"] = future;
             return peerUpdate("conversations/m3/info", node);
         },
         false},
        {"a conversation as the application creates it", "A",
         [&] { return peerUpdate("conversations/m4/info", Nodes::group("m4", mallory())); }, true},
        // A member's own entry as the application changes it: bob leaves g.
        {"the application's leaving", "B",
         [&] {
             // Only the id and the new status are set. This row stands last because bob's receipt
             // and typing mark above are written while he is still active in "g".
             MyTD_Conversation_User left;
             left.userId = bob_;
             left.status = "LEFT";
             test::Answered<MyTD_Conversation_User> written;
             conversationsCloud().updateUser(left, "g", written.completion());
             world_.drain();
             return written.error;
         },
         true},
    };
    expectRules(cases);
    // A verdict alone would not show whether part of a refused write was kept, so three of the
    // refused nodes are read back and must be absent.
    EXPECT_TRUE(cloud("mailbox/" + carl_ + "/invitations/k2100").is_null());
    EXPECT_TRUE(cloud("conversations/m/messages/f1").is_null());
    EXPECT_TRUE(cloud("conversations/m2").is_null());
}

// Uses three groups for three situations: "open", where mallory is a plain member and nobody
// administers; "m", where she is the administrator; and "g", where Ana hands over through the
// application.
TEST_F(MyTD_Conversations_ForeignWritesTest, OnlyTheAdministratorHandsOverTheRoleAndOnlyToAnActiveMemberAndNobodyWipesTheDetails) {
    // "open" has no administrator: every active member writes its details, mallory among them.
    createGroup("open", "DISABLED");
    // Being active gives mallory the right to write these details at all. The renaming row that
    // passes proves it, so the refusals around it come from the fields she touches and not from
    // missing membership.
    setMember("open", mallory(), "ACTIVE");
    // Together with carl's pending entry in "m" from SetUp, these give the handover rows a target
    // in each state: invited, left and active, next to "nobody", who has no entry.
    setMember("g", carl_, "LEFT");
    setMember("m", "leo", "LEFT");
    setMember("m", "ivo", "ACTIVE");
    world_.drain();
    // Hands over "g" as Ana. It works only while she holds the role, so the row that names bob has
    // to be the last to use it.
    const auto changeAdmin = [&](const std::string& userId) {
        use("A");
        test::ConversationAnswer changed;
        conversations().changeAdminOfConversation("g", userId, changed.completion());
        world_.drain();
        return changed.error;
    };
    const std::string open = "conversations/open/info/details";
    // The order carries meaning. Mallory still administers "m" while she names carl, leo and
    // "nobody", so those refusals are due to the target. Once ivo has the role she is an ordinary
    // active member, and taking it back fails for that reason. In "g", carl is tried before bob
    // because after bob's handover Ana could no longer show that the target was the obstacle.
    const std::vector<RuleCase> cases = {
        {"a member turns administration on", "A", [&] { return peerUpdate(open, {{"with_admin", "ENABLED"}}); }, false},
        {"a member makes themselves administrator", "A", [&] { return peerUpdate(open, {{"adminId", mallory()}}); }, false},
        {"a member takes the group over", "A",
         [&] { return peerUpdate(open, {{"with_admin", "ENABLED"}, {"adminId", mallory()}}); }, false},
        {"a member wipes the details", "A", [&] { return peer().write(Nodes::path(open), nullptr); }, false},
        {"a member removes the administrator", "A", [&] { return peer().write(Nodes::path(open + "/adminId"), nullptr); }, false},
        {"a member removes the administration mode", "A",
         [&] { return peer().write(Nodes::path(open + "/with_admin"), nullptr); }, false},
        {"a member renames a group without administrator", "A", [&] { return peerUpdate(open, {{"name", "Ours"}}); }, true},
        {"the administrator wipes the details", "A",
         [&] { return peer().write(Nodes::path("conversations/m/info/details"), nullptr); }, false},
        {"the administrator names an invited member", "A",
         [&] { return peerUpdate("conversations/m/info/details", {{"adminId", carl_}}); }, false},
        {"the administrator names a member who left", "A",
         [&] { return peerUpdate("conversations/m/info/details", {{"adminId", "leo"}}); }, false},
        {"the administrator names one who is no member", "A",
         [&] { return peerUpdate("conversations/m/info/details", {{"adminId", "nobody"}}); }, false},
        // Whether a group has an administrator is fixed when it is made; the application never changes it.
        {"the administrator turns administration off", "A",
         [&] { return peerUpdate("conversations/m/info/details", {{"with_admin", "DISABLED"}}); }, false},
        {"the administrator names an active member", "A",
         [&] { return peerUpdate("conversations/m/info/details", {{"adminId", "ivo"}}); }, true},
        {"the former administrator takes the role back", "A",
         [&] { return peerUpdate("conversations/m/info/details", {{"adminId", mallory()}}); }, false},
        {"the application hands the role to a member who left", "A", [&] { return changeAdmin(carl_); }, false},
        {"the application hands the role to an active member", "A", [&] { return changeAdmin(bob_); }, true},
    };
    expectRules(cases);
    EXPECT_EQ(cloud("conversations/open/info/details/adminId"), ana_);
    EXPECT_EQ(cloud("conversations/open/info/details/with_admin"), "DISABLED");
    // The one accepted change to "open". The administrator and the mode read above it must have
    // survived the same table.
    EXPECT_EQ(cloud("conversations/open/info/details/name"), "Ours");
    // Ivo and not mallory: her attempt to take the role back came after his handover and left no
    // trace.
    EXPECT_EQ(cloud("conversations/m/info/details/adminId"), "ivo");
    EXPECT_EQ(cloud("conversations/m/info/details/with_admin"), "ENABLED");
    EXPECT_EQ(cloud("conversations/g/info/details/adminId"), bob_);
}

// Checks sizes and unknown children on the nodes another member receives. The message text is
// tried on both sides of its limit: 65536 bytes pass and 65537 are refused.
TEST_F(MyTD_Conversations_ForeignWritesTest, TextsAreBoundedAndRecordsTakeNoChildOfTheirOwn) {
    const auto text = [](size_t bytes) { return std::string(bytes, 'x'); };
    std::string threeByteText;
    // The euro sign takes three bytes in UTF-8, so 10000 of them make 30000 bytes. That is far
    // below the 65536 allowed for a message and one below the 30001 refused for a name, so limits
    // counted in bytes still leave room for what a member can type.
    for (int i = 0; i < 10000; ++i) threeByteText += "\u20ac";  // what the longest editor lets a member type
    // Two thousand complete messages, each under its own id, so that nothing but their joint size
    // stands out when they are sent in one write after the table.
    json flood = json::object();
    for (int i = 0; i < 2000; ++i) {
        const std::string id = "flood" + std::to_string(i);
        flood[id] = Nodes::message(id, "m", mallory(), "spam", {carl_});
    }
    json strangers = json::object();
    for (int i = 0; i < 1000; ++i) {
        const std::string id = "stranger" + std::to_string(i);
        // Every receipt is well formed, pending and stamped with the server's time, so neither its
        // status nor its time can be what gets the message refused.
        strangers[id] = {{"userId", id}, {"status", "PENDING"}, {"timestamp_update", serverTimestampPlaceholder()}};
    }
    const std::vector<RuleCase> cases = {
        // Messages.
        {"the longest text a message may hold", "A",
         [&] { return peerMessage("t1", [&](json& n) { n["details"]["text"] = text(65536); }); }, true},
        {"a longer text", "A", [&] { return peerMessage("t2", [&](json& n) { n["details"]["text"] = text(65537); }); }, false},
        {"a sender's name longer than any two names", "A",
         [&] { return peerMessage("t3", [&](json& n) { n["details"]["sender_fullname"] = text(6002); }); }, false},
        {"a caption longer than the caption editor takes", "A",
         [&] { return peerMessage("t4", [&](json& n) { n["media"]["caption"] = text(30001); }); }, false},
        {"a message with a child of its own", "A", [&] { return peerMessage("t5", [&](json& n) { n["extra"] = 1; }); }, false},
        {"details with a child of their own", "A",
         [&] { return peerMessage("t6", [&](json& n) { n["details"]["extra"] = 1; }); }, false},
        {"media with a child of their own", "A",
         [&] { return peerMessage("t7", [&](json& n) { n["media"]["extra"] = 1; }); }, false},
        {"a receipt with a child of its own", "A",
         [&] { return peerMessage("t8", [&](json& n) { n["recipients"][carl_]["extra"] = 1; }); }, false},
        {"receipts for a thousand who are no members", "A",
         [&] { return peerMessage("t9", [&](json& n) { n["recipients"] = strangers; }); }, false},
        {"the application's longest message", "A", [&] { return anaSends(threeByteText).error; }, true},
        // Conversations.
        {"a name longer than the name editor takes", "A",
         [&] { return peerUpdate("conversations/m/info/details", {{"name", text(30001)}}); }, false},
        {"details with a child of their own", "A",
         [&] { return peerUpdate("conversations/m/info/details", {{"extra", 1}}); }, false},
        {"an entry with a child of its own", "A",
         [&] { return peerUpdate(memberPath("m", mallory()), {{"extra", 1}}); }, false},
        {"a conversation with a child of its own", "A",
         [&] {
             // The extra child sits beside the details, users and counters of an otherwise valid
             // new conversation, so the refusal concerns the top level of the node.
             json node = Nodes::group("m5", mallory());
             node["extra"] = 1;
             return peerUpdate("conversations/m5/info", node);
         },
         false},
        {"the application's longest name", "A",
         [&] { return anaUpdatesDetails([&](MyTD_Conversation_Details& d) { d.name = threeByteText; }); }, true},
        // Invitations in another member's mailbox.
        {"an invitation with a child of its own", "A", [&] { return peerInvitation("x1", [](json& n) { n["extra"] = 1; }); }, false},
        {"an invitation's details with a child of their own", "A",
         [&] { return peerInvitation("x2", [](json& n) { n["details"]["extra"] = 1; }); }, false},
        {"the application's invitation", "A",
         [&] { return run([&](auto done) { conversations().inviteUser(carl_, group_, done); }).error; }, true},
    };
    expectRules(cases);

    // Many messages in one write: refused whole, as larger than the server takes.
    const ForeignOutcome flooded = peerUpdate("conversations/m/messages", flood);
    // Must come before the next line, which reads the error and would access an empty optional if
    // the flood had been accepted.
    ASSERT_TRUE(flooded);
    // The rows above only tell refused from accepted. Here the code is compared too, so that a
    // refusal by the rules for some other reason does not pass for the size limit.
    EXPECT_EQ(flooded->code, static_cast<int>(platform::cloud::DatabaseError::WriteTooLarge)) << flooded->text();
    // The first message of the flood stands for the rest: a write refused whole leaves none of its
    // children behind.
    EXPECT_TRUE(cloud("conversations/m/messages/flood0").is_null());
}

// Covers the starting state of new nodes. A sender must not claim progress on behalf of a
// recipient, and a new conversation must begin with its counter present and at zero.
TEST_F(MyTD_Conversations_ForeignWritesTest, ReceiptsStartPendingAndAConversationStartsWithoutMessages) {
    // Set by the row in which Ana sends, and read after the table to look up bob's receipt.
    std::optional<MyTD_Message> sent;
    const std::vector<RuleCase> cases = {
        {"a message already read by its recipient", "A",
         [&] { return peerMessage("r1", [&](json& n) { n["recipients"][carl_]["status"] = "READ"; }); }, false},
        {"a message already received", "A",
         [&] { return peerMessage("r2", [&](json& n) { n["recipients"][carl_]["status"] = "RECEIVED"; }); }, false},
        {"a message already sent on", "A",
         [&] { return peerMessage("r3", [&](json& n) { n["recipients"][carl_]["status"] = "SENT"; }); }, false},
        {"the application's message", "A",
         [&] {
             auto written = anaSends("Hello");
             if (written.ok()) sent = *written.value;
             return written.error;
         },
         true},
        {"a conversation created with messages", "A",
         [&] {
             json node = Nodes::group("c1", mallory());
             // Everything else in the node is valid, so the number alone decides.
             node["counters"]["counter_messages"] = 5;
             return peerUpdate("conversations/c1/info", node);
         },
         false},
        {"a conversation created without its counter", "A",
         [&] {
             json node = Nodes::group("c2", mallory());
             // A separate case from a wrong number: a check of the counter's value alone could let
             // a node pass that has no counter to check.
             node.erase("counters");
             return peerUpdate("conversations/c2/info", node);
         },
         false},
        {"the application's creation", "A",
         [&] {
             // Goes through the cloud manager from Ana's phone. The counter it wrote is read back
             // after the table.
             MyTD_Conversation group = newGroup("c3", ana_);
             test::ConversationAnswer created;
             conversationsCloud().createConversation(group, created.completion());
             world_.drain();
             return created.error;
         },
         true},
    };
    expectRules(cases);
    // Stops the test if Ana's message was not sent, since the next line reads its id.
    ASSERT_TRUE(sent);
    // The same receipt seen from the application's side: its own message starts bob at the status
    // the rules demand.
    EXPECT_EQ(cloudReceipt("g", sent->details.messageId, bob_), "PENDING");
    EXPECT_EQ(cloud("conversations/c3/info/counters/counter_messages"), 0);
}

}  // namespace
}  // namespace tandivo
