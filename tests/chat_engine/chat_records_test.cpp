/*
 * Checks how conversations, users and groups are built from database nodes and turned back into
 * paths, display texts and dictionaries. The read helpers place a JSON value in the database, read
 * it on device a and give the snapshot to the record's factory, so expectations cover the path
 * from stored node to fields. Other tests build or alter records by hand and check the values
 * derived from them. Device a starts each test configured for session user A; one test switches it
 * to B to show that admin status follows the session.
 */
#include <gtest/gtest.h>

#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatUser.h"
#include "tests/support/chat_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

using nlohmann::json;


class ChatRecordsTest : public ChatFixture {
protected:
    void SetUp() override { configureSignedIn(a, "A"); }

    // The last path segment supplies the record's key and conversationId, while the user passed to
    // the factory, A, decides which side counts as the other party.
    ChatConversation conversationRead(const json& value, const std::string& key = "B") {
        const std::string path = "apps/chat/users/A/conversations/" + key;
        place(path, value);
        auto snapshot = readOn(a, path);
        EXPECT_TRUE(snapshot);
        ChatConversation conversation;
        onMain([&] { conversation = ChatConversation::conversationFromSnapshotFactory(*snapshot, ChatUser("A", "Ann")); });
        return conversation;
    }

    // The values passed in hold no id: key and groupId come from the node's name, g1.
    ChatGroup groupRead(const json& value) {
        place("apps/chat/users/A/groups/g1", value);
        auto snapshot = readOn(a, "apps/chat/users/A/groups/g1");
        EXPECT_TRUE(snapshot);
        return ChatGroup::groupFromSnapshotFactory(*snapshot);
    }
};

