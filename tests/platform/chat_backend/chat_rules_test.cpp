/*
 * Checks which member may read or write contacts, presence, groups and stored images, by acting as
 * several accounts in one test world. Writes go through the fixture or a CloudPeer and reads
 * through mayRead, while server() and backend() set up state without acting as a member. Most
 * tests walk a table of cases in order, and later rows build on what earlier rows stored. A write
 * returns an optional error, so an empty result means it was admitted.
 */
#include "tests/platform/chat_backend/chat_backend_fixture.h"
#include "tests/support/json.h"

#include <functional>

#include "tests/support/cloud_peer.h"

namespace platform::chat_backend::test {
namespace {

class ChatRulesTest : public ChatBackendTest {
protected:
    // Whether uid may read path below apps/chat/, as the server answers a listen.
    bool mayRead(const std::string& uid, const std::string& path) {
        // Three states matter here: empty until the listen is answered, then true for a value or
        // false for an error.
        std::optional<bool> answer;
        // A value event counts as permission whatever it holds, so a path with no data still reads
        // as allowed. Both callbacks write to a local by reference, so the answer has to arrive
        // before this method returns.
        cloud::Database::of(member(uid)).reference(chat(path)).observeSingle(
            cloud::DatabaseEventType::Value, [&](const auto&, const auto&) { answer = true; },
            [&](const Error&) { answer = false; });
        world.drain();
        // Without this check an unanswered listen would come back as false and satisfy every
        // EXPECT_FALSE(mayRead(...)).
        EXPECT_TRUE(answer.has_value()) << path;
        return answer.value_or(false);
    }
};

TEST_F(ChatRulesTest, ContactsAreTheBackendsAndEveryMembersToRead) {
    ASSERT_FALSE(backend().updateContact(kTenant, {.uid = "A", .firstname = "Ada", .lastname = "Byron", .email = "ada@example.com"}));
    const json contact = value("contacts/A");
    EXPECT_EQ(contact["firstname"], "Ada");
    EXPECT_EQ(contact["imageurl"], "");
    EXPECT_EQ(contact["timestamp"], world.world().nowMs());
    // A uid containing a slash and an empty tenant both come back as errors.
    EXPECT_TRUE(backend().updateContact(kTenant, {.uid = "a/b"}));
    EXPECT_TRUE(backend().updateContact("", {.uid = "A"}));

    // The time is read after the clock moves, so the rows stamped now carry the current time and
    // now + 60000 lies a minute ahead of it.
    world.advance(1000);
    const int64_t now = world.world().nowMs();
    struct Case {
        const char* what;
        const char* who;
        const char* path;
        json data;
        bool allowed;
    };
    // Each refused contact row differs from the admitted one in the timestamp, the uid inside or
    // the writer.
    const Case cases[] = {
        {"one's own node", "A", "contacts/A", {{"uid", "A"}, {"timestamp", now}}, true},
        {"a timestamp from the future", "A", "contacts/A", {{"uid", "A"}, {"timestamp", now + 60000}}, false},
        {"another uid inside", "A", "contacts/A", {{"uid", "B"}, {"timestamp", now}}, false},
        {"another member's node", "B", "contacts/A", {{"uid", "B"}, {"timestamp", now}}, false},
        {"one's own presence", "A", "presence/A/lastOnline", now, true},
        {"another member's presence", "B", "presence/A/lastOnline", now, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!write(c.who, c.path, c.data).has_value(), c.allowed);
    }
    EXPECT_TRUE(mayRead("B", "contacts"));
    EXPECT_TRUE(mayRead("B", "presence/A"));
    // Contacts and presence are open to another member, but the branch under users/A is readable
    // by A and not by B.
    EXPECT_FALSE(mayRead("B", "users/A"));
    EXPECT_TRUE(mayRead("A", "users/A"));
}

TEST_F(ChatRulesTest, AGroupsMainNodeIsReadByItsMembersOnly) {
    ASSERT_FALSE(write("A", "groups/team-of-twenty-chars", {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}}}}));
    EXPECT_TRUE(mayRead("B", "groups/team-of-twenty-chars"));
    EXPECT_FALSE(mayRead("C", "groups/team-of-twenty-chars"));
    // Even the owner is refused a second write of the whole node, though the data is well formed.
    EXPECT_TRUE(write("A", "groups/team-of-twenty-chars", {{"owner", "A"}, {"name", "Again"}, {"members", {{"A", 1}}}}))
        << "created once only";
}

