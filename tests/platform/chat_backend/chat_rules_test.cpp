#include "tests/platform/chat_backend/chat_backend_fixture.h"

namespace platform::chat_backend::test {
namespace {

class ChatRulesTest : public ChatBackendTest {
protected:
    // Whether uid may read path below apps/chat/, as the server answers a listen.
    bool mayRead(const std::string& uid, const std::string& path) {
        std::optional<bool> answer;
        cloud::Database::of(member(uid)).reference(chat(path)).observeSingle(
            cloud::DatabaseEventType::Value, [&](const auto&, const auto&) { answer = true; },
            [&](const Error&) { answer = false; });
        world.drain();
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
    EXPECT_TRUE(backend().updateContact(kTenant, {.uid = "a/b"}));
    EXPECT_TRUE(backend().updateContact("", {.uid = "A"}));

    world.advance(1000);
    const int64_t now = world.world().nowMs();
    struct Case {
        const char* what;
        const char* who;
        const char* path;
        json data;
        bool allowed;
    };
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
    EXPECT_FALSE(mayRead("B", "users/A"));
    EXPECT_TRUE(mayRead("A", "users/A"));
}

TEST_F(ChatRulesTest, AGroupsMainNodeIsReadByItsMembersOnly) {
    ASSERT_FALSE(write("A", "groups/g1", {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}}}}));
    EXPECT_TRUE(mayRead("B", "groups/g1"));
    EXPECT_FALSE(mayRead("C", "groups/g1"));
    EXPECT_TRUE(write("A", "groups/g1", {{"owner", "A"}, {"name", "Again"}, {"members", {{"A", 1}}}}))
        << "created once only";
}

}  // namespace
}  // namespace platform::chat_backend::test