TEST_F(ChatRecordsTest, AConversationReadsItsOtherPartyByChannelAndSender) {
    // A message from A to B; each row below patches only the fields in which it differs.
    const json base = {{"recipient", "B"},          {"recipient_fullname", "Bea"}, {"sender", "A"},
                       {"sender_fullname", "Ann"},  {"last_message_text", "hi"}, {"timestamp", kMessageTime},
                       {"status", 2},               {"is_new", true}};
    const struct {
        const char* name;
        json patch;
        const char* conversWith;
        const char* conversWithFullname;
    } cases[] = {
        {"I sent the last message", json::object(), "B", "Bea"},
        {"the other user sent it", {{"sender", "B"}, {"sender_fullname", "Bea"}, {"recipient", "A"}, {"recipient_fullname", "Ann"}}, "B", "Bea"},
        {"a group", {{"channel_type", "group"}, {"recipient", "g1"}, {"recipient_fullname", "Team"}, {"sender", "C"}}, "g1", "Team"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh copy, so one row's patch does not leak into the next. The group row
        // keeps Ann as sender_fullname but gets sender C and recipient g1, and the expected other
        // party is g1: for a group the recipient counts, whoever sent the message.
        json value = base;
        value.update(c.patch);
        const ChatConversation conversation = conversationRead(value);
        EXPECT_EQ(conversation.conversWith, c.conversWith);
        EXPECT_EQ(conversation.conversWith_fullname, c.conversWithFullname);
        // Key and id follow the node, not the other party: in the group row they stay B while
        // conversWith is g1.
        EXPECT_EQ(conversation.key, "B");
        EXPECT_EQ(conversation.conversationId, "B");
        EXPECT_EQ(conversation.user, "A");
        EXPECT_EQ(conversation.date, kMessageTime);
        EXPECT_EQ(conversation.status, 2);
        EXPECT_TRUE(conversation.is_new);
        EXPECT_FALSE(conversation.archived);
    }
}

TEST_F(ChatRecordsTest, ConversationValuesOfTheWrongTypeReadAsAbsent) {
    // Nothing is converted from text: the status "2" reads as 0, not 2, and "YES" does not set the
    // flag. Each unreadable field falls back alone, so the valid sender is still used.
    const ChatConversation conversation = conversationRead({{"recipient", 5},
                                                            {"last_message_text", json::array({1})},
                                                            {"sender", "B"},
                                                            {"timestamp", "yesterday"},
                                                            {"status", "2"},
                                                            {"is_new", "YES"},
                                                            {"attributes", "x"}});
    EXPECT_EQ(conversation.recipient, std::nullopt);
    EXPECT_EQ(conversation.last_message_text, std::nullopt);
    EXPECT_EQ(conversation.date, 0);
    EXPECT_EQ(conversation.status, 0);
    EXPECT_FALSE(conversation.is_new);
    EXPECT_EQ(conversation.attributes, std::nullopt);
    // The recipient was unreadable, but the sender B is not the user A, which is enough to find
    // the other party. A missing channel_type counts as direct.
    EXPECT_EQ(conversation.conversWith, "B");
    EXPECT_TRUE(conversation.isDirect());
    EXPECT_EQ(conversationRead({{"sender", "B"}, {"is_new", 1}}).is_new, true);  // a number reads as a flag
}

TEST_F(ChatRecordsTest, ConversationTextsRefAndThumbnail) {
    ChatConversation conversation = conversationRead({{"recipient", "B"}, {"sender", "A"}, {"last_message_text", "hi"},
                                                      {"timestamp", kMessageTime}, {"status", 2}});
    onMain([&] {
        // The text depends on who is looking: the sender A gets the "Tu: " prefix, B gets the bare
        // message.
        EXPECT_EQ(conversation.textForLastMessage("A"), "Tu: hi");
        EXPECT_EQ(conversation.textForLastMessage("B"), "hi");
        EXPECT_EQ(conversation.ref()->path().text(), "/apps/chat/users/A/conversations/B");
        // The flag alone moves the reference to the archived list; the id and owner stay the same.
        conversation.archived = true;
        EXPECT_EQ(conversation.ref()->path().text(), "/apps/chat/users/A/archived_conversations/B");
        EXPECT_EQ(conversation.thumbImageURL(),
                  "https://storage.tandivo.local/v0/b/tandivo/o/profiles%2FB%2Fthumb_photo.jpg?alt=media");
        // conversWith still holds the B set at reading time, so the g1 in the address below shows
        // that a group's picture is found through the current recipient.
        conversation.channel_type = "group";
        conversation.recipient = "g1";
        EXPECT_EQ(conversation.thumbImageURL(),
                  "https://storage.tandivo.local/v0/b/tandivo/o/profiles%2Fg1%2Fthumb_photo.jpg?alt=media");
        // Without an id or owner there is no node: never the whole list.
        ChatConversation noId = conversation;
        noId.conversationId.reset();
        EXPECT_FALSE(noId.ref());
        noId.conversationId = "";
        EXPECT_FALSE(noId.ref());
        // Copied from the intact conversation, not from noId, so that the missing owner is the
        // only reason for the empty reference.
        ChatConversation noUser = conversation;
        noUser.user.reset();
        EXPECT_FALSE(noUser.ref());
        EXPECT_EQ(conversation.dateFormattedForListView(), "pochi secondi fa");  // kMessageTime is the World's start
    });
}

TEST_F(ChatRecordsTest, UsersCompareByNamesMailAndIdAndMissingFieldsNeverMatch) {
    ChatUser ann;
    ann.userId = "u1";
    ann.firstname = "Ann";
    ann.lastname = "Lee";
    ann.email = "ann@x";
    EXPECT_EQ(ann.fullname(), "Ann Lee");
    ChatUser noLastname = ann;
    // An empty last name does not remove the separator, hence the trailing space in the expected
    // name.
    noLastname.lastname = "";
    EXPECT_EQ(noLastname.fullname(), "Ann ");
    // With neither first nor last name set, the stored full name is used.
    EXPECT_EQ(ChatUser("u2", "Stored Name").fullname(), "Stored Name");
    EXPECT_EQ(ann.asDictionary(), (json{{"uid", "u1"}, {"firstname", "Ann"}, {"lastname", "Lee"}, {"email", "ann@x"}, {"imageurl", ""}}));
    // An unset id or mail leaves its key out, whereas names and image address are written as empty
    // strings.
    EXPECT_EQ(ChatUser().asDictionary(), (json{{"firstname", ""}, {"lastname", ""}, {"imageurl", ""}}));
    // Held in seconds and converted by a factor of 1000; the product no longer fits 32 bits.
    ann.createdon = 1765584000;
    EXPECT_EQ(ann.createdonAsDateMs(), 1765584000000);

    // Differs from ann only in display name and image, which must not affect equality.
    ChatUser same = ann;
    same.storedFullname = "Other display";
    same.imageurl = "x";
    ChatUser otherMail = ann;
    otherMail.email = "ann@y";
    ChatUser noMail = ann;
    noMail.email.reset();
    ChatUser noMailEither = noMail;
    EXPECT_TRUE(ann.isEqualToUser(ann));
    EXPECT_TRUE(ann.isEqualToUser(same));
    EXPECT_FALSE(ann.isEqualToUser(otherMail));
    EXPECT_FALSE(ann.isEqualToUser(noMail));
    EXPECT_FALSE(noMail.isEqualToUser(noMailEither));  // nothing on both sides is still no match
}

TEST_F(ChatRecordsTest, AGroupReadsFromItsNodeAndWritesItsCloudForm) {
    const ChatGroup group =
        groupRead({{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}}}, {"createdOn", kMessageTime}});
    EXPECT_EQ(group.key, "g1");
    EXPECT_EQ(group.groupId, "g1");
    EXPECT_EQ(group.owner, "A");
    EXPECT_EQ(group.name, "Team");
    EXPECT_EQ(group.members, (ChatGroup::Members{{"A", 1}, {"B", 1}}));
    EXPECT_EQ(group.createdOn, kMessageTime);
    EXPECT_TRUE(group.isMember("B"));
    EXPECT_FALSE(group.isMember("C"));

    // A wrong type gives the empty default for that field. The text "A,B" is not split into
    // members here, although membersString2Dictionary accepts that form.
    const ChatGroup odd = groupRead({{"owner", 1}, {"members", "A,B"}, {"createdOn", "now"}});
    EXPECT_EQ(odd.owner, std::nullopt);
    EXPECT_TRUE(odd.members.empty());
    EXPECT_EQ(odd.createdOn, 0);

    // Set through A's client, the creation time becomes the server's.
    world.advance(500);
    // The 500 ms step separates the server's clock from the group's own createdOn, which is the
    // World's start. Had the client's value been stored as it was, the comparison below would
    // fail.
    onMain([&] { platform::cloud::Database::of(a).reference("apps/chat/groups/g1").setValue(group.asDictionary()); });
    world.drain();
    EXPECT_EQ(world.world().shared<platform::cloud::DatabaseServer>().value("apps/chat/groups/g1"),
              (json{{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}}}, {"createdOn", world.world().nowMs()}}));
}