TEST_F(ChatRulesTest, NoGroupTakesAMembersIdSoNoGroupOwnerTakesAMembersPhoto) {
    // The accounts have to exist before keepContacts runs, since it writes contacts for accounts
    // it finds.
    for (const auto* uid : {"A", "B", "M"}) member(uid);
    ASSERT_TRUE(backend().keepContacts(kTenant).ok());  // as the executable starts: a contact for every account
    tandivo::test::CloudPeer victim(world, "A"), bob(world, "B"), mallory(world, "M");
    // The engine draws a new group's id as a generated key of the member's own groups.
    const std::string drawn = *cloud::Database::of(member("M")).reference(chat("users/M/groups")).childByAutoId().key();
    // Builds a group node whose members are keys with the value 1, the shape the other group
    // writes here use.
    const auto group = [](const char* owner, std::initializer_list<const char*> members) {
        json node = {{"owner", owner}, {"name", "Ours"}, {"members", json::object()}};
        for (const auto* uid : members) node["members"][uid] = 1;
        return node;
    };
    struct GroupCase {
        const char* what;
        std::string id;
        bool allowed;
    };
    // An account whose contact was never written (or was lost): no record in the tree names it.
    auto account = world.world().shared<cloud::AuthServer>().signUp("nocontact@example.com", "secret-1");
    ASSERT_TRUE(account.ok());
    const std::string uncontacted = account.value->user.uid;
    // Writing null removes the node, so the refusal below cannot rest on a contact record.
    ASSERT_FALSE(server().setValue(chat("contacts/" + uncontacted), nullptr));
    // The same group body is written under each id, so only the id decides the outcome. The last
    // row is admitted and leaves a group owned by M with B as a member, which the photo cases
    // below need.
    const GroupCase groups[] = {
        {"a group named by a member's id", "A", false},
        {"a group named by the creator's own id", "M", false},
        {"a group named by an account without a contact", uncontacted, false},
        {"a group with the id the engine draws", drawn, true},
    };
    for (const auto& c : groups) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!mallory.write(chat("groups/" + c.id), group("M", {"M", "B"})), c.allowed);
    }
    // A group stored with a member's id before groups were kept apart gives its owner no hold on the member's photo.
    ASSERT_FALSE(server().setValue(chat("groups/A"), group("M", {"M"})));

    const auto photo = [](const std::string& id) { return "profiles/" + id + "/photo.jpg"; };
    // The action is kept as a callable so that it runs in the loop, in row order, and not while
    // the table is built.
    struct PhotoCase {
        const char* what;
        std::function<OptionalError()> act;
        bool allowed;
    };
    // A's photo is stored first so that M's replace and delete have a target, and A's final
    // replacement shows that A still controls it. B belongs to the drawn group, so B's refusal
    // turns on ownership and not on membership.
    const PhotoCase photos[] = {
        {"a member stores their own photo", [&] { return victim.put(photo("A"), "A's face", "image/jpg"); }, true},
        {"the owner of a group named like the member replaces it", [&] { return mallory.put(photo("A"), "forged", "image/jpg"); }, false},
        {"and deletes it", [&] { return mallory.remove(photo("A")); }, false},
        {"a group's owner stores its photo", [&] { return mallory.put(photo(drawn), "our logo", "image/jpg"); }, true},
        {"a member who does not own the group", [&] { return bob.put(photo(drawn), "forged", "image/jpg"); }, false},
        {"the member replaces their own photo", [&] { return victim.put(photo("A"), "A's new face", "image/jpg"); }, true},
    };
    for (const auto& c : photos) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!c.act(), c.allowed);
    }
    EXPECT_TRUE(mallory.mayReadFile(photo("A"))) << "profile photos are everyone's to see";
}

TEST_F(ChatRulesTest, AMessageImageIsReplacedOrDeletedByItsUploaderAlone) {
    tandivo::test::CloudPeer ada(world, "A"), mallory(world, "M");
    // As the engine stores a message's image: a new name, "image/png".
    ASSERT_FALSE(ada.put("images/one.png", "A's picture", "image/png"));
    struct Case {
        const char* what;
        std::function<OptionalError()> act;
        bool allowed;
    };
    // The uploader's delete comes last because the earlier rows need images/one.png to exist. M's
    // own upload in the middle shows that M can store images, and it leaves images/two.png for the
    // read check after the loop.
    const Case cases[] = {
        {"another member replaces it", [&] { return mallory.put("images/one.png", "forged", "image/png"); }, false},
        {"another member deletes it", [&] { return mallory.remove("images/one.png"); }, false},
        {"another member stores an image of their own", [&] { return mallory.put("images/two.png", "M's picture", "image/png"); }, true},
        {"its uploader replaces it", [&] { return ada.put("images/one.png", "A's other picture", "image/png"); }, true},
        {"its uploader deletes it", [&] { return ada.remove("images/one.png"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!c.act(), c.allowed);
    }
    // Ada did not upload this image, so the read does not depend on being its uploader.
    EXPECT_TRUE(ada.mayReadFile("images/two.png")) << "a message's image is every signed-in member's to read";
}

}  // namespace
}  // namespace platform::chat_backend::test