TEST_F(ChatRecordsTest, GroupOwnershipReferencesAndOwnerName) {
    ChatGroup group("g1", "Team");
    group.owner = "A";
    group.members = ChatGroup::membersArray2Dictionary({"A", "B"});
    onMain([&] {
        EXPECT_TRUE(group.imAdmin());
        EXPECT_EQ(group.reference().path().text(), "/apps/chat/users/A/groups/g1");
        EXPECT_EQ(group.memberReference("B").path().text(), "/apps/chat/users/A/groups/g1/members/B");
    });
    EXPECT_EQ(ChatGroup::memberPath("B"), "members/B");
    // The group is unchanged; only the session user differs, and that turns imAdmin from true to
    // false.
    configureSignedIn(a, "B");
    onMain([&] { EXPECT_FALSE(group.imAdmin()); });

    EXPECT_EQ(group.ownerFullname(), "A");  // no member records yet
    // Records that lack the owner are treated like no records at all: the owner's id stands in for
    // the name.
    group.membersFull = std::vector<ChatUser>{ChatUser("B", "Bea")};
    EXPECT_EQ(group.ownerFullname(), "A");
    group.membersFull->push_back(ChatUser("A", "Ann Lee"));
    group.membersFull->push_back(ChatUser("A", "Ann Later"));
    EXPECT_EQ(group.ownerFullname(), "Ann Later");  // the last matching record
}

TEST_F(ChatRecordsTest, MemberConversions) {
    // Ids are trimmed and empty parts dropped: "a,,b," splits into a, nothing, b, nothing and
    // leaves a and b.
    const struct {
        const char* text;
        std::vector<std::string> ids;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a, b ,c", {"a", "b", "c"}},
        {",,,", {}},
        {"", {}},
        {" solo ", {"solo"}},
        {"a,,b,", {"a", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatGroup::membersString2Array(c.text), c.ids) << c.text;
        // Only the counts are compared, which works because no row repeats an id; a repeated one
        // would collapse into a single dictionary entry.
        EXPECT_EQ(ChatGroup::membersDictionary2Array(ChatGroup::membersString2Dictionary(c.text)).size(), c.ids.size());
    }
    EXPECT_EQ(ChatGroup::membersArray2String({"a", "b", "c"}), "a,b,c");
    EXPECT_EQ(ChatGroup::membersArray2String({}), "");
    EXPECT_EQ(ChatGroup::membersDictionary2String({}), "");
    // The second b falls onto the first, so three ids give two members, each with the value 1.
    const ChatGroup::Members members = ChatGroup::membersArray2Dictionary({"b", "a", "b"});
    EXPECT_EQ(members, (ChatGroup::Members{{"a", 1}, {"b", 1}}));
    EXPECT_EQ(ChatGroup::membersString2Dictionary(ChatGroup::membersDictionary2String(members)), members);
}

}  // namespace
}  // namespace tandivo::chat::test
